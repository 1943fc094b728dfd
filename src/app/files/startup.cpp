#include "app/files/startup.h"

#include "core/build_slots.h"

#include "platform/environment.h"
#include "platform/known_folders.h"

namespace larkspire {

std::optional<std::string> resolve_site() {
    return resolve_site_from(read_site_slot(), platform::environment_variable("LARKSPIRE_SITE"));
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
