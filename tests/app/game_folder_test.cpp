#include "app/files/game_folder.h"
#include "core/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realm/fake_game.h"
#include "support/test_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::TempFolder;

std::string bytes_text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> lines_for(const std::filesystem::path& folder) {
    return base::problem_lines(check_base_folder(folder, testing::disk()).problems);
}

const std::vector<std::string> empty_folder_lines{
    "Game.exe is not in this folder. Pick the folder Diablo II is installed in.",
    "Fog.dll is missing or cannot be read. A 1.10f install has it (built 13 October 2003); from 1.14 on the game "
    "has no Fog.dll, so this may be a later version.",
    "D2gfx.dll is missing or cannot be read. A 1.10f install has it (built 2 October 2003); from 1.14 on the game "
    "has no D2gfx.dll, so this may be a later version.",
    "d2data.mpq is missing. Installing Diablo II puts it in the game folder; installing the game again brings it back.",
    "d2exp.mpq is missing. Installing Lord of Destruction puts it in the game folder; installing the expansion again "
    "brings it back.",
    "d2char.mpq is missing. Installing Diablo II puts it in the game folder; installing the game again brings it back.",
    "d2sfx.mpq is missing. Installing Diablo II puts it in the game folder; installing the game again brings it back.",
    "d2speech.mpq is missing. Installing Diablo II puts it in the game folder; installing the game again brings it "
    "back.",
    "d2music.mpq is missing. It is on the Diablo II Play disc (or in the game's download); copy d2music.mpq from there "
    "into the game folder.",
    "d2video.mpq is missing. It is on the Diablo II Play disc (or in the game's download); copy d2video.mpq from there "
    "into the game folder.",
    "d2xmusic.mpq is missing. It is on the Lord of Destruction disc (or in the expansion's download); copy "
    "d2xmusic.mpq from there into the game folder.",
    "d2xtalk.mpq is missing. It is on the Lord of Destruction disc (or in the expansion's download); copy d2xtalk.mpq "
    "from there into the game folder.",
    "d2xvideo.mpq is missing. It is on the Lord of Destruction disc (or in the expansion's download); copy "
    "d2xvideo.mpq from there into the game folder.",
};

TEST(BaseCheck, AnEmptyOrUnlistableFolderGivesThirteenLinesInOrder) {
    TempFolder temp;
    EXPECT_EQ(lines_for(temp.path()), empty_folder_lines);
    EXPECT_EQ(lines_for(temp / "not there"), empty_folder_lines);
    EXPECT_FALSE(check_base_folder(temp.path(), testing::disk()).complete);
}

TEST(BaseCheck, ACleanFolderIsCompleteWithNamesInAnyCase) {
    TempFolder temp;
    ASSERT_TRUE(realm::make_fake_game(temp.path()));
    EXPECT_EQ(check_base_folder(temp.path(), testing::disk()), (BaseCheck{{}, true}));

    std::filesystem::rename(temp / "Game.exe", temp / "GAME.EXE");
    std::filesystem::rename(temp / "Fog.dll", temp / "fog.DLL");
    std::filesystem::rename(temp / "d2data.mpq", temp / "D2DATA.MPQ");
    EXPECT_TRUE(check_base_folder(temp.path(), testing::disk()).complete);
}

TEST(BaseCheck, ADirectoryNamedGameExeIsNotTheProgram) {
    TempFolder temp;
    ASSERT_TRUE(realm::make_fake_game(temp.path()));
    std::filesystem::remove(temp / "Game.exe");
    std::filesystem::create_directory(temp / "Game.exe");
    EXPECT_EQ(lines_for(temp.path()), std::vector<std::string>{empty_folder_lines[0]});
}

