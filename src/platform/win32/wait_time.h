// A wait's limit as Windows takes it: whole milliseconds in a DWORD, where all bits set means no limit at all.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace larkspire::platform {

// Longer limits are cut to the longest finite wait (about 49 days; callers that wait longer wait again), never
// wrapped round to a short one or to no limit.
inline DWORD wait_milliseconds(std::optional<std::chrono::milliseconds> limit) {
    if (!limit) return INFINITE;
    const auto count = std::clamp<std::chrono::milliseconds::rep>(limit->count(), 0, INFINITE - 1);
    return static_cast<DWORD>(count);
}

}  // namespace larkspire::platform
