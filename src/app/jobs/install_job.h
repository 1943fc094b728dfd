// The install job: a game folder that belongs to the realm, copied from a clean 1.10f (or the previous
// launcher's game) or used in place; and the look at a candidate folder that the install page shows.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/jobs/check.h"
#include "app/jobs/job_context.h"
#include "platform/elevated.h"
#include "platform/file_system.h"

namespace larkspire {

// Where an install starts from and where the game goes; see the install job.
struct InstallRequest {
    std::filesystem::path source;
    std::filesystem::path target;  // the source itself in place
    std::uintptr_t window = 0;     // the owner of Windows Security's prompt
    bool in_place = false;
    bool from_previous = false;    // never together with in_place
    bool exclude = false;          // ask Windows Security to leave the game folder alone
};
// What the install works through besides the context's system; tests script Windows Security.
struct InstallSeams {
    platform::ElevatedStarter* elevated = nullptr;    // null: the system's
    CheckSeams check;
};

// The folder, its 1.10f check and its extras go into the shared status for the install page.
Outcome look_at_folder(JobContext& context, const std::filesystem::path& folder);

Outcome run_install(JobContext& context, const InstallRequest& request, const InstallSeams& seams = {});

// Asks Windows Security to leave the folder alone: success when it does (or already did), else the sentence.
std::expected<void, std::string> exclude_folder(JobContext& context, const std::filesystem::path& folder,
                                                std::uintptr_t owner, platform::ElevatedStarter& elevated);

}  // namespace larkspire
