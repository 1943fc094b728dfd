// The job that puts one of the realm's files in place, such as the realm's d2gl.ini for the video page's preset.
#pragma once

#include <string>

#include "app/jobs/job_context.h"

namespace larkspire {

struct TakeRealmCopy {
    std::string path;  // relative to the game folder
};

// The player's own file at that path is kept in realm-backup first, as the check keeps it.
Outcome take_realm_copy(JobContext& context, const TakeRealmCopy& job);

}  // namespace larkspire
