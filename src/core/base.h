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
#include <utility>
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

// A folder's top level as the check reads it: its files (not folders) with their sizes, and the first bytes
// (up to HEAD_SIZE) of those named in stamped_names() that could be read. A folder that cannot be listed has none.
struct FolderTop {
    struct File {
        std::string name;
        std::uint64_t size = 0;
    };
    std::vector<File> files;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> heads;  // by the name as listed
};

namespace base {

inline constexpr std::size_t HEAD_SIZE = 4096;
// The files whose build stamp the check reads from their first bytes.
std::vector<std::string_view> stamped_names();

// The look at the folder's top level; every trouble (even a folder that cannot be listed) is a problem.
BaseCheck check(const FolderTop& top);

// One sentence per problem, in order.
std::vector<std::string> problem_lines(const std::vector<BaseProblem>& problems);

// "13 October 2003" for a PE build stamp.
std::string build_date(std::uint32_t stamp);

// The TimeDateStamp of a PE/COFF header at the start of a file, or nothing when the bytes are not one.
std::optional<std::uint32_t> read_build_stamp(std::span<const unsigned char> head);

}  // namespace base


// A file somewhere below a folder: its path with "/" between the parts, and its size.
struct ListedFile {
    std::string path;
    std::uint64_t size = 0;

    bool operator==(const ListedFile&) const = default;
};

// What the folder has that a clean 1.10f does not, as the player would recognise it ("Data\", "PlugY.ini"),
// at most 12.
std::vector<std::string> base_extras(const std::vector<ListedFile>& listing);

}  // namespace larkspire
