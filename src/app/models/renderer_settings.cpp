#include "app/models/renderer_settings.h"

#include <fmt/format.h>

#include "app/files/fsops.h"
#include "platform/file_system.h"
#include "core/resolution.h"

namespace larkspire {

RendererSettings RendererSettings::load(const std::filesystem::path& game_folder, platform::FileSystem& fs) {
    RendererSettings settings;
    settings.game_folder_ = game_folder;
    const DecodedText decoded = ini::decode(platform::read_if_there(fs, game_folder / RENDERER_FILE).value_or(""));
    settings.encoding_ = decoded.encoding;
    if (decoded.text.empty()) {
        settings.message_ = {std::string(NO_D2GL_TEXT), false};
        return settings;
    }
    if (is_layered_ini(decoded.text)) {
        if (auto layered = load_layered_file(game_folder, "d2gl.ini", fs)) {
            settings.layered_ = std::move(*layered);
            settings.working_ = effective_document(*settings.layered_);
        }
    }
    if (!settings.working_) settings.working_ = ini::parse(decoded.text);
    settings.saved_text_ = ini::serialize(*settings.working_);
    return settings;
}

std::vector<SettingRow> RendererSettings::rows() const {
    if (!working_) return {};
    std::optional<SettingsSchema> schema;
    if (layered_) schema = read_schema(layered_->realm);
    std::vector<SettingRow> rows = setting_rows(*working_, schema);
    std::erase_if(rows, [](const SettingRow& row) { return is_screen_choice_key(row.section, row.key); });
    return rows;
}

bool RendererSettings::unsaved_changes() const { return working_ && ini::serialize(*working_) != saved_text_; }

bool RendererSettings::set(std::string_view section, std::string_view key, std::string_view value) {
    return working_ && ini::set(*working_, section, key, value);
}

RendererSettings::RealmPreset RendererSettings::preset_realm() {
    if (!layered_) return RealmPreset::NeedsRealmCopy;
    working_ = layered_->realm;
    message_ = {"The realm's settings are in place. Save to keep them.", false};
    return RealmPreset::Applied;
}

void RendererSettings::preset_lighter() {
    if (!working_) return;
    working_ = lighter_preset(*working_);
    message_ = {"The lighter settings are in place. Save to keep them.", false};
}

bool RendererSettings::save(platform::FileSystem& fs) {
    if (working_ && ini::serialize(*working_) != saved_text_) {
        if (layered_) {
            if (auto saved = save_player_changes(*layered_, *working_, fs); !saved) {
                message_ = {saved.error().write_failed
                                ? fmt::format("{} could not be written ({}). Is the game running?", "settings/d2gl.ini",
                                              saved.error().text)
                                : saved.error().text,
                            true};
                return false;
            }
            working_ = effective_document(*layered_);
        } else {
            const std::string text = ini::serialize(*working_);
            if (auto written = write_replacing(game_folder_ / "d2gl.ini", ini::encode(text, encoding_), fs); !written) {
                message_ = {
                    fmt::format("d2gl.ini could not be written ({}). Is the game running?", written.error().text),
                    true};
                return false;
            }
        }
        saved_text_ = ini::serialize(*working_);
    }
    message_ = {std::string(SAVED_TEXT), false};
    return true;
}

}  // namespace larkspire
