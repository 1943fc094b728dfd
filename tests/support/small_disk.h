// A small disk for the tests of a drive that fills: a tmpfs of a given size mounted over a folder, where this
// machine lets the test mount one (as root); unmounted when it goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/run_command.h"

namespace larkspire::testing {

class SmallDisk {
public:
    // Mounted over `folder` (made first), `size` as mount takes it ("2m"); none when it cannot be.
    static std::unique_ptr<SmallDisk> mount(const std::filesystem::path& folder, const std::string& size) {
        std::filesystem::create_directories(folder);
        if (run_command("mount -t tmpfs -o size=" + size + " tmpfs " + shell_quote(folder.string()) + " 2>/dev/null")
                .exit_code != 0)
            return nullptr;
        return std::unique_ptr<SmallDisk>(new SmallDisk(folder));
    }
    ~SmallDisk() { run_command("umount " + shell_quote(folder_.string())); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool grow_to(const std::string& size) const {
        return run_command("mount -o remount,size=" + size + " " + shell_quote(folder_.string())).exit_code == 0;
    }

private:
    explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

}  // namespace larkspire::testing
