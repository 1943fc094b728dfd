#include "app/files/startup.h"

#include "core/build_slots.h"

#include "core/names.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"

namespace larkspire {

std::optional<std::string> resolve_site() {
    return resolve_site_from(read_site_slot(), platform::environment_variable("LARKSPIRE_SITE"));
}

std::optional<std::filesystem::path> launcher_folder(std::string_view site,
                                                     const std::optional<std::filesystem::path>& roaming,
                                                     platform::FileSystem& fs) {
    if (!roaming || roaming->empty()) return std::nullopt;
    const auto folder = *roaming / "Larkspire 2" / path_from_utf8(site_folder_key(site));
    if (!fs.create_directories(folder) || !platform::is_folder(fs, folder)) return std::nullopt;
    return folder;
}

std::optional<PreviousSettings> read_previous_settings(std::string_view site,
                                                       const std::optional<std::filesystem::path>& roaming,
                                                       const std::optional<std::filesystem::path>& exe_folder,
                                                       platform::FileSystem& fs) {
    if (!roaming || roaming->empty()) return std::nullopt;
    // A missing or unreadable file counts as empty.
    const std::string text =
        platform::read_if_there(fs, *roaming / "Larkspire" / path_from_utf8(previous_site_key(site)) / "settings.txt")
            .value_or("");
    const auto beside = exe_folder ? fs.stat(*exe_folder / "Game.exe") : std::nullopt;
    const bool game_beside = beside && beside->is_file();
    return previous_settings(text, game_beside ? exe_folder : std::nullopt);
}

std::optional<std::filesystem::path> launcher_folder(std::string_view site, platform::FileSystem& fs) {
    return launcher_folder(site, platform::roaming_profile_folder(), fs);
}

std::optional<PreviousSettings> read_previous_settings(std::string_view site, platform::FileSystem& fs) {
    return read_previous_settings(site, platform::roaming_profile_folder(), platform::executable_folder(), fs);
}

ManifestTrust realm_trust(const std::filesystem::path& launcher_folder, platform::FileSystem& fs) {
    return ManifestTrust{stamped_keys(), launcher_folder, &fs};
}

}  // namespace larkspire
