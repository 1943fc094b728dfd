#include "core/play.h"

#include <gtest/gtest.h>

#include "core/regfile.h"
#include "core/utf16.h"

namespace larkspire {
namespace {

using Lines = std::vector<std::string>;

TEST(GatewayLines, AddTheRealmOnceAndMakeItTheDefault) {
    const std::tuple<const char*, Lines, Lines> cases[] = {
        {"no list yet", {}, {"1001", "01", "play.example", "0", "Winter"}},
        {"three other gateways",
         {"1001", "00", "a.example", "-1", "A", " b.example ", "0", "B ", "c.example", "8", "C"},
         {"1001", "04", "a.example", "-1", "A", " b.example ", "0", "B ", "c.example", "8", "C", "play.example", "0",
          "Winter"}},
        {"already second, in other letter case",
         {"1001", "01", "a.example", "-1", "A", "PLAY.Example", "0", "Old name"},
         {"1001", "02", "a.example", "-1", "A", "PLAY.Example", "0", "Old name"}},
        {"a version that is not a number", {"v2", "01"}, {"1001", "01", "play.example", "0", "Winter"}},
        {"a version kept as written", {" 1002 ", "01"}, {" 1002 ", "01", "play.example", "0", "Winter"}},
        {"entries with no address dropped, a cut-off entry ignored",
         {"1001", "01", "  ", "0", "Nowhere", "a.example", "0", "A", "half.example", "0"},
         {"1001", "02", "a.example", "0", "A", "play.example", "0", "Winter"}},
    };
    for (const auto& [what, existing, expected] : cases)
        EXPECT_EQ(gateway_lines_with(existing, "play.example", "Winter"), expected) << what;
    EXPECT_EQ(gateway_lines_with({}, "play.example", "  "), (Lines{"1001", "01", "play.example", "0", "play.example"}));
}

TEST(GatewayReach, TellsWhetherTheGameReachesTheRealm) {
    using Kind = GatewayReach::Kind;
    const Lines listed{"1001", "+2", "a.example", "0", "A", " Play.Example ", "0", "Ours", "play.example", "0", "Again"};
    EXPECT_EQ(gateway_reach(listed, "play.example").kind, Kind::AtDefault);
    Lines elsewhere = listed;
    elsewhere[1] = "1";
    const GatewayReach other = gateway_reach(elsewhere, "play.example");
    EXPECT_EQ(other.kind, Kind::Elsewhere);
    EXPECT_EQ(other.name, "Ours");
    elsewhere[1] = "99999999999999999999999";  // overflows: 0
    EXPECT_EQ(gateway_reach(elsewhere, "play.example").kind, Kind::Elsewhere);
    EXPECT_EQ(gateway_reach(listed, "").kind, Kind::Unknown);
    EXPECT_EQ(gateway_reach({"1001"}, "play.example").kind, Kind::Unknown);
    EXPECT_EQ(gateway_reach({"1001", "01", "x.example", "0", "X"}, "play.example").kind, Kind::Unknown);
}

TEST(MultiSz, RoundTripsLinesThroughUtf16) {
    const Lines lines{"1001", "01", "pl\xC3\xA4y.example"};
    const std::string bytes = multi_sz_bytes(lines);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    EXPECT_EQ(multi_sz_lines(bytes), lines);
    EXPECT_EQ(multi_sz_lines(""), Lines{});
    EXPECT_EQ(multi_sz_lines(le_bytes_of(std::u16string(u"a\0\0b\0\0", 6))), (Lines{"a", "", "b"}));
}

TEST(LaunchCommand, SplitsArgumentsKeepsOneThreeDfxAndAddsWindowedWithoutAWrapper) {
    EXPECT_EQ(split_start_arguments("-direct  \"-txt\" -3DFX\t-3dfx \"a b\"\"c\""),
              (Lines{"-direct", "-txt", "-3DFX", "-3dfx", "a bc"}));
    const auto words = [](const char* args, bool windowed, bool wrapper) {
        return launch_command({"Game.exe", args}, windowed, wrapper, "/games/winter").arguments;
    };
    EXPECT_EQ(words("-direct  \"-txt\" -3DFX -3dfx", false, false), (Lines{"-direct", "-txt", "-3DFX"}));
    EXPECT_EQ(words("-direct", false, false), (Lines{"-3dfx", "-direct"}));
    EXPECT_EQ(words("-direct", true, false), (Lines{"-3dfx", "-direct", "-w"}));
    EXPECT_EQ(words("-W", true, false), (Lines{"-3dfx", "-W"}));
    EXPECT_EQ(words("-direct", true, true), (Lines{"-3dfx", "-direct"}));

    const LaunchCommand command = launch_command({"bin/Game.exe", ""}, false, false, "/games/winter");
    EXPECT_EQ(command.program, std::filesystem::path("/games/winter/bin/Game.exe"));
    EXPECT_EQ(command.folder, std::filesystem::path("/games/winter"));
    EXPECT_EQ(command.environment, (std::vector<std::pair<std::string, std::string>>{{"__COMPAT_LAYER", "RunAsInvoker"}}));
}

TEST(StartFailureText, NamesKnownCodesAndQuotesTheRest) {
    EXPECT_EQ(start_failure_text(193), "The game did not start: it isn't a program this Windows can run (code 193).");
    EXPECT_EQ(start_failure_text(2), "The game did not start: Windows can't find it (code 2).");
    EXPECT_EQ(start_failure_text(4551),
              "The game did not start: a Windows policy blocked it (Smart App Control, or an organisation's rules) "
              "(code 4551).");
    EXPECT_EQ(start_failure_text(87), "The game did not start (Windows said 87).");
    EXPECT_EQ(registry_failure_text({"the renderer"}), "Windows would not let the launcher write the renderer to the registry.");
    EXPECT_EQ(registry_failure_text({"the renderer", "the install path", "the gateway list"}),
              "Windows would not let the launcher write the renderer, the install path and the gateway list to the "
              "registry.");
}

TEST(CompatibilityDescriptions, TranslateTokensWithTheDpiPairRule) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(compatibility_descriptions("~ RUNASADMIN WINXPSP3"),
              (Names{"Run this program as an administrator", "Windows XP (Service Pack 3) compatibility mode"}));
    EXPECT_EQ(compatibility_descriptions("$ ~ GDIDPISCALING DPIUNAWARE"),
              Names{"Override high DPI scaling behaviour, scaling performed by: System (Enhanced)"});
    EXPECT_EQ(compatibility_descriptions("~ DPIUNAWARE"),
              Names{"Override high DPI scaling behaviour, scaling performed by: System"});
    EXPECT_EQ(compatibility_descriptions("~ gdidpiscaling"), Names{"GDIDPISCALING"});
    EXPECT_EQ(compatibility_descriptions("  ~$  256color  Custom "),
              (Names{"Reduced colour mode (8-bit, 256 colours)", "CUSTOM"}));
    EXPECT_EQ(compatibility_descriptions(""), Names{});
}

TEST(PollInterval, IsFiveSecondsOrMoreElseFiveMinutes) {
    const std::pair<std::optional<std::string>, std::uint64_t> cases[] = {
        {std::nullopt, 300}, {"", 300}, {"  ", 300}, {"2", 300}, {"4", 300}, {"5", 5},   {"60", 60},
        {" +60 ", 60},       {"+", 300}, {"-", 300}, {"-60", 300}, {"6x", 300},
        // Too large for the interval: the largest, never a wrapped one.
        {"9300000000000000", MAX_POLL_SECONDS}, {"18446744073709551615", MAX_POLL_SECONDS},
        {"99999999999999999999999", MAX_POLL_SECONDS}, {"1000000000", 1000000000},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(poll_interval(text), seconds) << text.value_or("(unset)");
    EXPECT_EQ(account_page("https://winter.example//"), "https://winter.example/account#create");
}

TEST(RegFile, RoundTripsEveryKindOfValueAndReadsUtf8Files) {
    const std::vector<RegKey> keys{
        {"HKEY_CURRENT_USER\\Software\\Blizzard Entertainment\\Diablo II",
         {{"InstallPath", REG_SZ_TYPE, reg_string_data("C:\\Games\\Winter \"\xC3\xA9\"\\")},
          {"Render", REG_DWORD_TYPE, std::string("\x03\x00\x00\x00", 4)},
          {"Big", REG_DWORD_BIG_ENDIAN_TYPE, std::string("\x00\x00\x00\x03", 4)},
          {"Gateways", REG_MULTI_SZ_TYPE, multi_sz_bytes(std::vector<std::string>(20, "gateway.example"))},
          {"", REG_BINARY_TYPE, std::string("\x01\x02", 2)}}},
        {"HKEY_LOCAL_MACHINE\\Software\\Empty", {}},
    };
    const std::string bytes = reg_file_bytes(keys);
    EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
    EXPECT_EQ(parse_reg_file(bytes), keys);

    const auto utf8 = parse_reg_file("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"X\"=\"1\"\n"
                                     "\"Y\"=dword:0000000a\nnot a value\n\"Z\"=hex(7):61,00,\\\n  00,00,00,00\n");
    ASSERT_EQ(utf8.size(), 1u);
    ASSERT_EQ(utf8[0].values.size(), 3u);
    EXPECT_EQ(reg_string_text(utf8[0].values[0].data), "1");
    EXPECT_EQ(utf8[0].values[1].data, std::string("\x0a\x00\x00\x00", 4));
    EXPECT_EQ(multi_sz_lines(utf8[0].values[2].data), std::vector<std::string>{"a"});

    // A key or value line that is not UTF-8 cannot be held by Windows: skipped, a key with its values, and never
    // handed to the key before it.
    const auto odd = parse_reg_file("[HKEY_CURRENT_USER\\A]\n\"X\"=\"1\"\n\"\xFF\"=\"2\"\n[HKEY_CURRENT_USER\\\xFF]\n"
                                    "\"Y\"=\"3\"\n[HKEY_CURRENT_USER\\B]\n\"Z\"=\"4\"\n");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0].values.size(), 1u);
    EXPECT_EQ(odd[1].path, "HKEY_CURRENT_USER\\B");
    EXPECT_EQ(parse_reg_file(reg_file_bytes(odd)), odd);

    // String data a quoted string cannot say (two closing NULs, half a character) is written as hex(1).
    const std::vector<RegKey> unusual{{"HKEY_CURRENT_USER\\C",
                                       {{"Two", REG_SZ_TYPE, std::string("1\0\0\0\0\0", 6)},
                                        {"Odd", REG_SZ_TYPE, std::string("1\0\0", 3)},
                                        {"Inner", REG_SZ_TYPE, std::string("1\0\0\0" "2\0\0\0", 8)}}}};
    EXPECT_EQ(parse_reg_file(reg_file_bytes(unusual)), unusual);
}

TEST(Utf16, ReplacesWhatIsNotUnicode) {
    EXPECT_EQ(utf8_of_utf16(utf16_of("a\xC3\xA9\xF0\x9F\x98\x80")), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16_of("\xFF"), std::u16string(1, u'\xFFFD'));
    EXPECT_EQ(utf8_of_utf16(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace larkspire
