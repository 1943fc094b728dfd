#include "core/cache.h"

#include <gtest/gtest.h>

#include <map>

namespace larkspire {
namespace {

TEST(HashCacheText, RoundTripsSortedAndSkipsBadLines) {
    const std::string a(64, 'a'), b(64, 'b');
    const std::string text = b + "\t5\t1700000000000\t/games/z.txt\n" + "not a line\n" + a +
                             "\t7\t0\t/games/a b.txt\n" + a + "\tx\t0\t/bad/size\n" + "ABC\t1\t1\t/bad/hash\n";
    const auto cache = HashCache::parse(text);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.text(), a + "\t7\t0\t/games/a b.txt\n" + b + "\t5\t1700000000000\t/games/z.txt\n");
}

TEST(CurrentHash, UsesTheCacheOnlyWhileSizeAndTimeAreUnchanged) {
    // The files as their stamps say; what is not here is missing or not a regular file.
    std::map<std::string, FileStamp> stamps{{"/games/Game.exe", {3, 1'700'000'000'000}}, {"/games/new.txt", {1, 5}}};
    const StampReader stamp = [&](const std::filesystem::path& path) -> std::optional<FileStamp> {
        const auto found = stamps.find(path.generic_string());
        return found == stamps.end() ? std::nullopt : std::optional(found->second);
    };
    const std::filesystem::path file = "/games/Game.exe";
    int reads = 0;
    const FileHasher hasher = [&](const std::filesystem::path&) -> std::expected<std::string, std::string> {
        ++reads;
        return std::string(64, static_cast<char>('0' + reads));  // a different hash for every read
    };
    HashCache cache;
    EXPECT_EQ(current_hash(cache, file, hasher, stamp), std::string(64, '1'));
    EXPECT_TRUE(cache.changed());
    EXPECT_EQ(current_hash(cache, file, hasher, stamp), std::string(64, '1')) << "answered from the cache";
    EXPECT_EQ(reads, 1);

    // Touched, same content: read again.
    stamps[file.generic_string()].modified_ms += 2000;
    EXPECT_EQ(current_hash(cache, file, hasher, stamp), std::string(64, '2'));

    // A cache from disk answers the same way.
    auto reread = HashCache::parse(cache.text());
    EXPECT_EQ(current_hash(reread, file, hasher, stamp), std::string(64, '2'));
    EXPECT_FALSE(reread.changed());

    EXPECT_EQ(current_hash(cache, "/games/missing", hasher, stamp), std::nullopt);
    const FileHasher failing = [](const std::filesystem::path&) -> std::expected<std::string, std::string> {
        return std::unexpected(std::string("Permission denied"));
    };
    EXPECT_EQ(current_hash(cache, "/games/new.txt", failing, stamp), std::nullopt);
}

TEST(ModifiedMs, CountsFrom1970AndNotBefore) {
    const auto epoch = std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>{});
    EXPECT_EQ(modified_ms(epoch + std::chrono::milliseconds(1234)), 1234);
    EXPECT_EQ(modified_ms(epoch - std::chrono::hours(24)), 0);
}

}  // namespace
}  // namespace larkspire
