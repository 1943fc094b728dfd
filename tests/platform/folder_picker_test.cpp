// The folder dialog on Linux: zenity when it is there, else kdialog, else the pick counts as cancelled.
#include "platform/folder_picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

// A stand-in dialog program that records its arguments and prints an answer (or fails, like a cancel).
void fake_dialog(testing::TempFolder& folder, const std::string& name, const std::string& answer, int exit_code) {
    folder.write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (folder / "args.txt").string() +
                                    "\"\n" + (answer.empty() ? "" : "echo '" + answer + "'\n") + "exit " +
                                    std::to_string(exit_code) + "\n");
    ::chmod((folder / "bin" / name).c_str(), 0755);
}

TEST(FolderPicker, AsksZenityThenKdialogAndCountsNeitherAsCancelled) {
    testing::ScopedEnvironment environment;
    {
        testing::TempFolder folder;
        environment.set("PATH", (folder / "bin").c_str());
        fake_dialog(folder, "zenity", "/games/Diablo II", 0);
        fake_dialog(folder, "kdialog", "/never", 0);
        EXPECT_EQ(platform::ask_for_folder("The folder Diablo II 1.10f is installed in", std::filesystem::path("/games"), 0),
                  std::filesystem::path("/games/Diablo II"));
        EXPECT_EQ(testing::read_file(folder / "args.txt"),
                  "--file-selection\n--directory\n--title=The folder Diablo II 1.10f is installed in\n--filename=/games/\n");
    }
    {
        testing::TempFolder folder;
        environment.set("PATH", (folder / "bin").c_str());
        fake_dialog(folder, "kdialog", "/home/player/Realm", 0);
        EXPECT_EQ(platform::ask_for_folder("Where the realm's copy of the game goes", std::nullopt, 0),
                  std::filesystem::path("/home/player/Realm"));
        EXPECT_EQ(testing::read_file(folder / "args.txt"),
                  "--getexistingdirectory\n.\n--title\nWhere the realm's copy of the game goes\n");
    }
    {
        testing::TempFolder folder;
        environment.set("PATH", (folder / "bin").c_str());
        fake_dialog(folder, "zenity", "", 1);  // the player pressed Cancel
        EXPECT_EQ(platform::ask_for_folder("title", std::nullopt, 0), std::nullopt);
    }
    {
        testing::TempFolder folder;
        environment.set("PATH", (folder / "bin").c_str());
        EXPECT_EQ(platform::ask_for_folder("title", std::nullopt, 0), std::nullopt);
    }
}

}  // namespace
}  // namespace larkspire
