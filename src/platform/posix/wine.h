// Wine, as the Linux side uses it to run the Windows game and reach the registry the game reads.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace larkspire::platform::posix {

// Where a program on PATH is, as posix_spawnp would find it.
std::optional<std::filesystem::path> find_on_path(const char* name);
inline bool program_on_path(const char* name) { return find_on_path(name).has_value(); }

// Whether the Wine on PATH can run 32-bit programs: its loader is a 32-bit one, or has one beside it, or it is a
// 64-bit Wine with the 32-bit Windows side (WoW64). Debian's `wine` is a script naming its loaders. Nothing when
// that cannot be told (no Wine, or one laid out in a way not known here).
std::optional<bool> wine_runs_32_bit();

// What is wrong with the prefix WINEPREFIX names, as Wine would refuse it: "PATH is a file, not a folder" and the
// like; nothing when it is unset or usable.
std::optional<std::string> wine_prefix_problem();

// Whether the file is a Windows program: its name ends in .exe (in any case) and it begins with "MZ".
bool is_windows_program(const std::filesystem::path& program);

// Whether the Windows program is a 32-bit one (its PE header names the i386 machine), which needs Wine's 32-bit part.
bool is_32_bit_windows_program(const std::filesystem::path& program);

// An absolute path as Wine's programs see it, through the Z: drive a prefix maps onto "/".
std::string wine_path(const std::filesystem::path& path);

// Starts a program found on PATH with the environment given (null-ended), its input and output on /dev/null; its
// process id, or nothing when it could not start.
std::optional<int> spawn_quietly(const char* program, std::vector<std::string> words, char* const* environment);

// Waits for a child until the deadline (nothing: as long as it takes); its wait status once it has ended.
std::optional<int> wait_for_exit(int pid, std::optional<std::chrono::steady_clock::time_point> deadline);

// Runs `wine` with the arguments in the prefix Wine picks (WINEPREFIX, or else ~/.wine), its output dropped, and
// waits up to the limit (a new prefix is made on first use, which takes a while). Its exit status, or nothing
// when it could not start or did not end in time.
std::optional<int> run_wine(const std::vector<std::string>& arguments, std::chrono::seconds limit);

}  // namespace larkspire::platform::posix
