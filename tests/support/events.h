// What a status has told the window, for tests that look for one kind of event.
#pragma once

#include <cstddef>
#include <variant>

#include "app/jobs/status.h"

namespace larkspire::testing {

// Takes every event posted so far and counts those of one kind.
template <typename Event>
std::size_t events_of(SharedStatus& status) {
    std::size_t count = 0;
    for (const auto& event : status.take_events()) count += std::holds_alternative<Event>(event) ? 1 : 0;
    return count;
}

}  // namespace larkspire::testing
