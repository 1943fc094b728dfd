#include "core/logs.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

TEST(LogNames, TellLogsReportsAndDumpsApartInAnyCase) {
    EXPECT_TRUE(is_daily_log("D2091201.txt"));
    EXPECT_TRUE(is_daily_log("d2091201.TXT"));
    EXPECT_FALSE(is_daily_log("D2.txt"));
    EXPECT_FALSE(is_daily_log("D20912011.txt"));
    EXPECT_FALSE(is_daily_log("D20912a1.txt"));
    EXPECT_TRUE(is_loader_log("D2Loader.LOG"));
    EXPECT_TRUE(is_loader_log("bnetlog.txt"));
    EXPECT_FALSE(is_other_log("d2loader.log"));
    EXPECT_FALSE(is_other_log("BnetLog.txt"));
    EXPECT_TRUE(is_other_log("D2GL.LOG"));
    EXPECT_TRUE(is_crash_folder("AppCrash_Game.exe_9f3a_1"));
    EXPECT_TRUE(is_crash_folder("apphang_diablo ii.exe_x"));
    EXPECT_FALSE(is_crash_folder("AppCrash_Notepad.exe_1"));
    EXPECT_TRUE(is_crash_dump("Game.exe.4412.dmp"));
    EXPECT_TRUE(is_crash_dump("Diablo II.exe.1.MDMP"));
    EXPECT_FALSE(is_crash_dump("Game.exe.4412.hdmp"));
    EXPECT_FALSE(is_crash_dump("other.exe.1.dmp"));
    EXPECT_TRUE(is_report_dump("memory.hdmp"));
    EXPECT_FALSE(is_report_dump("Report.wer"));
}

TEST(EntryNames, AreSafeAndUniqueInAnyCase) {
    EXPECT_EQ(safe_entry_part("AppCrash_Game.exe_a\\b:c*d?e\"f<g>h|i"), "AppCrash_Game.exe_a_b_c_d_e_f_g_h_i");
    EXPECT_EQ(safe_entry_part("Caf\xC3\xA9\tx"), "Caf__x");
    EXPECT_EQ(safe_entry_part(std::string(200, 'a')), std::string(150, 'a'));
    std::set<std::string> taken;
    EXPECT_EQ(unique_entry_name("game/Error.log", taken), "game/Error.log");
    EXPECT_EQ(unique_entry_name("game/error.LOG", taken), "game/error.LOG~2");
    EXPECT_EQ(unique_entry_name("game/Error.log", taken), "game/Error.log~3");
    EXPECT_EQ(unique_entry_name("game/Error.log~2", taken), "game/Error.log~2~2");
}

TEST(EncodeHeaderValue, KeepsUnreservedBytesAndCutsAt2000) {
    EXPECT_EQ(encode_header_value("It crashed\nin Act II \xC3\xA9 ~a-b_c.d"),
              "It%20crashed%0Ain%20Act%20II%20%C3%A9%20~a-b_c.d");
    EXPECT_EQ(encode_header_value(""), "");
    EXPECT_EQ(encode_header_value(std::string(2100, 'a')), std::string(2000, 'a'));
    EXPECT_EQ(encode_header_value(std::string(1999, 'a') + "\n"), std::string(1999, 'a') + "%0A");
}

TEST(ReportHeader, FillsTheTemplateWithCrLfLines) {
    ReportFacts facts{"0.6.0", "Windows 10 Pro build 19045", "Winter at play.example", "r42", "C:\\Games\\Winter",
                      "C:\\Games\\Winter\\Game.exe -3dfx -direct", "passed", "4.6.0 NVIDIA", "none", 0};
    EXPECT_EQ(report_header(facts),
              "Launcher (second edition) 0.6.0\r\nWindows 10 Pro build 19045\r\nRealm: Winter at play.example\r\n"
              "File set: r42\r\nGame folder: C:\\Games\\Winter\r\nStarts: C:\\Games\\Winter\\Game.exe -3dfx -direct\r\n"
              "1.10f check: passed\r\nOpenGL: 4.6.0 NVIDIA\r\nCompatibility settings for the game: none\r\n"
              "Other files in this upload: 0\r\n");
}

}  // namespace
}  // namespace larkspire
