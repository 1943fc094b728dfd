#include "app/models/video_page.h"

#include "core/names.h"

#include <algorithm>
#include <fmt/format.h>

#include "app/jobs/launcher_state.h"
#include "app/files/fsops.h"
#include "app/files/launcher_files.h"
#include "app/files/settings_files.h"
#include "core/base.h"
#include "platform/file_system.h"
#include "platform/display.h"

namespace larkspire {

VideoPage VideoPage::load(const std::filesystem::path& game_folder, bool windowed, platform::FileSystem& fs) {
    VideoPage page;
    page.renderer_ = RendererSettings::load(game_folder, fs);
    page.resolution_ = ResolutionSettings::load(game_folder, windowed, fs);
    page.message_ = page.renderer_.message();
    return page;
}

void VideoPage::apply_screen_choices_to_renderer() {
    renderer_.edit([&](IniDocument& d2gl) { resolution_.apply_to(d2gl); });
}

bool VideoPage::set(std::string_view section, std::string_view key, std::string_view value) {
    return renderer_.set(section, key, value);
}

RendererSettings::RealmPreset VideoPage::preset_realm() {
    const auto result = renderer_.preset_realm();
    if (result == RendererSettings::RealmPreset::Applied) apply_screen_choices_to_renderer();
    message_ = renderer_.message();
    return result;
}

void VideoPage::preset_lighter() {
    renderer_.preset_lighter();
    apply_screen_choices_to_renderer();
    message_ = renderer_.message();
}

void VideoPage::choose_resolution(std::string_view resolution) {
    if (auto chosen = resolution_.choose(resolution); !chosen) {
        message_ = {chosen.error(), true};
        return;
    }
    apply_screen_choices_to_renderer();
}

void VideoPage::reload_renderer(const std::filesystem::path& game_folder, platform::FileSystem& fs) {
    use_renderer(RendererSettings::load(game_folder, fs));
}

void VideoPage::use_renderer(RendererSettings renderer) {
    renderer_ = std::move(renderer);
    apply_screen_choices_to_renderer();
}

void VideoPage::set_windowed(bool windowed) {
    resolution_.set_windowed(windowed);
    apply_screen_choices_to_renderer();
}

bool VideoPage::save(platform::FileSystem& fs) {
    if (!renderer_.save(fs)) {
        message_ = renderer_.message();
        return false;
    }
    if (auto saved = resolution_.save(fs); !saved) {
        message_ = {saved.error(), true};
        return false;
    }
    message_ = {std::string(SAVED_TEXT), false};
    return true;
}

void remember_window_choice(SharedStatus& status, const std::filesystem::path& launcher_folder, bool windowed,
                            platform::FileSystem& fs) {
    change_saved_state(status, launcher_folder, fs, [&](LauncherState& state) {
        if (state.windowed == windowed) return false;
        state.windowed = windowed;
        return true;
    });
}

}  // namespace larkspire
