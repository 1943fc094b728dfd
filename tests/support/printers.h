// How the launcher's values show in a failed comparison.
#pragma once

#include <ostream>

#include "app/jobs/status.h"

namespace larkspire {

inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "{mark " << static_cast<int>(outcome.tone) << ", \"" << outcome.text << "\"}";
}

}  // namespace larkspire
