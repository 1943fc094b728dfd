// Opening a web page or a file the way the desktop would (the site's pages, the gateway file).
#pragma once

#include <expected>
#include <string_view>

#include "platform/errors.h"

namespace larkspire::platform {

// Only a web link or a file or folder that exists is opened (anything else fails with ERROR_FILE_MISSING): a
// link the site sends must never run a program here.
std::expected<void, SystemError> open_target(std::string_view target);

}  // namespace larkspire::platform
