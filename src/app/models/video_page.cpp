#include "app/models/video_page.h"

#include <algorithm>
#include <fmt/format.h>

#include "app/files/fsops.h"
#include "app/files/state_files.h"
#include "app/files/settings_files.h"
#include "core/base.h"
#include "core/files.h"
#include "platform/display.h"

namespace larkspire {

VideoPage VideoPage::load(const std::filesystem::path& game_folder, bool windowed) {
    VideoPage page;
    page.renderer_ = RendererSettings::load(game_folder);
    page.resolution_ = ResolutionSettings::load(game_folder, windowed);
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

void VideoPage::reload_renderer(const std::filesystem::path& game_folder) {
    renderer_ = RendererSettings::load(game_folder);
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

void remember_window_choice(SharedStatus& status, const std::filesystem::path& launcher_folder, bool windowed) {
    change_saved_state(status, launcher_folder, [&](LauncherState& state) {
        if (state.windowed == windowed) return false;
        state.windowed = windowed;
        return true;
    });
}

std::expected<void, std::string> apply_default_resolution(const std::filesystem::path& game_folder, bool windowed,
                                                          platform::FileSystem& fs) {
    const ResolutionMechanism mechanism = choose_mechanism(game_folder);
    if (mechanism == ResolutionMechanism::ResolutionDll) {
        const auto list = resolution_list(read_whole_file(located_in_folder(game_folder, "Resolution.ini")));
        if (std::find(list.begin(), list.end(), ScreenSize{1280, 720}) != list.end())
            (void)write_replacing(located_in_folder(game_folder, "ResolutionSaved.txt"), "1280x720\n", fs);
    }
    const auto json_path = located_in_folder(game_folder, "SGD2FreeResolution.json");
    if (const auto bytes = read_whole_file(json_path)) {
        const DecodedText decoded = ini::decode(*bytes);
        if (auto set = set_freeres(decoded.text, "1280x720"))
            (void)write_replacing(json_path, ini::encode(*set, decoded.encoding), fs);
    }
    const auto choice = located_in_folder(game_folder, "ResolutionChoice.txt");
    std::error_code ec;
    if (std::filesystem::exists(choice, ec)) (void)write_replacing(choice, "1280x720\r\n", fs);

    const auto area = platform::desktop_work_area().value_or(platform::WorkArea{});
    const auto bytes = read_whole_file(game_folder / "d2gl.ini");
    if (!bytes) return {};
    const DecodedText decoded = ini::decode(*bytes);
    if (is_layered_ini(decoded.text)) {
        auto layered = load_layered_file(game_folder, "d2gl.ini");
        if (!layered) return std::unexpected(layered.error());
        IniDocument wanted = effective_document(*layered);
        apply_screen_choices(wanted, windowed, "1280x720", area.width, area.height);
        if (auto saved = save_player_changes(*layered, wanted, fs); !saved)
            return std::unexpected(saved.error().write_failed
                                       ? fmt::format("settings/d2gl.ini could not be written ({}).", saved.error().text)
                                       : saved.error().text);
        return {};
    }
    IniDocument d2gl = ini::parse(decoded.text);
    apply_screen_choices(d2gl, windowed, "1280x720", area.width, area.height);
    if (auto written = write_replacing(game_folder / "d2gl.ini", ini::encode(ini::serialize(d2gl), decoded.encoding), fs);
        !written)
        return std::unexpected(fmt::format("d2gl.ini could not be written ({}).", written.error().text));
    return {};
}

}  // namespace larkspire
