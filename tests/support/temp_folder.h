// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace larkspire::testing {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("larkspire-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes a file below the folder, making its parents.
    std::filesystem::path write(std::string_view relative, std::string_view content) const;

private:
    std::filesystem::path path_;
};

// Writes a file, making its parents.
inline std::filesystem::path write_file(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

inline std::filesystem::path TempFolder::write(std::string_view relative, std::string_view content) const {
    return write_file(path_ / relative, content);
}

// Sets a file's or a folder's modification time. The standard library cannot do it for folders on Windows (it
// opens them as files), so there it goes through the system.
inline void set_modified(const std::filesystem::path& path, std::filesystem::file_time_type time) {
#ifdef _WIN32
    const auto since_1601 = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(
        std::chrono::file_clock::to_sys(time).time_since_epoch()).count() + 116'444'736'000'000'000LL;
    FILETIME stamp{static_cast<DWORD>(since_1601 & 0xFFFFFFFF), static_cast<DWORD>(since_1601 >> 32)};
    HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::filesystem::filesystem_error("cannot set file time", path,
                                                                             std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    SetFileTime(handle, nullptr, nullptr, &stamp);
    CloseHandle(handle);
#else
    std::filesystem::last_write_time(path, time);
#endif
}

inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace larkspire::testing
