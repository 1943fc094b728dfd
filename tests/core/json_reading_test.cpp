#include "core/json_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json_same.h"

namespace larkspire {
namespace {

using nlohmann::json;


// The quick reader must take exactly what the library takes, to the same values, and leave the words of every
// refusal to the library.
TEST(ParseJsonStrict, AgreesWithTheLibraryOnEveryKindOfInput) {
    const std::string cases[] = {
        R"({"a": [1, -1, 0, -0, 1.5, 1e2, 1E-2, -0.0, true, false, null, "", "x"]})",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        "1e400", "-1e400", "1e-400", "0.1e1", "01", "-", "-01", "1.", ".5", "+1", "1e", "1e+", "2.e3",
        "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF{}", "  \t\r\n[ ]  ", "[1,]", "[,1]", "{,}", "{\"a\":1,}", "{\"a\" 1}",
        "{\"a\":}", "{1:2}", "[1 2]", "[1]]", "[[1]", "{}}", "", " ", "tru", "true false", "nul", "nulll",
        R"(["\" \\ \/ \b \f \n \r \t"])", R"(["\u0041\u00e9\u20ac\ud83d\ude00"])", R"(["\u0000"])",
        R"(["\ud83d"])", R"(["\ude00"])", R"(["\ud83dx"])", R"(["\ud83d\u0041"])", R"(["\u12"])", R"(["\x"])",
        "[\"\x01\"]", "[\"\x7f\"]", "[\"tab\there\"]", "[\"\xC3\xA9\"]", "[\"\xC0\xAF\"]", "[\"\xE0\x80\xAF\"]",
        "[\"\xED\xA0\x80\"]", "[\"\xF0\x9F\x98\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\"]", "[\"\xC3\"]",
        "[\"\xE2\x82\"]", "[\"abc", "\"abc\"", "[\x80]", std::string("[1]\0", 4), std::string(JSON_NESTING_LIMIT, '[') +
        std::string(JSON_NESTING_LIMIT, ']'),
        R"({"a": {"b": {"c": [{"d": 1}, {"d": 2}]}}, "e": "f"})",
    };
    for (const auto& text : cases) {
        const auto ours = parse_json_strict(text);
        json theirs;
        bool theirs_ok = true;
        std::string why;
        try {
            theirs = json::parse(text);
        } catch (const json::exception& e) {
            theirs_ok = false;
            why = json_error_text(e);
        }
        ASSERT_EQ(bool(ours), theirs_ok) << "[" << text << "] " << (ours ? "" : ours.error());
        if (theirs_ok) EXPECT_TRUE(testing::same_json(*ours, theirs)) << text;
        else EXPECT_EQ(ours.error(), why) << text;
    }

    // One level deeper than the limit is where we part from the library: refused, whatever else it holds.
    const std::string deep = std::string(JSON_NESTING_LIMIT + 1, '[') + std::string(JSON_NESTING_LIMIT + 1, ']');
    EXPECT_EQ(parse_json_strict(deep), std::unexpected(std::string("nested more than 512 levels deep")));
}

TEST(ParseJsonStrict, NamesTheFirstKeyGivenTwiceAtAnyDepthAndInLargeObjects) {
    std::string large = "{";
    for (int i = 0; i < 100; ++i) large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"a":1,"a":2})", "duplicate field `a`"},
        {R"({"a":{"b":1,"c":{"d":1,"d":2}},"b":{"b":1,"b":2}})", "duplicate field `d`"},
        {large + R"("k7":0})", "duplicate field `k7`"},
        {large + R"("k100":0,"k99":1})", "duplicate field `k99`"},
    };
    for (const auto& [text, message] : cases) {
        const auto result = parse_json_strict(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), message);
    }
    EXPECT_TRUE(parse_json_strict(large + R"("k100":0})"));
    EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2}])")) << "the same key in sibling objects";
}

}  // namespace
}  // namespace larkspire
