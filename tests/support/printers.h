// How the launcher's values show in a failed comparison.
#pragma once

#include <ostream>

#include "app/jobs/status.h"

namespace larkspire {

inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "{mark " << static_cast<int>(outcome.tone) << ", \"" << outcome.text << "\", kind "
         << static_cast<int>(outcome.kind) << (outcome.doing.empty() ? "" : ", doing " + outcome.doing) << "}";
}

inline void PrintTo(const Failure& failure, std::ostream* out) {
    *out << "{kind " << static_cast<int>(failure.kind) << ", \"" << failure.text << "\"}";
}

}  // namespace larkspire
