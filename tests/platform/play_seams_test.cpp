// The system side of Play here: the registry kept in a file, starting programs, and opening links.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/regfile.h"
#include "core/utf16.h"
#include "platform/posix/wine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace larkspire::platform {
namespace {

using testing::TempFolder;

TEST(FileRegistry, KeepsValuesInARegistryEditorFileUnderTheBaseFolder) {
    TempFolder profile;
    testing::ScopedEnvironment environment;
    environment.set("APPDATA", profile.path().c_str());
    Registry& registry = system_registry();
    const std::string_view key = "Software\\Blizzard Entertainment\\Diablo II";
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, key, "BNETIP"), std::nullopt);
    EXPECT_FALSE(registry.write_value(Hive::CurrentUser, key, "BNETIP", {1, reg_string_data("x")})) << "no key yet";
    ASSERT_TRUE(registry.create_key(Hive::CurrentUser, key));
    ASSERT_TRUE(registry.write_value(Hive::CurrentUser, key, "BNETIP", {1, reg_string_data("play.example")}));
    ASSERT_TRUE(registry.write_value(Hive::CurrentUser, key, "bnetip", {1, reg_string_data("other.example")}));
    const auto read = registry.read_value(Hive::CurrentUser, "software\\blizzard entertainment\\diablo ii", "BNETIP");
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(reg_string_text((*read)->bytes), "other.example");
    EXPECT_EQ(registry.values(Hive::LocalMachine, key), std::nullopt);
    ASSERT_TRUE(registry.values(Hive::CurrentUser, key));
    EXPECT_EQ(registry.values(Hive::CurrentUser, key)->size(), 1u);

    const auto file = profile / "Larkspire 2/registry.reg";
    EXPECT_EQ(registry_file_path(), file);
    const auto keys = parse_reg_file(testing::read_file(file));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].path, "HKEY_CURRENT_USER\\Software\\Blizzard Entertainment\\Diablo II");

    // A file that is there but cannot be read is never written over as if it were empty.
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0);
        EXPECT_FALSE(registry.write_value(Hive::CurrentUser, key, "BNETIP", {1, reg_string_data("x")}));
        ::chmod(file.c_str(), 0644);
    }
}

TEST(ProcessStarter, StartsWithArgumentsFolderAndEnvironmentAndNamesFailuresAsWindowsDoes) {
    TempFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("LARKSPIRE_TEST_GAME_RECORD", (folder / "record.txt").c_str());
    auto started = system_process_starter().start(
        {LARKSPIRE_TEST_GAME, {"-3dfx", "two words"}, folder.path(), {{"__COMPAT_LAYER", "RunAsInvoker"}}});
    ASSERT_TRUE(started);
    EXPECT_TRUE((*started)->wait(std::chrono::seconds(10)));
    EXPECT_EQ(testing::read_file(folder / "record.txt"), "argument: -3dfx\nargument: two words\nfolder: " +
                                                             folder.path().string() +
                                                             "\n__COMPAT_LAYER: RunAsInvoker\n");

    folder.write("not-a-program", "just text");
    ::chmod((folder / "not-a-program").c_str(), 0755);
    folder.write("not-runnable", "just text");
    const std::pair<std::filesystem::path, std::uint32_t> failures[] = {
        {folder / "missing", 2}, {folder / "not-a-program", 193}};
    for (const auto& [program, code] : failures) {
        const auto failed = system_process_starter().start({program, {}, {}, {}});
        ASSERT_FALSE(failed) << program;
        EXPECT_EQ(failed.error().code, code) << program;
    }
    EXPECT_EQ(system_process_starter().start({folder / "not-runnable", {}, {}, {}}).error().code, 5u);
}

