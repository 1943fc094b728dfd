// Whether a folder holds a clean Diablo II 1.10f with Lord of Destruction: a read-only look at the top of the
// folder that gives each finding as a sentence the player can act on, and what the folder has beyond 1.10f.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

enum class DiscHint : std::uint8_t { ReinstallGame = 0, PlayDisc = 1, ReinstallExpansion = 2, ExpansionDisc = 3 };

struct BaseProblem {
    enum class Kind : std::uint8_t { NoGameExe, Unreadable, OtherBuild, Missing, Empty };
    Kind kind = Kind::NoGameExe;
    std::string name;           // as the tables write it
    std::uint32_t found = 0;    // OtherBuild
    std::uint32_t expected = 0; // Unreadable, OtherBuild
    DiscHint hint = DiscHint::ReinstallGame;  // Missing

    bool operator==(const BaseProblem&) const = default;
};

struct BaseCheck {
    std::vector<BaseProblem> problems;
    bool complete = false;

    bool operator==(const BaseCheck&) const = default;
};

namespace base {

// The look at the folder's top level; every trouble (even a folder that cannot be listed) is a problem.
BaseCheck check(const std::filesystem::path& folder);

// One sentence per problem, in order.
std::vector<std::string> problem_lines(const std::vector<BaseProblem>& problems);

// "13 October 2003" for a PE build stamp.
std::string build_date(std::uint32_t stamp);

// The TimeDateStamp of a PE/COFF header at the start of a file, or nothing when the bytes are not one.
std::optional<std::uint32_t> read_build_stamp(std::span<const unsigned char> head);

}  // namespace base

// The path of the entry called `name` in the folder, letters compared without regard to ASCII case.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, std::string_view name);
// The entry as found, else where a file of that name would be created.
std::filesystem::path located_in_folder(const std::filesystem::path& folder, std::string_view name);

// A file somewhere below a folder: its path with "/" between the parts, and its size.
struct ListedFile {
    std::string path;
    std::uint64_t size = 0;

    bool operator==(const ListedFile&) const = default;
};

// Every file below the folder, sorted by path (bytes) then size; links to folders are not entered. The
// system's text when the folder cannot be walked.
std::expected<std::vector<ListedFile>, std::string> list_files_below(const std::filesystem::path& folder);

// What the folder has that a clean 1.10f does not, as the player would recognise it ("Data\", "PlugY.ini"),
// at most 12.
std::vector<std::string> base_extras(const std::vector<ListedFile>& listing);

}  // namespace larkspire
