#include "app/files/default_resolution.h"

#include <algorithm>
#include <fmt/format.h>

#include "app/files/game_folder.h"
#include "app/files/fsops.h"
#include "app/files/settings_files.h"
#include "core/base.h"
#include "platform/file_system.h"
#include "core/freeres.h"
#include "core/ini.h"
#include "core/names.h"
#include "core/resolution.h"
#include "platform/display.h"

namespace larkspire {

std::expected<void, std::string> apply_default_resolution(const std::filesystem::path& game_folder, bool windowed,
                                                          platform::FileSystem& fs) {
    // Each file is tried; the first that could not be written is what the player hears.
    std::expected<void, std::string> result;
    const auto keep = [&](const std::filesystem::path& file, std::string_view bytes) {
        if (auto written = write_replacing(file, bytes, fs); !written && result)
            result = std::unexpected(fmt::format("{} could not be written ({}).", utf8_of(file.filename()),
                                                 written.error().text));
    };
    const ResolutionMechanism mechanism = choose_mechanism(game_folder, fs);
    if (mechanism == ResolutionMechanism::ResolutionDll) {
        const auto ini = fs.read(located_in_folder(game_folder, "Resolution.ini", fs));
        const auto list = resolution_list(ini ? std::optional<std::string>(*ini) : std::nullopt);
        if (std::find(list.begin(), list.end(), ScreenSize{1280, 720}) != list.end())
            keep(located_in_folder(game_folder, "ResolutionSaved.txt", fs), "1280x720\n");
    }
    const auto json_path = located_in_folder(game_folder, "SGD2FreeResolution.json", fs);
    if (const auto bytes = fs.read(json_path)) {
        const DecodedText decoded = ini::decode(*bytes);
        if (auto set = set_freeres(decoded.text, "1280x720"))
            keep(json_path, ini::encode(*set, decoded.encoding));
    }
    const auto choice = located_in_folder(game_folder, "ResolutionChoice.txt", fs);
    if (fs.exists(choice).value_or(false)) keep(choice, "1280x720\r\n");

    const auto area = platform::desktop_work_area().value_or(platform::WorkArea{});
    const auto bytes = fs.read(game_folder / "d2gl.ini");
    if (!bytes) {
        const int code = bytes.error().code;
        if (code == platform::ERROR_FILE_MISSING || code == platform::ERROR_PATH_MISSING || !result) return result;
        return std::unexpected(fmt::format("d2gl.ini could not be read ({}).", bytes.error().text));
    }
    const DecodedText decoded = ini::decode(*bytes);
    if (is_layered_ini(decoded.text)) {
        auto layered = load_layered_file(game_folder, "d2gl.ini", fs);
        if (!layered) return std::unexpected(layered.error());
        IniDocument wanted = effective_document(*layered);
        apply_screen_choices(wanted, windowed, "1280x720", area.width, area.height);
        if (auto saved = save_player_changes(*layered, wanted, fs); !saved)
            return std::unexpected(saved.error().write_failed
                                       ? fmt::format("settings/d2gl.ini could not be written ({}).", saved.error().text)
                                       : saved.error().text);
        return result;
    }
    IniDocument d2gl = ini::parse(decoded.text);
    apply_screen_choices(d2gl, windowed, "1280x720", area.width, area.height);
    keep(game_folder / "d2gl.ini", ini::encode(ini::serialize(d2gl), decoded.encoding));
    return result;
}

}  // namespace larkspire
