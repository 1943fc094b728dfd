#include "app/files/settings_files.h"

#include <fmt/format.h>

#include "app/files/fsops.h"
#include "platform/file_system.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

std::string last_component(std::string_view relative) {
    const std::size_t cut = relative.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? relative : relative.substr(cut + 1));
}

std::string without_ini(std::string name) {
    if (ends_with_ascii_ci(name, ".ini")) name.resize(name.size() - 4);
    return name;
}

struct PlayerFile {
    std::filesystem::path path;
    std::optional<DecodedText> text;  // none when absent
};

PlayerFile read_player_file(const std::filesystem::path& game_folder, std::string_view relative,
                            platform::FileSystem& fs) {
    PlayerFile player{game_folder / path_from_utf8(player_file_path(relative)), std::nullopt};
    if (auto bytes = platform::read_bytes(fs, player.path)) player.text = ini::decode(*bytes);
    return player;
}

// Latin-1 when either text the player's new file comes from was Latin-1; else the existing file's encoding.
TextEncoding player_encoding(const PlayerFile& player, TextEncoding old_copy, TextEncoding realm_new) {
    if (player.text) return player.text->encoding;
    return (old_copy == TextEncoding::Latin1 || realm_new == TextEncoding::Latin1) ? TextEncoding::Latin1
                                                                                    : TextEncoding::Utf8;
}

std::optional<std::string> player_text_of(const PlayerFile& player) {
    return player.text ? std::optional(player.text->text) : std::nullopt;
}

}  // namespace

std::expected<LayeredFile, std::string> load_layered_file(const std::filesystem::path& game_folder,
                                                          std::string_view relative, platform::FileSystem& fs) {
    const auto realm_path = game_folder / path_from_utf8(relative);
    const auto bytes = platform::read_bytes(fs, realm_path);
    if (!bytes) return std::unexpected(fmt::format("{} could not be read ({}).", std::string(relative), bytes.error()));
    const PlayerFile player = read_player_file(game_folder, relative, fs);
    LayeredFile file;
    file.realm = ini::parse(ini::decode(*bytes).text);
    file.player_text = player_text_of(player);
    file.player_encoding = player.text ? player.text->encoding : TextEncoding::Utf8;
    file.player_path = player.path;
    file.name = without_ini(last_component(relative));
    return file;
}

IniDocument effective_document(const LayeredFile& file) { return effective_document(file.realm, file.player_text); }

std::expected<void, PlayerSaveError> save_player_changes(LayeredFile& file, const IniDocument& wanted,
                                                         platform::FileSystem& fs) {
    const auto text = player_changes_text(file.realm, file.player_text, file.name, wanted);
    if (!text) return {};
    if (auto made = fs.create_directories(file.player_path.parent_path()); !made)
        return std::unexpected(PlayerSaveError{
            false,
            fmt::format("{} could not be made ({}).", utf8_of(file.player_path.parent_path()), made.error().text)});
    if (auto written = write_replacing(file.player_path, ini::encode(*text, file.player_encoding), fs); !written)
        return std::unexpected(PlayerSaveError{true, written.error().text});
    file.player_text = *text;
    return {};
}

std::expected<void, StepFailure> add_new_settings(const std::filesystem::path& game_folder, std::string_view relative,
                                                  std::string_view realm_new, platform::FileSystem& fs) {
    const auto path = game_folder / path_from_utf8(relative);
    const auto bytes = platform::read_bytes(fs, path);
    if (!bytes)
        return std::unexpected(StepFailure{fmt::format("{} could not be read ({}).", std::string(relative), bytes.error())});
    const DecodedText player = ini::decode(*bytes);
    const auto merged = with_new_settings(ini::parse(player.text), ini::parse(ini::decode(realm_new).text));
    if (!merged) return {};
    if (auto written = write_replacing(path, ini::encode(ini::serialize(*merged), player.encoding), fs); !written)
        return std::unexpected(StepFailure{
            fmt::format("{} could not be written ({}).", std::string(relative), written.error().text),
            is_in_use(written.error())});
    return {};
}

namespace {

// The shared road of the two layered updates: read the old copy and the player's file, let the merge make the
// player's new text, then back up, write and replace.
template <typename Merge>
std::expected<void, StepFailure> layered_update(const std::filesystem::path& game_folder, std::string_view relative,
                                                std::string_view realm_new, platform::FileSystem& fs, Merge&& merge) {
    const auto old_bytes = platform::read_bytes(fs, game_folder / path_from_utf8(relative));
    if (!old_bytes)
        return std::unexpected(
            StepFailure{fmt::format("{} could not be read ({}).", std::string(relative), old_bytes.error())});
    const DecodedText old_copy = ini::decode(*old_bytes);
    const DecodedText realm = ini::decode(realm_new);
    const PlayerFile player = read_player_file(game_folder, relative, fs);
    const std::optional<std::string> text = merge(old_copy.text, realm.text, player_text_of(player));
    std::optional<std::string> player_bytes;
    if (text) player_bytes = ini::encode(*text, player_encoding(player, old_copy.encoding, realm.encoding));
    return write_layered_update(game_folder, relative, *old_bytes, player_bytes, realm_new, fs);
}

}  // namespace

