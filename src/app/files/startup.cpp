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
                                                     const std::optional<std::filesystem::path>& roaming) {
    if (!roaming || roaming->empty()) return std::nullopt;
    const auto folder = *roaming / "Larkspire 2" / path_from_utf8(site_folder_key(site));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::optional<PreviousSettings> read_previous_settings(std::string_view site,
                                                       const std::optional<std::filesystem::path>& roaming,
                                                       const std::optional<std::filesystem::path>& exe_folder) {
    if (!roaming || roaming->empty()) return std::nullopt;
    // A missing or unreadable file counts as empty.
    const std::string text =
        platform::read_whole_file(*roaming / "Larkspire" / path_from_utf8(previous_site_key(site)) / "settings.txt")
            .value_or("");
    std::error_code ec;
    const bool game_beside = exe_folder && std::filesystem::is_regular_file(*exe_folder / "Game.exe", ec);
    return previous_settings(text, game_beside ? exe_folder : std::nullopt);
}

std::optional<std::filesystem::path> launcher_folder(std::string_view site) {
    return launcher_folder(site, platform::roaming_profile_folder());
}

std::optional<PreviousSettings> read_previous_settings(std::string_view site) {
    return read_previous_settings(site, platform::roaming_profile_folder(), platform::executable_folder());
}

ManifestTrust realm_trust(const std::filesystem::path& launcher_folder) {
    return ManifestTrust{stamped_keys(), launcher_folder};
}

}  // namespace larkspire
