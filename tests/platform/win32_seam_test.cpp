// The Windows side of the seam, run for real under wine: the registry, starting programs, replacing files and
// the errors Windows gives for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/play.h"
#include "core/regfile.h"
#include "platform/errors.h"
#include "platform/elevated.h"
#include "platform/disk_file_system.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/tray.h"
#include "platform/win32/wait_time.h"
#include "platform/win32/wide.h"
#include "support/test_system.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace larkspire::platform {
namespace {

using testing::TempFolder;

// A key of its own under HKEY_CURRENT_USER, deleted when the test ends.
class RegistryTest : public ::testing::Test {
protected:
    static constexpr std::string_view key = "Software\\Larkspire Tests\\Seam";
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Larkspire Tests"); }
};

TEST_F(RegistryTest, WritesAndReadsBackStringsNumbersAndLists) {
    Registry& registry = system_registry();
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, key, "BNETIP"), std::nullopt) << "no key yet";
    ASSERT_TRUE(registry.create_key(Hive::CurrentUser, key));
    const RegistryData text{REG_SZ, reg_string_data("play.example")};
    const RegistryData number{REG_DWORD, std::string("\x03\x00\x00\x00", 4)};
    const RegistryData list{REG_MULTI_SZ, multi_sz_bytes({"1009", "01", "play.example", "-8", "Realm"})};
    ASSERT_TRUE(registry.write_value(Hive::CurrentUser, key, "BNETIP", text));
    ASSERT_TRUE(registry.write_value(Hive::CurrentUser, key, "Render", number));
    ASSERT_TRUE(registry.write_value(Hive::CurrentUser, key, "Gateways", list));
    // Names are looked up without regard to case, as Windows does.
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, "software\\larkspire tests\\seam", "bnetip"), text);
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, key, "Render"), number);
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, key, "Gateways"), list);
    EXPECT_EQ(registry.read_value(Hive::CurrentUser, key, "Missing"), std::nullopt);
    const auto all = registry.values(Hive::CurrentUser, key);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
}

TEST(ProcessStarterWindows, StartsWithArgumentsFolderAndCompatibilityLayerAndNamesFailures) {
    TempFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("LARKSPIRE_TEST_GAME_RECORD", folder / "record.txt");
    auto started = system_process_starter().start(
        {LARKSPIRE_TEST_GAME, {"-3dfx", "two words", "quote\"d"}, folder.path(), {{"__COMPAT_LAYER", "RunAsInvoker"}}});
    ASSERT_TRUE(started) << started.error().text;
    EXPECT_TRUE((*started)->wait(std::chrono::seconds(30)));
    const std::string record = testing::read_file(folder / "record.txt");
    EXPECT_NE(record.find("argument: -3dfx\nargument: two words\nargument: quote\"d\n"), std::string::npos) << record;
    EXPECT_NE(record.find("__COMPAT_LAYER: RunAsInvoker\n"), std::string::npos) << record;
    const std::string expected_folder = "folder: " + std::filesystem::canonical(folder.path()).string() + "\n";
    EXPECT_NE(record.find(expected_folder), std::string::npos) << record;

    const auto missing = system_process_starter().start({folder / "missing.exe", {}, {}, {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 2u);
    folder.write("not-a-program.exe", "just text");
    const auto not_a_program = system_process_starter().start({folder / "not-a-program.exe", {}, {}, {}});
    ASSERT_FALSE(not_a_program);
    EXPECT_EQ(not_a_program.error().code, 193u);
}

TEST(FileSystemWindows, ReplacesAReadOnlyFileAndNamesAFileInUse) {
    TempFolder folder;
    const auto target = folder.write("Game.exe", "old");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(write_replacing(target, "new", testing::disk()));
    EXPECT_EQ(testing::read_file(target), "new");

    // Held open without sharing, as the running game holds its files: the sharing violation, code 32.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto replaced = write_replacing(target, "newer", testing::disk());
    CloseHandle(held);
    ASSERT_FALSE(replaced);
    EXPECT_TRUE(replaced.error().code == ERROR_SHARING || replaced.error().code == ERROR_DENIED)
        << replaced.error().code << " " << replaced.error().text;
    EXPECT_EQ(testing::read_file(target), "new");
}

// A device name where a file was looked for is refused at once: never read, never waited on.
TEST(FileSystemWindows, OnlyAFileOnADiskIsRead) {
    auto& fs = platform::disk_file_system();
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        const auto read = fs.read(device);
        ASSERT_FALSE(read) << device;
        EXPECT_EQ(read.error().code, platform::ERROR_NOT_A_FILE) << device;
    }
}

TEST(FileSystemWindows, CopyErrorsKeepTheCodeOfTheCallThatFailed) {
    TempFolder folder;
    const auto copied = disk_file_system().copy(folder / "missing.bin", folder / "copy.bin");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code, ERROR_FILE_MISSING) << copied.error().text;
}