TEST(BaseCheck, FogDllThatIsNotAPeFileIsUnreadable) {
    auto good = realm::pe_image(realm::FOG_110F_STAMP);
    auto no_mz = good;
    no_mz[0] = 'Z';
    auto past = good;
    past[60] = 0xF8, past[61] = 0x03;  // 1016 + 12 > 1024 bytes
    auto overflow = good;
    overflow[60] = overflow[61] = overflow[62] = overflow[63] = 0xFF;
    auto no_signature = good;
    no_signature[0x82] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"63 bytes", bytes_text(good).substr(0, 63)},
        {"no MZ", bytes_text(no_mz)},
        {"header past the bytes read", bytes_text(past)},
        {"header offset near 2^32", bytes_text(overflow)},
        {"no PE signature", bytes_text(no_signature)},
    };
    for (const auto& [what, bytes] : cases) {
        TempFolder temp;
        ASSERT_TRUE(realm::make_fake_game(temp.path()));
        temp.write("Fog.dll", bytes);
        EXPECT_EQ(lines_for(temp.path()), std::vector<std::string>{empty_folder_lines[1]}) << what;
    }

    // The stamp alone decides: the header may sit at the very end of the bytes read.
    auto at_end = realm::pe_image(realm::FOG_110F_STAMP, 4096);
    at_end[60] = 0xF4, at_end[61] = 0x0F;  // 4084 + 12 == 4096
    at_end[4084] = 'P', at_end[4085] = 'E', at_end[4086] = 0, at_end[4087] = 0;
    at_end[4092] = 0x4F, at_end[4093] = 0x5C, at_end[4094] = 0x8A, at_end[4095] = 0x3F;
    EXPECT_EQ(base::read_build_stamp(at_end), realm::FOG_110F_STAMP);
}

TEST(BaseCheck, AnotherBuildAndEmptyOrMissingArchivesSayWhat) {
    TempFolder temp;
    ASSERT_TRUE(realm::make_fake_game(temp.path(), {.fog_stamp = 0x5A000000}));
    temp.write("d2music.mpq", "");
    std::filesystem::remove(temp / "d2xtalk.mpq");
    EXPECT_EQ(lines_for(temp.path()),
              (std::vector<std::string>{
                  "Fog.dll is from another version of the game: it was built 6 November 2017, and 1.10f's was built "
                  "13 October 2003. Pick a folder with a clean 1.10f install.",
                  "d2music.mpq is empty, so the game cannot read it. Copy it again from where it came from (the game's "
                  "discs or its installer).",
                  empty_folder_lines[11],
              }));
}

TEST(BaseCheck, BuildDatesAreDaysInUtc) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x3F8A5C4F, "13 October 2003"}, {0x3F7CB7A2, "2 October 2003"}, {0, "1 January 1970"},
        {86399, "1 January 1970"},       {951782400, "29 February 2000"}, {0xFFFFFFFF, "7 February 2106"},
    };
    for (const auto& [stamp, date] : cases) EXPECT_EQ(base::build_date(stamp), date) << stamp;
}

TEST(FindInFolder, MatchesAsciiLettersInAnyCaseOnly) {
    TempFolder temp;
    temp.write("D2Mod.ini", "x");
    temp.write("\xC3\x84rger.txt", "x");  // Ärger
    EXPECT_EQ(find_in_folder(temp.path(), "d2mod.INI", testing::disk()), temp / "D2Mod.ini");
    EXPECT_EQ(find_in_folder(temp.path(), "\xC3\xA4rger.txt", testing::disk()), std::nullopt);  // ärger
    EXPECT_EQ(find_in_folder(temp.path(), "none.txt", testing::disk()), std::nullopt);
    EXPECT_EQ(located_in_folder(temp.path(), "none.txt", testing::disk()), temp / "none.txt");
}