// Wine is used only for a Windows program: one whose name ends in .exe in any case and that begins with "MZ". A
// stand-in wine on PATH records what it was asked to run.
TEST(ProcessStarter, GoesThroughWineOnlyForAWindowsProgram) {
    TempFolder folder;
    folder.write("bin/wine", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$WINE_RECORD\"\n");
    ::chmod((folder / "bin/wine").c_str(), 0755);
    // Its wineserver, asked to wait for the prefix's last program, waits until the file "ended" is there.
    folder.write("bin/wineserver", "#!/bin/sh\n[ \"$1\" = -w ] || exit 2\n"
                                   "while [ ! -e \"$GAME_ENDED\" ]; do sleep 0.02; done\n");
    ::chmod((folder / "bin/wineserver").c_str(), 0755);
    folder.write("ended", "");
    testing::ScopedEnvironment environment;
    environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    environment.set("WINE_RECORD", (folder / "wine.txt").string());
    environment.set("GAME_ENDED", (folder / "ended").string());
    environment.set("LARKSPIRE_TEST_GAME_RECORD", (folder / "record.txt").string());

    // A Linux program with a Windows name runs as it is.
    std::filesystem::copy_file(LARKSPIRE_TEST_GAME, folder / "Game.exe");
    auto linux_game = system_process_starter().start({folder / "Game.exe", {"-w"}, folder.path(), {}});
    ASSERT_TRUE(linux_game);
    EXPECT_TRUE((*linux_game)->wait(std::chrono::seconds(10)));
    EXPECT_TRUE(std::filesystem::exists(folder / "record.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "wine.txt"));

    // A Windows program, its name in capitals, goes to wine with its arguments.
    folder.write("GAME.EXE", "MZ\x90\x00");
    auto windows_game = system_process_starter().start({folder / "GAME.EXE", {"-w"}, folder.path(), {}});
    ASSERT_TRUE(windows_game);
    EXPECT_TRUE((*windows_game)->wait(std::chrono::seconds(10)));
    EXPECT_EQ(testing::read_file(folder / "wine.txt"), (folder / "GAME.EXE").string() + "\n-w\n");

    // A missing program is Windows' code 2, with or without wine.
    for (const char* path : {(folder / "bin").c_str(), "/nonexistent"}) {
        environment.set("PATH", path);
        const auto missing = system_process_starter().start({folder / "Missing.exe", {}, {}, {}});
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().code, ERROR_FILE_MISSING);
    }
    // The game through wine has ended only when the prefix has nothing left to run: wine may return first.
    environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    std::filesystem::remove(folder / "ended");
    auto lingering = system_process_starter().start({folder / "GAME.EXE", {}, folder.path(), {}});
    ASSERT_TRUE(lingering);
    EXPECT_FALSE((*lingering)->wait(std::chrono::milliseconds(300))) << "wine returned, but the game still runs";
    folder.write("ended", "");
    EXPECT_TRUE((*lingering)->wait(std::chrono::seconds(10)));

    // A Windows program where there is no wine to run it: Wine is what is missing, not the program.
    environment.set("PATH", "/nonexistent");
    const auto no_wine = system_process_starter().start({folder / "GAME.EXE", {}, {}, {}});
    ASSERT_FALSE(no_wine);
    EXPECT_EQ(no_wine.error().code, ERROR_WINE_MISSING);
    EXPECT_EQ(no_wine.error().text, "wine");
}

// A Windows program's start: "MZ", and at 0x40 a PE header naming the machine.
std::string windows_program(std::uint16_t machine) {
    std::string bytes(0x80, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x44] = static_cast<char>(machine & 0xff);
    bytes[0x45] = static_cast<char>(machine >> 8);
    return bytes;
}

// An ELF program's first bytes, of the given word size.
std::string elf(int bits) { return std::string("\x7f" "ELF") + static_cast<char>(bits == 32 ? 1 : 2) + std::string(11, '\0'); }

// Whether Wine can run a 32-bit game is told from how the Wine on PATH is laid out, before the game starts:
// Debian's wine without wine32 runs nothing and still exits 0.
TEST(ProcessStarter, ToldBeforeStartingWhetherTheWineHereRunsA32BitGame) {
    const struct {
        const char* name;
        // Under the folder, "bin" on PATH; "@" is the folder, and a text "->X" a link to X.
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<bool> runs_32_bit;
    } cases[] = {
        {"a 32-bit loader", {{"bin/wine", elf(32)}}, true},
        {"a 64-bit loader alone", {{"bin/wine", elf(64)}}, false},
        {"a link to a 64-bit loader with a 32-bit one beside it",
         {{"lib/wine/wine64", elf(64)}, {"lib/wine/wine", elf(32)}, {"bin/wine", "->@/lib/wine/wine64"}},
         true},
        {"a 64-bit loader with the 32-bit Windows side (WoW64)",
         {{"bin/wine", elf(64)}, {"lib/wine/i386-windows/ntdll.dll", "MZ"}}, true},
        {"Debian's script, wine32 missing",
         {{"bin/wine", "#!/bin/sh -e\nwine32=@/lib/wine/wine\nwine64=@/lib/wine/wine64\nexec $wine \"$@\"\n"},
          {"lib/wine/wine64", elf(64)},
          {"lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll", "MZ"}},
         false},
        {"Debian's script with wine32",
         {{"bin/wine", "#!/bin/sh -e\nwine32=@/lib/wine/wine\nwine64=@/lib/wine/wine64\nexec $wine \"$@\"\n"},
          {"lib/wine/wine64", elf(64)},
          {"lib/wine/wine", elf(32)}},
         true},
        {"a script that names no loader", {{"bin/wine", "#!/bin/sh\nexit 0\n"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        testing::ScopedEnvironment environment;
        environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
        environment.set("WINEPREFIX", "");
        for (const auto& [path, text] : c.files) {
            std::string body = text;
            for (std::size_t at; (at = body.find('@')) != std::string::npos;) body.replace(at, 1, folder.path().string());
            if (body.starts_with("->")) {
                std::filesystem::create_directories((folder / path).parent_path());
                std::filesystem::create_symlink(body.substr(2), folder / path);
                continue;
            }
            folder.write(path, body);
            ::chmod((folder / path).c_str(), 0755);
        }
        const std::optional<bool> expected = c.runs_32_bit;
        EXPECT_EQ(posix::wine_runs_32_bit(), expected) << c.name;

        // Only a 32-bit game on a Wine known not to run one is refused, and before it starts.
        folder.write("Game.exe", windows_program(0x14c));
        folder.write("Game64.exe", windows_program(0x8664));
        const auto refused = program_cannot_run(folder / "Game.exe");
        EXPECT_EQ(refused.has_value(), expected == false) << c.name;
        if (refused) {
            EXPECT_EQ(refused->code, ERROR_WRONG_MACHINE) << c.name;
        }
        EXPECT_FALSE(program_cannot_run(folder / "Game64.exe")) << c.name;
    }
}

// A WINEPREFIX Wine would refuse is named before the game starts, with what is wrong with it.
TEST(ProcessStarter, NamesAWinePrefixWineCannotUse) {
    TempFolder folder;
    folder.write("bin/wine", "#!/bin/sh\nexit 0\n");
    ::chmod((folder / "bin/wine").c_str(), 0755);
    folder.write("a file", "");
    std::filesystem::create_directories(folder / "prefix");
    folder.write("Game.exe", windows_program(0x8664));
    const std::string f = folder.path().string();
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {f + "/prefix", std::nullopt},
        {f + "/new prefix/", std::nullopt},  // Wine makes it
        {"prefix", "prefix is not an absolute path"},
        {f + "/a file", f + "/a file is a file, not a folder"},
        {f + "/missing/prefix", f + "/missing/prefix cannot be made, as " + f + "/missing does not exist"},
        {f + "/a file/prefix", f + "/a file/prefix cannot be made, as " + f + "/a file is a file, not a folder"},
    };
    for (const auto& [prefix, problem] : cases) {
        testing::ScopedEnvironment environment;
        environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
        environment.set("WINEPREFIX", prefix);
        EXPECT_EQ(posix::wine_prefix_problem(), problem) << prefix;
        const auto refused = program_cannot_run(folder / "Game.exe");
        EXPECT_EQ(refused.has_value(), problem.has_value()) << prefix;
        if (refused && problem) {
            EXPECT_EQ(refused->code, ERROR_WINE_PREFIX) << prefix;
            EXPECT_EQ(refused->text, *problem) << prefix;
        }
    }
}

// Wine that gives up at once has not started the game: what it said tells why, once it has ended.
TEST(ProcessStarter, TellsAProgramWineCouldNotRunFromAGameThatEnded) {
    TempFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    folder.write("bin/wineserver", "#!/bin/sh\nexit 0\n");
    ::chmod((folder / "bin/wineserver").c_str(), 0755);
    folder.write("Game.exe", "MZ\x90\x00");
    const std::pair<std::string, std::optional<SystemError>> cases[] = {
        {"echo 'it looks like wine32 is missing, you should install it.' >&2; exit 1",
         SystemError{ERROR_WRONG_MACHINE, "Wine here cannot run 32-bit programs."}},
        {"echo \"wine: '/home/ann/.wine' is not owned by you\" >&2; exit 1",
         SystemError{0, "'/home/ann/.wine' is not owned by you"}},
        {"echo 'Application could not be started, or no application associated with the specified file.'; exit 1",
         SystemError{ERROR_NOT_A_PROGRAM, "Wine could not start it."}},
        {"echo 'the game crashed'; exit 3", std::nullopt},  // the game ran, and ended badly
        {"exit 0", std::nullopt},
    };
    for (const auto& [script, failure] : cases) {
        folder.write("bin/wine", "#!/bin/sh\n" + script + "\n");
        ::chmod((folder / "bin/wine").c_str(), 0755);
        auto started = system_process_starter().start({folder / "Game.exe", {}, folder.path(), {}});
        ASSERT_TRUE(started) << script;
        EXPECT_TRUE((*started)->wait(std::chrono::seconds(10))) << script;
        const auto said = (*started)->start_failure();
        EXPECT_EQ(said.has_value(), failure.has_value()) << script;
        if (said && failure) {
            EXPECT_EQ(said->code, failure->code) << script;
            EXPECT_EQ(said->text, failure->text) << script;
        }
    }
}

TEST(OpenTarget, OpensOnlyWebLinksAndThingsThatExist) {
    for (const char* target : {"file:///etc/passwd", "javascript:alert(1)", "calc.exe", "", "/no/such/file",
                               "https://bad link.example", "ms-settings:"}) {
        const auto opened = open_target(target);
        ASSERT_FALSE(opened) << target;
        EXPECT_EQ(opened.error().code, ERROR_FILE_MISSING) << target;
    }
}

}  // namespace
}  // namespace larkspire::platform
