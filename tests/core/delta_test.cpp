#include "core/delta.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

// Chunks named by one character each, in the shape of the lists a manifest carries.
ChunkList chunks(std::vector<std::pair<char, std::uint32_t>> named, std::uint8_t shape = WIDE_CHUNKS.id) {
    ChunkList list{shape, 32, {}};
    for (const auto& [name, size] : named) {
        Chunk chunk{size, {}};
        chunk.hash.fill(static_cast<std::uint8_t>(name));
        list.chunks.push_back(chunk);
    }
    return list;
}

ManifestFile listed(std::string path, char hash, std::uint64_t size, ChunkList list = {}, bool owned = false) {
    return {path, path, std::string(64, hash), size, FileGroup::Realm, owned, std::move(list), std::nullopt};
}

TEST(DeltaReport, CountsWhatAPlayerOnTheOlderListBringsDown) {
    Manifest older, newer;
    older.files = {listed("same.dll", 'a', 10), listed("d2data.mpq", 'b', 300, chunks({{'1', 100}, {'2', 100}, {'3', 100}})),
                   listed("plain.mpq", 'c', 50), listed("own.mpq", 'd', 200, chunks({{'4', 100}, {'5', 100}})),
                   listed("reshaped.mpq", 'g', 200, chunks({{'4', 100}, {'5', 100}}))};
    newer.files = {listed("same.dll", 'a', 10),
                   listed("d2data.mpq", 'e', 320, chunks({{'1', 100}, {'9', 120}, {'3', 100}})),
                   listed("plain.mpq", 'f', 60), listed("new.txt", '0', 7),
                   listed("own.mpq", '8', 200, chunks({{'4', 100}, {'6', 100}}), true),
                   listed("reshaped.mpq", 'h', 200, chunks({{'4', 100}, {'6', 100}}, FINE_CHUNKS.id))};
    EXPECT_EQ(delta_report(older, newer), (std::vector<DeltaLine>{{"d2data.mpq", 120, 320},
                                                                  {"plain.mpq", 60, 60},
                                                                  {"new.txt", 7, 7},
                                                                  {"own.mpq", 200, 200},
                                                                  {"reshaped.mpq", 200, 200}}))
        << "only the changed chunk of a chunked file; whole otherwise, for a file the player owns, and across shapes";
}

// A list in an index of its own is read through the caller, and the index itself comes down too.
TEST(DeltaReport, ReadsIndexesThroughTheCallerAndCountsThem) {
    Manifest older, newer;
    older.files = {listed("d2data.mpq", 'b', 300)};
    older.files[0].chunk_index = ChunkIndexRef{std::string(64, '1'), 40};
    newer.files = {listed("d2data.mpq", 'e', 320)};
    newer.files[0].chunk_index = ChunkIndexRef{std::string(64, '2'), 50};
    const auto by_index = [](const ManifestFile& file) -> std::optional<ChunkList> {
        if (file.chunk_index->sha256[0] == '1') return chunks({{'1', 100}, {'2', 100}, {'3', 100}}, FINE_CHUNKS.id);
        return chunks({{'1', 100}, {'9', 120}, {'3', 100}}, FINE_CHUNKS.id);
    };
    EXPECT_EQ(delta_report(older, newer, by_index), (std::vector<DeltaLine>{{"d2data.mpq", 50 + 120, 320}}));
    EXPECT_EQ(delta_report(older, newer), (std::vector<DeltaLine>{{"d2data.mpq", 320, 320}})) << "no index to read";
    const auto none = [](const ManifestFile&) -> std::optional<ChunkList> { return std::nullopt; };
    EXPECT_EQ(delta_report(older, newer, none), (std::vector<DeltaLine>{{"d2data.mpq", 320, 320}})) << "an index gone";
}

}  // namespace
}  // namespace larkspire
