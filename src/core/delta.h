// What a player on an older file list brings down to reach a newer one: nothing for a file that did not change,
// the chunks the older copy does not hold for a large one both lists cut into chunks, the whole file otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/manifest.h"

namespace larkspire {

struct DeltaLine {
    std::string path;
    std::uint64_t comes_down = 0;
    std::uint64_t size = 0;
    bool operator==(const DeltaLine&) const = default;
};

// One line for each file of the newer list that changed or is new, in its order.
std::vector<DeltaLine> delta_report(const Manifest& older, const Manifest& newer);

}  // namespace larkspire