std::expected<void, StepFailure> carry_player_changes(const std::filesystem::path& game_folder,
                                                      std::string_view relative, std::string_view realm_new,
                                                      platform::FileSystem& fs) {
    return layered_update(game_folder, relative, realm_new, fs,
                          [&](const std::string& old_copy, const std::string& realm, const std::optional<std::string>& player) {
                              return carried_player_text(last_component(relative), ini::parse(old_copy),
                                                         ini::parse(realm), player);
                          });
}

std::expected<void, StepFailure> keep_hackmap_lines(const std::filesystem::path& game_folder,
                                                    std::string_view relative, std::string_view realm_new,
                                                    platform::FileSystem& fs) {
    return layered_update(game_folder, relative, realm_new, fs,
                          [](const std::string& old_copy, const std::string& realm, const std::optional<std::string>& player) {
                              return kept_hackmap_text(old_copy, realm, player);
                          });
}

std::expected<void, StepFailure> write_layered_update(const std::filesystem::path& game_folder,
                                                      std::string_view relative, std::string_view old_copy,
                                                      const std::optional<std::string>& player_bytes,
                                                      std::string_view realm_new, platform::FileSystem& fs) {
    const std::string shown(relative);
    const auto backup_folder = game_folder / "settings" / "backup";
    if (auto made = fs.create_directories(backup_folder); !made)
        return std::unexpected(StepFailure{
            fmt::format("{} was not updated: {} could not be made ({}).", shown, "settings/backup", made.error().text)});
    if (auto kept = write_replacing(backup_folder / path_from_utf8(last_component(relative)), old_copy, fs); !kept)
        return std::unexpected(StepFailure{fmt::format("{} was not updated: a copy of yours could not be kept in {} ({}).",
                                                       shown, "settings/backup", kept.error().text),
                                           is_in_use(kept.error())});
    if (player_bytes) {
        const auto player_path = game_folder / path_from_utf8(player_file_path(relative));
        if (auto written = write_replacing(player_path, *player_bytes, fs); !written)
            return std::unexpected(
                StepFailure{fmt::format("{} was not updated: your settings could not be written to {} ({}).", shown,
                                        player_file_path(relative), written.error().text),
                            is_in_use(written.error())});
    }
    // The realm's new version goes in as every realm file does: whole, through a .part file.
    const auto target = game_folder / path_from_utf8(relative);
    auto part = target;
    part += ".part";
    if (auto staged = fs.write_flushed(part, realm_new); !staged) {
        (void)fs.remove(part);
        return std::unexpected(
            StepFailure{fmt::format("{} could not be replaced ({}).", shown, staged.error().text), is_in_use(staged.error())});
    }
    if (auto placed = place_file(part, target, fs); !placed)
        return std::unexpected(StepFailure{place_failure_text(placed.error(), shown), is_in_use(placed.error())});
    return {};
}

std::string settings_needing_a_look(const std::filesystem::path& game_folder, const std::vector<std::string>& updated,
                                    platform::FileSystem& fs) {
    int count = 0;
    for (const auto& relative : updated) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        while (start <= relative.size()) {
            const std::size_t cut = std::min(relative.find_first_of("\\/", start), relative.size());
            parts.push_back(std::string_view(relative).substr(start, cut - start));
            start = cut + 1;
        }
        if (!ends_with_ascii_ci(parts.back(), ".ini")) continue;
        if (parts.size() > 2 || (parts.size() == 2 && !iequals_ascii(parts[0], "plugin"))) continue;
        const auto realm_bytes = platform::read_bytes(fs, game_folder / path_from_utf8(relative));
        if (!realm_bytes) continue;
        const std::string realm_text = ini::decode(*realm_bytes).text;
        if (!is_layered_ini(realm_text)) continue;
        const PlayerFile player = read_player_file(game_folder, relative, fs);
        if (!player.text) continue;
        const IniDocument player_document = ini::parse(player.text->text);
        for (const auto& note : effective_settings(ini::parse(realm_text), &player_document).notes)
            if (note.kind == MergeNote::Kind::NeedsLook || note.kind == MergeNote::Kind::RealmDecides) ++count;
    }
    return settings_look_text(count);
}

}  // namespace larkspire
