// The parts of starting a program that are the same on every system.
#include "platform/process.h"

#include "core/names.h"

namespace larkspire::platform {

std::string ProcessStarter::path_for(const std::filesystem::path& path, const std::filesystem::path&) const {
    return utf8_of(path);
}

bool ProcessStarter::runs_through_wine(const std::filesystem::path& program) const {
    return starts_through_wine(program);
}

std::optional<SystemError> ProcessStarter::cannot_run(const std::filesystem::path& program) const {
    return program_cannot_run(program);
}

}  // namespace larkspire::platform
