// Only a plain file is read through the disk: what else may stand at a path in a game folder (a pipe, a device,
// a folder) is refused at once, never waited on or read without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/disk_file_system.h"
#include "platform/errors.h"
#include "support/temp_folder.h"

namespace larkspire::platform {
namespace {

TEST(PlainFiles, APipeADeviceOrAFolderIsRefusedAtOnce) {
    testing::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(folder / "folder");
    testing::write_file(folder / "file", "bytes");
    auto& fs = disk_file_system();
    const struct {
        std::filesystem::path path;
        int code;
    } cases[] = {{folder / "pipe", ERROR_NOT_A_FILE}, {"/dev/zero", ERROR_NOT_A_FILE}, {"/dev/null", ERROR_NOT_A_FILE},
                 {folder / "folder", system_error_from(EISDIR).code}};
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto read = fs.read(c.path);
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().code, c.code) << c.path << ": " << read.error().text;
        EXPECT_FALSE(fs.read_part(c.path, 0, 16)) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.path;
    }
    EXPECT_EQ(fs.read(folder / "file").value_or(""), "bytes");
}

}  // namespace
}  // namespace larkspire::platform
