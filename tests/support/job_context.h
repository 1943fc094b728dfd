// The context a realm's worker gives its jobs, for running a job straight from a test against a test site.
#pragma once

#include <filesystem>
#include <memory>

#include "app/worker.h"
#include "support/realm_site.h"

namespace larkspire::testing {

// Short time-outs, so a test that goes wrong fails in seconds rather than hanging.
inline WorkerContext job_context(RealmSite& site, const std::filesystem::path& launcher_folder,
                                 std::shared_ptr<SharedStatus> status) {
    return WorkerContext{
        make_site_client(site.address(), {.connect_seconds = 5, .body_seconds = 5, .file_base_seconds = 5}),
        launcher_folder, std::move(status), {}, true, {}};
}

}  // namespace larkspire::testing
