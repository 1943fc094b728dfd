#include "core/delta.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

ManifestFile listed(std::string path, char hash, std::uint64_t size, std::vector<FileChunk> chunks = {},
                    bool owned = false) {
    return {path, path, std::string(64, hash), size, FileGroup::Realm, owned, std::move(chunks)};
}

FileChunk chunk(char hash, std::uint64_t size) { return {size, std::string(64, hash)}; }

TEST(DeltaReport, CountsWhatAPlayerOnTheOlderListBringsDown) {
    Manifest older, newer;
    older.files = {listed("same.dll", 'a', 10), listed("d2data.mpq", 'b', 300, {chunk('1', 100), chunk('2', 100), chunk('3', 100)}),
                   listed("plain.mpq", 'c', 50), listed("own.mpq", 'd', 200, {chunk('4', 100), chunk('5', 100)})};
    newer.files = {listed("same.dll", 'a', 10),
                   listed("d2data.mpq", 'e', 320, {chunk('1', 100), chunk('9', 120), chunk('3', 100)}),
                   listed("plain.mpq", 'f', 60), listed("new.txt", '0', 7),
                   listed("own.mpq", '8', 200, {chunk('4', 100), chunk('6', 100)}, true)};
    EXPECT_EQ(delta_report(older, newer), (std::vector<DeltaLine>{{"d2data.mpq", 120, 320},
                                                                  {"plain.mpq", 60, 60},
                                                                  {"new.txt", 7, 7},
                                                                  {"own.mpq", 200, 200}}))
        << "only the changed chunk of a chunked file; whole otherwise, and whole for a file the player owns";
}

}  // namespace
}  // namespace larkspire
