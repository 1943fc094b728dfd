#include "core/home.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

using nlohmann::json;

const std::string hash(64, 'c');

TEST(HomeText, TrimsAndCutsByCharactersWithAnEllipsis) {
    const json exact = std::string(40, 'a'), over = std::string(41, 'a'), wide = "\xC3\xA9\xC3\xA9\xC3\xA9";
    EXPECT_EQ(home_text(&exact, 40), std::string(40, 'a'));
    EXPECT_EQ(home_text(&over, 40), std::string(39, 'a') + "\xE2\x80\xA6");
    EXPECT_EQ(home_text(&wide, 2), "\xC3\xA9\xE2\x80\xA6") << "counted in characters, not bytes";
    const json spaced = "  x  ", number = 5;
    EXPECT_EQ(home_text(&spaced, 40), "x");
    EXPECT_EQ(home_text(&number, 40), "");
    EXPECT_EQ(home_text(nullptr, 40), "");
}

TEST(WebLink, NeedsASchemeAHostAndPlainCharacters) {
    const std::pair<std::string, bool> cases[] = {
        {"https://winter.example/news", true}, {"http://a", true},          {"https://", false},
        {"https:///path", false},              {"ftp://a", false},          {"https://a b", false},
        {"https://a\"b", false},               {"https://" + std::string(392, 'a'), true},
        {"https://" + std::string(393, 'a'), false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_web_link(text), valid) << text;
}

TEST(PictureRefs, NeedLowercaseHashAndASizeInRange) {
    const std::pair<json, bool> cases[] = {
        {{{"sha256", hash}, {"size", 1}}, true},
        {{{"sha256", hash}, {"size", 16'777'216}}, true},
        {{{"sha256", hash}, {"size", 16'777'217}}, false},
        {{{"sha256", hash}, {"size", 0}}, false},
        {{{"sha256", std::string(63, 'c') + "C"}, {"size", 5}}, false},
        {{{"sha256", hash}, {"size", "5"}}, false},
        {{{"sha256", hash}, {"size", 5.5}}, false},
        {"not an object", false},
    };
    for (const auto& [value, valid] : cases) EXPECT_EQ(read_picture_ref(&value).has_value(), valid) << value.dump();
}

TEST(ReadHome, KeepsWhatIsValidAndSkipsTheRest) {
    const json home = {
        {"title", "Winterhold"},
        {"art", {{"sha256", hash}, {"size", 100}}},
        {"patch", {{"version", "1.3"}, {"url", "mailto:x"}, {"headline", std::string(120, 'h')}}},
        {"cards", json::array({
                      {{"title", "First"}, {"url", "https://a.example/1"}, {"tag", "Ladder"},
                       {"image", {{"sha256", hash}, {"size", 0}}}},
                      {{"title", ""}, {"url", "https://a.example/2"}},
                      {{"title", "No link"}},
                      "not a card",
                      {{"title", "Second"}, {"url", "https://a.example/3"}},
                      {{"title", "Third"}, {"url", "https://a.example/4"}, {"image", {{"sha256", hash}, {"size", 9}}}},
                      {{"title", "Fourth"}, {"url", "https://a.example/5"}},
                  })}};
    const HomeContent content = read_home(home);
    EXPECT_EQ(content.title, "Winterhold");
    ASSERT_TRUE(content.art);
    ASSERT_TRUE(content.patch);
    EXPECT_EQ(content.patch->url, "") << "not a web link";
    EXPECT_EQ(content.patch->headline, std::string(89, 'h') + "\xE2\x80\xA6");
    ASSERT_EQ(content.cards.size(), 3u);
    EXPECT_EQ(content.cards[0].title, "First");
    EXPECT_FALSE(content.cards[0].image) << "a bad picture is dropped, the card kept";
    EXPECT_EQ(content.cards[1].title, "Second");
    EXPECT_TRUE(content.cards[2].image);

    EXPECT_FALSE(read_home({{"patch", {{"headline", "no version"}}}}).patch);
    EXPECT_EQ(read_home({{"patch", {{"version", "2"}}}}).patch->headline, "Patch 2");
    EXPECT_TRUE(read_home(json::array()).title.empty());
}

}  // namespace
}  // namespace larkspire
