// The context a realm's worker gives its jobs, for running a job straight from a test against a test site.
#pragma once

#include <filesystem>
#include <memory>

#include "app/jobs/worker.h"
#include "support/realm_site.h"
#include "support/test_system.h"

namespace larkspire::testing {

// Short time-outs, so a test that goes wrong fails in seconds rather than hanging.
inline JobContext job_context(RealmSite& site, const std::filesystem::path& launcher_folder,
                              std::shared_ptr<SharedStatus> status) {
    return JobContext{.system = test_system(),
                      .site = site.address(),
                      .launcher_folder = launcher_folder,
                      .status = std::move(status),
                      .chosen_realm = true,
                      .timeouts = {.connect_seconds = 5, .body_seconds = 5, .stall_seconds = 5}};
}

}  // namespace larkspire::testing
