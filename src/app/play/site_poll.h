// One quiet question to the site: what is the realm's file set now? Asked by the window while it sits idle and
// by the tray watcher while the game runs; both hand the answer to the window through the realm's status.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "app/jobs/status.h"
#include "net/site_client.h"

namespace larkspire {

// Asks the site and publishes its answer as the status's `polled`; nothing when it did not answer (a failed
// poll shows nothing, and the next one comes after the interval). A stop asked ends the question at once, as one
// the site did not answer. Never throws.
std::optional<PollResult> poll_site(SharedStatus& status, const std::string& site, const ManifestTrust& trust,
                                   const SiteTimeouts& timeouts = {}, std::stop_token stop = {});

}  // namespace larkspire
