#include "core/state.h"

#include <gtest/gtest.h>

#include <tuple>

namespace larkspire {
namespace {

TEST(StateText, WritesKnownKeysInOrderThenKeptKeys) {
    LauncherState state;
    state.game_dir = "C:\\Games\\Winterhold";
    state.installed = true;
    state.realm_seen = {{"d2gl.ini", std::string(64, 'a')}};
    state.kept["zeta"] = 1;
    state.kept["alpha"] = {{"nested", true}};
    const std::string text = state_text(state);
    const char* order[] = {"\"game_dir\"", "\"in_place\"", "\"windowed\"", "\"installed\"", "\"realm_seen\"",
                           "\"written\"", "\"last_manifest\"", "\"copying_to\"", "\"excluded\"", "\"played\"",
                           "\"download_limit\"", "\"ask_above\"", "\"alpha\"", "\"zeta\""};
    std::size_t at = 0;
    for (const char* key : order) {
        const std::size_t found = text.find(key);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, at) << key << " out of order in\n" << text;
        at = found;
    }
    EXPECT_NE(text.find("\"last_manifest\": null"), std::string::npos);
    EXPECT_NE(text.find("\"played\": null"), std::string::npos);
    EXPECT_NE(text.find("\"download_limit\": null"), std::string::npos);
    EXPECT_NE(text.find("\n  \"copying_to\": \"\""), std::string::npos) << "two-space indent, empty strings written";
    EXPECT_EQ(parse_state(text), state);

    // A name that is not UTF-8 does not stop the write (it would leave a job, or the command line, hanging).
    state.game_dir = "/home/ann/caf\xE9";
    EXPECT_EQ(parse_state(state_text(state)).game_dir, "/home/ann/caf\xEF\xBF\xBD");
}

TEST(ParseState, DamagedTextGivesTheDefaults) {
    const char* damaged[] = {
        "   ",
        "{\"game_dir\": \"C:\\\\Games\", \"installed\": tr",
        "{\"installed\": \"true\"}",
        "{\"installed\": true, \"installed\": false}",
        "{\"written\": {\"a\": 5}}",
        "{\"played\": \"yes\"}",
        "[]",
    };
    for (const char* text : damaged) EXPECT_EQ(parse_state(text), LauncherState{}) << text;

    // Nested 60,000 levels under an unknown key (as a damaged or hostile file may be): the defaults, not a crash.
    for (const auto& [open, middle, close] : {std::tuple{"[", "", "]"}, std::tuple{"{\"a\":", "1", "}"}}) {
        std::string deep = "{\"installed\": true, \"other\": ";
        for (int i = 0; i < 60'000; ++i) deep += open;
        deep += middle;
        for (int i = 0; i < 60'000; ++i) deep += close;
        EXPECT_EQ(parse_state(deep + "}"), LauncherState{}) << open;
    }
    // A modest depth is still read.
    std::string nested = "{\"installed\": true, \"other\": ";
    for (int i = 0; i < 100; ++i) nested += "[";
    for (int i = 0; i < 100; ++i) nested += "]";
    EXPECT_TRUE(parse_state(nested + "}").installed);
}

// The download cap: a positive number of MB/s; anything else is no cap, and the rest of the file still reads.
TEST(ParseState, ADownloadLimitIsAPositiveNumberOrNone) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2.5", 2.5}, {"10", 10.0}, {"0", std::nullopt}, {"-3", std::nullopt}, {"\"fast\"", std::nullopt}, {"null", std::nullopt},
        // Past any number, or not one: the key's default, and the install stays.
        {"1e999", std::nullopt}, {"-1e999", std::nullopt}, {"1e-999", std::nullopt}, {"[1]", std::nullopt},
        {"{\"mb\": 2}", std::nullopt}, {"true", std::nullopt},
    };
    for (const auto& [value, limit] : cases) {
        const auto state = parse_state(std::string(R"({"game_dir": "C:\\Games\\D2", "installed": true, "download_limit": )") +
                                       value + R"(, "ask_above": )" + value + "}");
        EXPECT_TRUE(state.installed) << value;
        EXPECT_EQ(state.game_dir, "C:\\Games\\D2") << value;
        EXPECT_EQ(state.download_limit, limit) << value;
        EXPECT_EQ(state.ask_above, limit) << value << ": the threshold reads the same way";
        EXPECT_EQ(parse_state(state_text(state)), state) << value;
    }
    EXPECT_EQ(receive_limit_bytes(2.5), 2'621'440u);
    EXPECT_EQ(receive_limit_bytes(0.0001), 1000u) << "a tiny cap is still one";
}

TEST(ParseState, ReadsNullsAndKeepsUnknownKeys) {
    const auto state = parse_state(R"({"played": null, "last_manifest": "{}", "windowed": true, "from_v7": [1, 2]})");
    EXPECT_FALSE(state.played);
    EXPECT_EQ(state.last_manifest, "{}");
    EXPECT_TRUE(state.windowed);
    ASSERT_TRUE(state.kept.contains("from_v7"));
    EXPECT_EQ(state.kept.at("from_v7"), nlohmann::json({1, 2}));
    EXPECT_NE(state_text(state).find("\"from_v7\": [\n    1,\n    2\n  ]"), std::string::npos);
}

}  // namespace
}  // namespace larkspire
