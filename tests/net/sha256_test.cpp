#include "net/sha256.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/realm_site.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

TEST(Sha256, MatchesKnownDigestsWholeAndInPieces) {
    EXPECT_EQ(sha256_bytes(std::string_view("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_bytes(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string data = testing::pattern_bytes(3 << 20);
    Sha256 pieces;
    pieces.update(data.data(), 5);
    pieces.update(data.data() + 5, data.size() - 5);
    EXPECT_EQ(pieces.finish(), sha256_bytes(data));
}

TEST(Sha256File, HashesFilesAcrossChunkBoundariesAndReportsErrors) {
    testing::TempFolder folder;
    for (std::size_t size : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        const std::string data = testing::pattern_bytes(size);
        const auto file = folder.write("f.bin", data);
        EXPECT_EQ(sha256_file(testing::disk(), file), sha256_bytes(data)) << size;
    }
    const auto missing = sha256_file(testing::disk(), folder / "missing.bin");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), testing::disk().read(folder / "missing.bin").error().text) << "the system's own words";
}

}  // namespace
}  // namespace larkspire
