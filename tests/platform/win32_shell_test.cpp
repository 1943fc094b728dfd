// The Windows side's use of the shell, run for real under wine: the elevated start and the notification area.
// Under wine a process that started a program through the shell may not end while another test process has an
// icon up, so these run on their own (RUN_SERIAL).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <thread>

#include "platform/elevated.h"
#include "platform/tray.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace larkspire::platform {
namespace {

using testing::TempFolder;

// The elevated start goes through the shell, which may use COM; it runs on the worker's thread, not the window's.
TEST(ElevatedRunnerWindows, StartsAndWaitsFromAThreadOfItsOwn) {
    TempFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("LARKSPIRE_TEST_GAME_RECORD", folder / "record.txt");
    ElevatedEnding ending{ElevatedEnding::Kind::Unknown, 0};
    std::thread worker([&] {
        ending = system_elevated_starter().run(LARKSPIRE_TEST_GAME, "-from-worker", 0, std::chrono::seconds(30));
    });
    worker.join();
    EXPECT_EQ(ending.kind, ElevatedEnding::Kind::Exited);
    EXPECT_EQ(ending.code, 0u);
    EXPECT_NE(testing::read_file(folder / "record.txt").find("argument: -from-worker\n"), std::string::npos);
}

// When Explorer starts again it forgets every icon and says so to all top-level windows; ours adds itself again.
// Needs a desktop with a notification area (./test gives the Windows tests a virtual display).
TEST(TrayIconWindows, ComesBackWhenExplorerRestarts) {
    auto tray = make_tray_icon();
    if (!tray->add("Winter: the game is running")) GTEST_SKIP() << "no notification area here";
    const HWND window = FindWindowW(L"LarkspireTray", nullptr);
    ASSERT_NE(window, nullptr);
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon)) << "as a restarted Explorer leaves it";
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon)) << "the icon is there again";
    tray->remove();
}
}  // namespace
}  // namespace larkspire::platform
