// The time of day, as the launcher reads it for what expires and what is stale.
#pragma once

#include <chrono>

namespace larkspire::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() = 0;
};

}  // namespace larkspire::platform
