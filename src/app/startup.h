// Start-up's view of the realm: the site this build serves, its launcher folder and the previous launcher's
// settings, read from this machine's environment and profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/site.h"

namespace larkspire {

std::optional<std::string> resolve_site();
std::optional<std::filesystem::path> launcher_folder(std::string_view site);
std::optional<PreviousSettings> read_previous_settings(std::string_view site);

}  // namespace larkspire
