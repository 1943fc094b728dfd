#include "core/art.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

TEST(CacheLifetime, ReadsMaxAgeAndClampsIt) {
    const std::pair<std::optional<std::string>, std::uint64_t> cases[] = {
        {"public, MAX-AGE = 60", 300},
        {"max-age=\"86400\"", 86'400},
        {"max-age=0", 300},
        {"max-age=99999999999", 2'592'000},
        {"s-maxage=600", 604'800},
        {std::nullopt, 604'800},
        {"max-age=abc, max-age=7200", 7200},
        {"max-age=+900", 900},
        {"max-age=-5", 604'800},
        {"max-age=7200\x01", 604'800},
        {"max-age=301", 301},
    };
    for (const auto& [header, lifetime] : cases) EXPECT_EQ(cache_lifetime(header), lifetime) << header.value_or("(none)");
}

TEST(ArtIndex, KeepsOnlyWellFormedLinesAndWritesThemInIdOrder) {
    const std::string hash(64, 'A');
    const std::string text = "panel 100 300 " + hash + " extra\n" + "logo 5 600\r\n" + "button 1 2 nothex\n" +
                             "titlebar 1\n" + "unknown 1 2\n" + "rail-l -1 2\n" + "rail-c +7 300\n" + "rail-r + 300\n" +
                             "logo 6 600\n";
    const ArtIndex index = parse_art_index(text);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.at("panel"), (ArtRecord{100, 300, std::string(64, 'a')}));
    EXPECT_EQ(index.at("logo"), (ArtRecord{6, 600, std::nullopt})) << "the later line wins";
    EXPECT_EQ(index.at("rail-c").fetched, 7u);
    EXPECT_EQ(art_index_text(index),
              "logo 6 600\r\npanel 100 300 " + std::string(64, 'a') + "\r\nrail-c 7 300\r\n");
    EXPECT_TRUE(parse_art_index("panel 1 2\n\xff").empty()) << "not UTF-8: empty";
}

TEST(ArtContent, LooksLikeAPngOrAFont) {
    const std::string png = "\x89PNG\r\n\x1a\n";
    EXPECT_TRUE(content_looks_right(png, false));
    EXPECT_FALSE(content_looks_right(png.substr(0, 7), false));
    EXPECT_FALSE(content_looks_right("<!doctype html><html>", false));
    EXPECT_TRUE(content_looks_right("OTTO" + std::string(9, 'x'), true));
    EXPECT_TRUE(content_looks_right(std::string("\x00\x01\x00\x00", 4) + std::string(9, 'x'), true));
    EXPECT_FALSE(content_looks_right("true" + std::string(8, 'x'), true)) << "exactly 12 bytes is too few";
    EXPECT_FALSE(content_looks_right(png + std::string(9, 'x'), true));
}

TEST(ArtFreshness, NeedsARecordTheFileAndNowInsideTheLifetime) {
    const ArtRecord stored{1000, 300, std::string(64, 'a')}, absent{1000, 300, std::nullopt};
    EXPECT_TRUE(is_art_fresh(&stored, true, 1000));
    EXPECT_TRUE(is_art_fresh(&stored, true, 1299));
    EXPECT_FALSE(is_art_fresh(&stored, true, 1300));
    EXPECT_FALSE(is_art_fresh(&stored, true, 999)) << "a clock set back makes it stale";
    EXPECT_FALSE(is_art_fresh(&stored, false, 1100)) << "its file was deleted by hand";
    EXPECT_TRUE(is_art_fresh(&absent, false, 1100)) << "the site said there is none";
    EXPECT_FALSE(is_art_fresh(nullptr, true, 1100));
    const ArtRecord forever{UINT64_MAX - 5, 300, std::nullopt};
    EXPECT_TRUE(is_art_fresh(&forever, false, UINT64_MAX - 1)) << "the end saturates";
}

}  // namespace
}  // namespace larkspire
