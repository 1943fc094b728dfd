// What the launcher reaches of the machine it runs on. Every job, task and model is handed one, made at the
// programs' start (machine.h), so that a test can give any part a fake and nothing reaches the machine by itself.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace larkspire::platform {

struct System {
    System(FileSystem& its_files, ProcessStarter& its_processes, Registries& its_registries, DiskSpace& its_space,
           Clock& its_clock, std::optional<std::filesystem::path> its_executable)
        : files(&its_files),
          processes(&its_processes),
          registries(&its_registries),
          space(&its_space),
          clock(&its_clock),
          executable(std::move(its_executable)) {}

    FileSystem* files;
    ProcessStarter* processes;
    Registries* registries;
    DiskSpace* space;
    Clock* clock;
    // The running launcher, which a check never takes back; none when the system cannot say.
    std::optional<std::filesystem::path> executable;
};

}  // namespace larkspire::platform
