#include "platform/machine.h"

namespace larkspire::platform {

namespace {

class MachineSpace final : public DiskSpace {
public:
    std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) override {
        return free_bytes_for_caller(folder);
    }
};

class MachineRegistries final : public Registries {
public:
    Registry& own() override { return system_registry(); }
    Registry& for_game(const std::filesystem::path& program) override { return registry_for_game(program); }
};

class MachineClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
};

}  // namespace

System this_machine() {
    static MachineSpace space;
    static MachineClock clock;
    static MachineRegistries registries;
    return System(disk_file_system(), system_process_starter(), registries, space, clock, running_executable());
}

}  // namespace larkspire::platform
