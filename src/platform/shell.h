// Opening a web page or a file the way the desktop would (the site's pages, the gateway file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace larkspire::platform {

// Nothing when it opened; otherwise "Windows could not open {} (code {})." Only a web link or a file or folder
// that exists is opened: a link the site sends must never run a program here.
std::optional<std::string> open_target(std::string_view target);

}  // namespace larkspire::platform
