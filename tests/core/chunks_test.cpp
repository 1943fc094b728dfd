#include "core/chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace larkspire {
namespace {

// Bytes that look random and are the same on every run.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (auto& c : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The chunks' contents, to see which ones two files share.
std::set<std::string> contents(const std::string& bytes) {
    std::set<std::string> found;
    std::size_t at = 0;
    for (const auto size : chunk_sizes(bytes)) {
        found.insert(bytes.substr(at, size));
        at += size;
    }
    return found;
}

TEST(Chunker, CutsTheSameBytesTheSameWayWithinTheLimits) {
    const std::string bytes = noise(20u << 20, 7);
    const auto sizes = chunk_sizes(bytes);
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}), bytes.size());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_GE(sizes[i], CHUNK_MIN);
        EXPECT_LE(sizes[i], CHUNK_MAX);
    }
    const double average = static_cast<double>(bytes.size()) / static_cast<double>(sizes.size());
    EXPECT_GT(average, 160.0 * 1024);
    EXPECT_LT(average, 400.0 * 1024);

    // However the bytes come in pieces, the chunks are the same.
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{1} << 16}) {
        Chunker chunker;
        std::vector<std::uint64_t> fed;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            for (const auto size : chunker.feed(std::string_view(bytes).substr(at, piece))) fed.push_back(size);
        if (const auto last = chunker.finish()) fed.push_back(*last);
        EXPECT_EQ(fed, sizes) << piece;
    }
    EXPECT_TRUE(chunk_sizes("").empty());
    EXPECT_EQ(chunk_sizes("tiny"), std::vector<std::uint64_t>{4});
    // Bytes that never give a boundary (all the same) still end a chunk at the largest size.
    EXPECT_EQ(chunk_sizes(std::string(3u << 20, '\0')), (std::vector<std::uint64_t>{CHUNK_MAX, CHUNK_MAX, CHUNK_MAX}));
}

// Bytes inserted, removed or changed in place cost only the chunks around them.
TEST(Chunker, AChangeMovesOnlyTheChunksAroundIt) {
    const std::string original = noise(24u << 20, 11);
    const std::string middle = noise(1u << 20, 12);
    const std::size_t at = 10u << 20;
    const std::string inserted = original.substr(0, at) + middle + original.substr(at);
    std::string in_place = original;
    in_place.replace(at, middle.size(), middle);
    const std::string removed = original.substr(0, at) + original.substr(at + middle.size());
    const auto before = contents(original);
    for (const auto& [name, changed] : {std::pair{"inserted", inserted}, {"in place", in_place}, {"removed", removed}}) {
        std::uint64_t new_bytes = 0;
        std::size_t offset = 0;
        for (const auto size : chunk_sizes(changed)) {
            if (!before.contains(changed.substr(offset, size))) new_bytes += size;
            offset += size;
        }
        EXPECT_LE(new_bytes, middle.size() + 2 * CHUNK_MAX) << name;
    }
}

}  // namespace
}  // namespace larkspire
