#include "core/names.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspire {
namespace {

struct NameCase {
    const char* input;
    const char* expected;
};

TEST(FolderName, MakesDisplayNamesSafeForWindows) {
    const NameCase cases[] = {
        {"Winter", "Winter"},
        {"Con", "Con realm"},
        {"aux.test", "aux realm.test"},
        {"CON.txt", "CON realm.txt"},
        {"com7", "com7 realm"},
        {"lpt10", "lpt10"},
        {"com0", "com0"},
        {" . .. ", "Diablo II realm"},
        {"", "Diablo II realm"},
        {"  Winter. . ", "Winter"},
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"tab\there\x7f", "tabhere"},
        {"C1\xc2\x85mark", "C1mark"},  // U+0085 is a control character
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"<>", "Diablo II realm"},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_name(c.input), c.expected) << "input: " << c.input;
}

TEST(DisplayName, MarksTestRealmsThatDoNotSaySo) {
    struct Case {
        const char* name;
        bool test;
        const char* expected;
    };
    const Case cases[] = {
        {"Winter", false, "Winter"},
        {"  Winter  ", false, "Winter"},
        {"Winter", true, "Winter PTR"},
        {"Winter-Test", true, "Winter-Test"},
        {"PTR Winter", true, "PTR Winter"},
        {"Testing", true, "Testing PTR"},  // "testing" is not the word "test"
        {"winter_ptr", true, "winter_ptr"},  // "_" is not a word character, so "ptr" stands alone
        {"", true, "PTR"},
    };
    for (const auto& c : cases) EXPECT_EQ(display_name(c.name, c.test), c.expected) << "name: " << c.name;
}

TEST(FormatSize, RoundsUpBelowAGigabyteAndShowsOneDecimalAbove) {
    constexpr std::uint64_t mib = 1024 * 1024, gib = mib * 1024;
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "1 KB"},           {5, "1 KB"},           {1536, "2 KB"},
        {mib - 1, "1024 KB"},  {mib, "1 MB"},         {mib + 1, "2 MB"},
        {gib - 1, "1024 MB"},  {gib, "1.0 GB"},       {gib + gib / 2, "1.5 GB"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(format_size(bytes), expected) << bytes;
}

TEST(FileCount, SaysOneFileOrManyFiles) {
    EXPECT_EQ(file_count(0), "0 files");
    EXPECT_EQ(file_count(1), "1 file");
    EXPECT_EQ(file_count(2), "2 files");
}

TEST(PathKey, IgnoresCaseAndSeparatorKind) {
    EXPECT_EQ(path_key("Data\\Global\\Excel\\Weapons.TXT"), "data/global/excel/weapons.txt");
    EXPECT_EQ(path_key("d2gl.ini"), path_key("D2GL.INI"));
    EXPECT_NE(path_key("a/b"), path_key("a/c"));
    EXPECT_EQ(path_key("Caf\xc3\x89"), "caf\xc3\x89");  // only ASCII letters are lowered
}

TEST(SafeRelativePath, AcceptsOnlyPlainNamesBelowTheGameFolder) {
    const std::string longest = std::string(196, 'a') + "/b.c";
    ASSERT_EQ(longest.size(), 200u);
    const std::pair<std::string, bool> cases[] = {
        {"Game.exe", true},
        {"data/global/excel/weapons.txt", true},
        {"My Mods/a b.ini", true},
        {longest, true},
        {longest + "x", false},                           // rule 1: at most 200 bytes
        {"", false},                                      // rule 1: at least 1 byte
        {"/etc/passwd", false},                           // rule 2
        {"data\\file.txt", false},                        // rule 3
        {"C:evil.dll", false},                            // rule 3
        {"caf\xc3\xa9.txt", false},                       // rule 4
        {"tab\there", false},                             // rule 4
        {"a<b", false}, {"a>b", false}, {"a|b", false},   // rule 5
        {"a?b", false}, {"a*b", false}, {"a\"b", false},  // rule 5
        {"a//b", false}, {"a/", false}, {"./a", false},   // rule 6
        {"../a", false}, {"a/../b", false}, {"a./b", false}, {"a /b", false}, {"file.", false},
        {".hidden", true}, {"a..b", true},
        // Windows devices, in any folder, any case, whatever follows the first dot.
        {"CON", false}, {"aux.txt", false}, {"plugin/LPT1.dll", false}, {"nul.tar.gz", false}, {"Com9/x", false},
        {"con .txt", false}, {"console.txt", true}, {"com0.dll", true}, {"lpt10.dll", true}, {"data/CONFIG", true},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(is_safe_relative_path(path), safe) << "path: " << path;
}

TEST(Utf8Paths, RoundTripThroughFilesystemPaths) {
    const std::string name = "Larkspire 2/caf\xc3\xa9";
    EXPECT_EQ(utf8_of(path_from_utf8(name)), name);
}

}  // namespace
}  // namespace larkspire
