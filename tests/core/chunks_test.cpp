#include "core/chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Both shapes: the one realms first published in their manifests, and the index's.
struct ShapeCase {
    const ChunkShape* shape;
    double least_average, most_average;  // KiB
};
const ShapeCase SHAPES[] = {{&WIDE_CHUNKS, 160, 400}, {&FINE_CHUNKS, 9, 16}};

TEST(Chunker, CutsTheSameBytesTheSameWayWithinTheLimits) {
    const std::string bytes = noise(20u << 20, 7);
    for (const auto& [shape, least, most] : SHAPES) {
        const auto sizes = chunk_sizes(bytes, *shape);
        EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}), bytes.size());
        for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
            EXPECT_GE(sizes[i], shape->min);
            EXPECT_LE(sizes[i], shape->max);
        }
        const double average = static_cast<double>(bytes.size()) / static_cast<double>(sizes.size()) / 1024;
        EXPECT_GT(average, least) << int(shape->id);
        EXPECT_LT(average, most) << int(shape->id);

        // However the bytes come in pieces, the chunks are the same.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{1} << 16}) {
            Chunker chunker(*shape);
            std::vector<std::uint64_t> fed;
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                for (const auto size : chunker.feed(std::string_view(bytes).substr(at, piece))) fed.push_back(size);
            if (const auto last = chunker.finish()) fed.push_back(*last);
            EXPECT_EQ(fed, sizes) << piece;
        }
        EXPECT_TRUE(chunk_sizes("", *shape).empty());
        EXPECT_EQ(chunk_sizes("tiny", *shape), std::vector<std::uint64_t>{4});
        // Bytes that never give a boundary (all the same) still end a chunk at the largest size.
        EXPECT_EQ(chunk_sizes(std::string(3 * shape->max, '\0'), *shape),
                  (std::vector<std::uint64_t>{shape->max, shape->max, shape->max}));
    }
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
    const std::uint64_t CHUNK_MAX = WIDE_CHUNKS.max;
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

// A list of chunks a file's index names, with a hash of each taken from its number.
ChunkList list_of(std::vector<std::uint32_t> sizes, std::uint8_t shape = FINE_CHUNKS.id, std::uint8_t hash_bytes = 6) {
    ChunkList list{shape, hash_bytes, {}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Chunk chunk{sizes[i], {}};
        for (std::size_t b = 0; b < hash_bytes; ++b) chunk.hash[b] = static_cast<std::uint8_t>(i * 31 + b + 1);
        list.chunks.push_back(chunk);
    }
    return list;
}

// A list is used only where it can describe the file: its shape's bounds, hashes of a usable length, sizes that
// add up, and not too many; its index reads back as it was written, and nothing else reads as one.
TEST(ChunkIndex, ReadsOnlyAListThatFitsItsFile) {
    const std::uint32_t k = 1024;
    const ChunkList good = list_of({16 * k, 4 * k, 64 * k, 100});
    const std::uint64_t size = good.total();
    ASSERT_TRUE(fits(good, size));
    const std::string bytes = chunk_index_bytes(good);
    EXPECT_EQ(parse_chunk_index(bytes, size), good);
    EXPECT_EQ(bytes.size(), 8u + 4 * 8) << "two bytes of size and six of hash a chunk";
    EXPECT_EQ(parse_chunk_index(chunk_index_bytes(list_of({64 * k, 1000}, WIDE_CHUNKS.id, 32)), 64 * k + 1000)->hash_bytes, 32);

    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t size;
    };
    std::string other_version = bytes, reserved = bytes, bad_shape = bytes, short_hash = bytes, long_hash = bytes;
    other_version[4] = 2;
    reserved[7] = 1;
    bad_shape[5] = 9;
    short_hash[6] = 5;
    long_hash[6] = 33;
    const Case cases[] = {
        {"nothing", "", size},
        {"another file", "PK\3\4 not an index at all", size},
        {"the header alone", bytes.substr(0, 8), 0},
        {"cut inside a chunk", bytes.substr(0, bytes.size() - 3), size},
        {"one byte more", bytes + "x", size},
        {"another version", other_version, size},
        {"a reserved byte set", reserved, size},
        {"a shape this launcher does not cut with", bad_shape, size},
        {"hashes too short to find a chunk by", short_hash, size},
        {"hashes longer than SHA-256", long_hash, size},
        {"a file of another size", bytes, size + 1},
        {"a chunk under the smallest", chunk_index_bytes(list_of({16 * k, 4 * k - 1, 100})), 20 * k + 99},
        {"a chunk over the largest", chunk_index_bytes(list_of({64 * k + 1, 100})), 64 * k + 101},
        {"a last chunk over the largest", chunk_index_bytes(list_of({16 * k, 64 * k + 1})), 80 * k + 1},
        {"a chunk of nothing", chunk_index_bytes(list_of({16 * k, 0, 100})), 16 * k + 100},
        {"one huge chunk", chunk_index_bytes(list_of({0xffffff})), 0xffffff},
        {"too many chunks", chunk_index_bytes(list_of(std::vector<std::uint32_t>(MAX_LIST_CHUNKS + 1, 4 * k))),
         std::uint64_t{MAX_LIST_CHUNKS + 1} * 4 * k},
    };
    for (const Case& c : cases) EXPECT_FALSE(parse_chunk_index(c.bytes, c.size)) << c.name;
    // The same bounds hold for a list however it came.
    EXPECT_TRUE(fits(list_of({1u << 20, 1u << 20}, WIDE_CHUNKS.id, 32), 2u << 20));
    EXPECT_FALSE(fits(list_of({(1u << 20) + 1}, WIDE_CHUNKS.id, 32), (1u << 20) + 1));
    EXPECT_FALSE(fits(list_of({}), 0)) << "a file with no chunks has no list";
}

// An index keeps six bytes of each hash; a chunk is found by them and checked against as many as its list keeps.
TEST(ChunkIndex, ChecksAChunkByTheHashBytesItsListKeeps) {
    std::array<std::uint8_t, 32> sha{};
    for (std::size_t i = 0; i < sha.size(); ++i) sha[i] = static_cast<std::uint8_t>(i + 1);
    ChunkList whole{FINE_CHUNKS.id, 32, {{4096, sha}}};
    const ChunkList index = shortened(whole, INDEX_HASH_BYTES);
    EXPECT_TRUE(std::all_of(index.chunks[0].hash.begin() + 6, index.chunks[0].hash.end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(hash_matches(index, index.chunks[0], sha));
    EXPECT_TRUE(hash_matches(whole, whole.chunks[0], sha));
    EXPECT_EQ(chunk_key(index.chunks[0].hash), chunk_key(sha));
    auto late = sha;
    late[20] ^= 1;  // past the index's bytes: the whole file's hash catches that
    EXPECT_TRUE(hash_matches(index, index.chunks[0], late));
    EXPECT_FALSE(hash_matches(whole, whole.chunks[0], late));
    auto early = sha;
    early[5] ^= 1;
    EXPECT_FALSE(hash_matches(index, index.chunks[0], early));
    EXPECT_EQ(sha256_digest(std::string(64, 'A')), sha256_digest(std::string(64, 'a')));
    for (const char* bad : {"", "xyz", "0g00000000000000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE(sha256_digest(bad)) << bad;
}

}  // namespace
}  // namespace larkspire
