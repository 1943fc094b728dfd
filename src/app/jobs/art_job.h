// Keeping the realm's art set and home pictures in the launcher folder current.
#pragma once

#include <cstdint>

#include "app/jobs/job_context.h"
#include "core/manifest.h"

namespace larkspire {

// Refreshes stale art by HTTP freshness and fetches pictures not yet stored; never fails, never reports.
void refresh_art(JobContext& context, const Manifest& manifest);

// The same at a given time (seconds since 1970), for a clock that moves or goes back.
void refresh_art_at(JobContext& context, const Manifest& manifest, std::uint64_t now);

}  // namespace larkspire