// The lookup over many paths gives what the file system's own existing_case gives, path for path.
TEST(CaseLookup, NamesWhatExistingCaseNames) {
    TempFolder temp;
    temp.write("Data/Global/Excel/Armor.txt", "x");
    temp.write("data/lower.txt", "x");  // a second folder differing in case only (not on Windows)
    temp.write("Plugin/D2Hackmap.CFG", "x");
    platform::CaseLookup lookup(testing::disk());
    for (const char* relative : {"Data/Global/Excel/Armor.txt", "data/global/excel/armor.txt", "DATA/GLOBAL/none.txt",
                                 "plugin/d2hackmap.cfg", "data/lower.txt", "none/deeper/file.txt", "Plugin"}) {
        SCOPED_TRACE(relative);
        const auto expected = testing::disk().existing_case(temp.path(), relative);
#ifdef _WIN32
        // Windows opens any letter case as the one file: the same path but for case.
        EXPECT_EQ(path_key(utf8_of(lookup.existing_case(temp.path(), relative))), path_key(utf8_of(expected)));
#else
        EXPECT_EQ(lookup.existing_case(temp.path(), relative), expected);
#endif
        EXPECT_EQ(lookup.there(temp.path(), relative), testing::disk().stat(expected).has_value());
    }
}

TEST(ListFilesBelow, SortsPathsAndDoesNotEnterLinkedFolders) {
    TempFolder temp;
    temp.write("b/x.txt", "12");
    temp.write("a.txt", "1");
    temp.write("B.txt", "123");
    std::filesystem::create_directory(temp / "empty");
    std::error_code linked;  // wine makes no folder links; the listing is the same either way
    std::filesystem::create_directory_symlink(temp / "b", temp / "link", linked);
    const auto listing = list_files_below(temp.path(), testing::disk());
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing, (std::vector<ListedFile>{{"B.txt", 3}, {"a.txt", 1}, {"b/x.txt", 2}}));
    EXPECT_FALSE(list_files_below(temp / "not there", testing::disk()));
}

TEST(BaseExtras, NamesFoldersWithFilesAndKnownTopLevelFilesUpToTwelve) {
    EXPECT_EQ(base_extras({{"Plugin/a.dll", 1}, {"PlugY.ini", 1}, {"Game.exe", 1}, {"d2gl.ini.bak", 1}}),
              (std::vector<std::string>{"Plugin\\", "PlugY.ini"}));

    std::vector<ListedFile> everything{{"DATA/x", 1}, {"data/y", 1}, {"hd/z", 1}, {"plugin/a", 1}, {"PlugY/b", 1}};
    for (const char* name : {"d2mod.dll", "D2Mod.ini", "plugy.dll", "plugy.ini", "glide3x.dll", "ddraw.dll",
                             "d2gl.ini", "d2gl.mpq", "d2fps.dll", "sgd2freeres.dll", "d2hackmap.dll", "realmdata.mpq",
                             "d2dx.dll", "opengl32.dll"})
        everything.push_back({name, 1});
    EXPECT_EQ(base_extras(everything),
              (std::vector<std::string>{"plugin\\", "DATA\\", "PlugY\\", "hd\\", "d2mod.dll", "D2Mod.ini", "plugy.dll",
                                        "plugy.ini", "glide3x.dll", "ddraw.dll", "d2gl.ini", "d2gl.mpq"}));
}

TEST(ChooseMechanism, FollowsD2ModThenTheDllsPresent) {
    testing::TempFolder game;
    EXPECT_EQ(choose_mechanism(game.path(), testing::disk()), ResolutionMechanism::FreeRes) << "neither";
    game.write("RESOLUTION.DLL", "MZ");
    EXPECT_EQ(choose_mechanism(game.path(), testing::disk()), ResolutionMechanism::ResolutionDll) << "found ignoring case";
    game.write("d2mod.ini", "[D2MOD]\r\nA=\"plugin\\SGD2FreeRes.dll\"\r\nB=Resolution.dll\r\n");
    EXPECT_EQ(choose_mechanism(game.path(), testing::disk()), ResolutionMechanism::FreeRes) << "FreeRes wins when both are named";
    game.write("d2mod.ini", "[d2mod]\r\nB=plugin/resolution.DLL\r\n");
    std::filesystem::remove(game / "RESOLUTION.DLL");
    EXPECT_EQ(choose_mechanism(game.path(), testing::disk()), ResolutionMechanism::ResolutionDll);
}

}  // namespace
}  // namespace larkspire
