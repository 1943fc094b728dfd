// What a player on an older file list brings down to reach a newer one: nothing for a file that did not change,
// the chunks the older copy does not hold (and the index that says so) for a large one both lists cut into chunks
// of one shape, the whole file otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// A listed file's chunks: those its entry carries, its index, or the file itself cut, wherever the caller keeps them.
using ChunksOf = std::function<std::optional<ChunkList>(const ManifestFile&)>;

// One line for each file of the newer list that changed or is new, in its order. Without chunks_of, only the
// lists the entries carry are read. An older copy is cut in the newer list's shape by a launcher, so a caller that
// has the older file gives its chunks in that shape when it has no list of its own.
std::vector<DeltaLine> delta_report(const Manifest& older, const Manifest& newer, const ChunksOf& chunks_of = {});

}  // namespace larkspire
