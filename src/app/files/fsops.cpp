#include "app/files/fsops.h"

#include <system_error>
#include <fmt/format.h>

#include "core/names.h"

namespace larkspire {

bool is_in_use(const platform::SystemError& error) {
    return error.code == platform::ERROR_SHARING || error.code == platform::ERROR_LOCK;
}

std::string reason_phrase(const platform::SystemError& error) {
    if (is_in_use(error)) return "it is in use; close the game and check the files again";
    if (error.code == platform::ERROR_DENIED) return "Windows refused: an antivirus, or a folder only an administrator may change";
    return error.text;
}

std::expected<void, platform::SystemError> place_file(const std::filesystem::path& part,
                                                      const std::filesystem::path& target, platform::FileSystem& fs) {
    // A mark that cannot be cleared is not the end: the move says whether the file could be replaced.
    (void)fs.clear_read_only(target);
    auto moved = fs.replace(part, target);
    if (!moved) {
        (void)fs.remove(part);
        return moved;
    }
    fs.remove_zone_identifier(target);
    return {};
}

std::string place_failure_text(const platform::SystemError& error, std::string_view shown) {
    if (is_in_use(error)) return fmt::format("{} is in use. Close the game first, then check the files again.", shown);
    if (error.code == platform::ERROR_DENIED)
        return fmt::format(
            "Windows refused to replace {} (access denied): an antivirus, or a folder only an administrator may "
            "change.",
            shown);
    return fmt::format("{} could not be replaced ({}).", shown, error.text);
}

std::expected<void, std::string> put_in_place(const std::filesystem::path& part, const std::filesystem::path& target,
                                              std::string_view shown, platform::FileSystem& fs) {
    if (auto placed = place_file(part, target, fs); !placed)
        return std::unexpected(place_failure_text(placed.error(), shown));
    return {};
}

std::expected<void, platform::SystemError> keep_original(const std::filesystem::path& game_folder,
                                                         std::string_view relative, platform::FileSystem& fs,
                                                         std::stop_token stop) {
    const auto original = fs.existing_case(game_folder, relative);
    const auto backup = fs.existing_case(game_folder / "realm-backup", relative);
    // A first copy is kept for good; one the system cannot look for is never written over blindly.
    const auto kept = fs.exists(backup);
    if (!kept) return std::unexpected(kept.error());
    if (*kept) return {};
    if (auto made = fs.create_directories(backup.parent_path()); !made) return made;
    // A stop ends the copy between its pieces; its .part goes, and the original is kept next time.
    return copy_into_place(original, backup, fs, [&](std::uint64_t) { return !stop.stop_requested(); });
}

std::expected<void, platform::SystemError> copy_into_place(const std::filesystem::path& from,
                                                           const std::filesystem::path& to, platform::FileSystem& fs,
                                                           const platform::CopyProgress& chunk) {
    auto part = to;
    part += ".part";
    if (auto copied = fs.copy(from, part, chunk); !copied) {
        (void)fs.remove(part);
        return copied;
    }
    return place_file(part, to, fs);
}

}  // namespace larkspire
