// The parts of starting a program that are the same on every system.
#include "platform/process.h"

#include "core/names.h"

namespace larkspire::platform {

std::string ProcessStarter::path_for(const std::filesystem::path& path, const std::filesystem::path&) const {
    return utf8_of(path);
}

}  // namespace larkspire::platform