TEST(SystemErrors, StandardLibraryErrnoValuesAreToldAsWindowsCodes) {
    const std::pair<std::error_code, int> cases[] = {
        {std::make_error_code(std::errc::no_space_on_device), ERROR_DISK_FULL},
        {std::make_error_code(std::errc::permission_denied), ERROR_DENIED},
        {std::make_error_code(std::errc::no_such_file_or_directory), ERROR_FILE_MISSING},
        {std::make_error_code(std::errc::device_or_resource_busy), ERROR_SHARING},
        {std::error_code(ERROR_SHARING_VIOLATION, std::system_category()), ERROR_SHARING},
    };
    for (const auto& [error, code] : cases) {
        const SystemError told = system_error_from(error);
        EXPECT_EQ(told.code, code) << error.message();
        EXPECT_FALSE(told.text.empty());
    }
}

TEST(FileSystemWindows, DropsTheZoneIdentifierWhereTheFileSystemKeepsStreams) {
    TempFolder folder;
    const auto file = folder.write("Game.exe", "MZ");
    const std::wstring stream = file.wstring() + L":Zone.Identifier";
    HANDLE handle = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system keeps no alternate data streams";
    DWORD wrote = 0;
    WriteFile(handle, "[ZoneTransfer]\r\nZoneId=3\r\n", 26, &wrote, nullptr);
    CloseHandle(handle);
    disk_file_system().remove_zone_identifier(file);
    EXPECT_EQ(GetFileAttributesW(stream.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testing::read_file(file), "MZ");
}

TEST(TrayText, IsCutAtAWholeCharacter) {
    const std::wstring text = L"ab\U0001F525cd";  // a character outside the first plane takes two units
    const std::pair<std::size_t, std::size_t> cases[] = {{2, 2}, {3, 2}, {4, 4}, {10, 6}, {0, 0}};
    for (const auto& [capacity, fits] : cases) EXPECT_EQ(units_that_fit(text, capacity), fits) << capacity;
}

TEST(LongPaths, AreGivenThePrefixTheFileFunctionsNeedAndWork) {
    EXPECT_EQ(long_path("C:/Games/D2/Game.exe"), L"C:\\Games\\D2\\Game.exe");
    const std::wstring deep = L"C:\\" + std::wstring(250, L'a');
    EXPECT_EQ(long_path(deep), L"\\\\?\\" + deep);
    EXPECT_EQ(long_path(L"\\\\server\\share\\" + std::wstring(250, L'b')),
              L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'b'));
    EXPECT_EQ(long_path(std::wstring(250, L'c')), std::wstring(250, L'c')) << "a relative path stays as it is";

    // A realm file 300 characters deep: written, replaced, stamped and removed.
    TempFolder folder;
    auto target = folder.path();
    for (int i = 0; i < 6; ++i) target /= std::string(48, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryW(long_path(folder.path()).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    auto parent = folder.path();
    for (int i = 0; i < 6; ++i) {
        parent /= std::string(48, static_cast<char>('a' + i));
        CreateDirectoryW(long_path(parent).c_str(), nullptr);
    }
    target /= "Patch_D2.mpq";
    ASSERT_GT(target.wstring().size(), 300u);
    ASSERT_TRUE(write_replacing(target, "first", testing::disk()));
    ASSERT_TRUE(write_replacing(target, "second", testing::disk()));
    const auto stamp = disk_file_system().stat(target);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 6u);
    EXPECT_TRUE(disk_file_system().remove(target));
}

// The programs carry the icon at the sizes Windows asks for (the tray's small one among them), their version and
// the application manifest.
TEST(LauncherResources, BothProgramsCarryIconVersionAndManifest) {
    for (const char* program : {LARKSPIRE_WINDOW_EXE, LARKSPIRE_CLI_EXE}) {
        const std::wstring path = std::filesystem::path(program).wstring();
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << program;
        HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
        ASSERT_NE(group, nullptr) << program;
        // GRPICONDIR: reserved, type, count, then 14-byte entries starting with width and height (0 means 256) and
        // ending with the icon's own resource id. Each image is read as a resource, not loaded as an icon: that
        // would bring in user32, whose first use in a fresh Wine prefix once held this process at its exit for a
        // minute, beside the other Windows tests.
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
        const unsigned count = bytes[4] | bytes[5] << 8;
        std::vector<int> sides;
        for (unsigned e = 0; e < count; ++e) {
            const unsigned char* entry = bytes + 6 + 14 * e;
            const int side = entry[0] == 0 ? 256 : entry[0];
            sides.push_back(side);
            const unsigned id = entry[12] | entry[13] << 8;
            HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
            ASSERT_NE(image, nullptr) << program << " " << side;
            const auto* pixels = static_cast<const unsigned char*>(LockResource(LoadResource(module, image)));
            const DWORD size = SizeofResource(module, image);
            ASSERT_GT(size, 40u) << program << " " << side;
            // A PNG (the 256 one, as a rule) or a BITMAPINFOHEADER of that width and twice the height.
            if (std::string_view(reinterpret_cast<const char*>(pixels) + 1, 3) == "PNG") continue;
            const auto word = [&](int at) {
                return static_cast<std::int32_t>(pixels[at] | pixels[at + 1] << 8 | pixels[at + 2] << 16 |
                                                 static_cast<std::uint32_t>(pixels[at + 3]) << 24);
            };
            EXPECT_EQ(word(4), side) << program;
            EXPECT_EQ(word(8), 2 * side) << program;
        }
        EXPECT_EQ(sides, (std::vector<int>{16, 32, 48, 256})) << program;
        HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_NE(manifest, nullptr) << program;
        const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                               SizeofResource(module, manifest));
        for (const char* part : {"asInvoker", "PerMonitorV2", "longPathAware", "Microsoft.Windows.Common-Controls",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"})
            EXPECT_NE(text.find(part), std::string::npos) << program << " " << part;
        FreeLibrary(module);

        DWORD ignored = 0;
        std::string version(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
        ASSERT_FALSE(version.empty()) << program;
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT size = 0;
        ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
        EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 6u) << program;
    }
}

// A poll interval of years reaches Windows as its longest finite wait, never wrapped round to a short one.
TEST(WaitMilliseconds, CutsLongLimitsToTheLongestFiniteWait) {
    using std::chrono::milliseconds;
    EXPECT_EQ(wait_milliseconds(std::nullopt), INFINITE);
    EXPECT_EQ(wait_milliseconds(milliseconds(-5)), 0u);
    EXPECT_EQ(wait_milliseconds(milliseconds(50)), 50u);
    EXPECT_EQ(wait_milliseconds(std::chrono::seconds(MAX_POLL_SECONDS)), INFINITE - 1);
    EXPECT_EQ(wait_milliseconds(milliseconds(0x1'0000'0005LL)), INFINITE - 1);
}

}  // namespace
}  // namespace larkspire::platform
