#include "core/base.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

namespace fs = std::filesystem;

struct StampedFile {
    const char* name;
    std::uint32_t stamp;
};
constexpr std::array<StampedFile, 2> stamped_files{{{"Fog.dll", 0x3F8A5C4F}, {"D2gfx.dll", 0x3F7CB7A2}}};

struct Archive {
    const char* name;
    DiscHint hint;
};
constexpr std::array<Archive, 10> archives{{
    {"d2data.mpq", DiscHint::ReinstallGame},
    {"d2exp.mpq", DiscHint::ReinstallExpansion},
    {"d2char.mpq", DiscHint::ReinstallGame},
    {"d2sfx.mpq", DiscHint::ReinstallGame},
    {"d2speech.mpq", DiscHint::ReinstallGame},
    {"d2music.mpq", DiscHint::PlayDisc},
    {"d2video.mpq", DiscHint::PlayDisc},
    {"d2xmusic.mpq", DiscHint::ExpansionDisc},
    {"d2xtalk.mpq", DiscHint::ExpansionDisc},
    {"d2xvideo.mpq", DiscHint::ExpansionDisc},
}};

constexpr std::array<std::string_view, 4> extra_folders{"plugin", "data", "plugy", "hd"};
constexpr std::array<std::string_view, 14> extra_files{
    "d2mod.dll", "d2mod.ini", "plugy.dll", "plugy.ini", "glide3x.dll", "ddraw.dll", "d2gl.ini",
    "d2gl.mpq", "d2fps.dll", "sgd2freeres.dll", "d2hackmap.dll", "realmdata.mpq", "d2dx.dll", "opengl32.dll"};

constexpr std::size_t max_extras = 12;

const FolderTop::File* find_entry(const std::vector<FolderTop::File>& entries, std::string_view name) {
    for (const auto& entry : entries)
        if (iequals_ascii(entry.name, name)) return &entry;
    return nullptr;
}

std::uint32_t little_endian_32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

constexpr std::array<const char*, 12> month_names{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

std::string hint_sentence(DiscHint hint, std::string_view name) {
    switch (hint) {
        case DiscHint::ReinstallGame:
            return "Installing Diablo II puts it in the game folder; installing the game again brings it back.";
        case DiscHint::PlayDisc:
            return fmt::format(
                "It is on the Diablo II Play disc (or in the game's download); copy {} from there into the game "
                "folder.",
                name);
        case DiscHint::ReinstallExpansion:
            return "Installing Lord of Destruction puts it in the game folder; installing the expansion again brings it "
                   "back.";
        case DiscHint::ExpansionDisc:
            return fmt::format(
                "It is on the Lord of Destruction disc (or in the expansion's download); copy {} from there into "
                "the game folder.",
                name);
    }
    return {};
}

}  // namespace

namespace base {

std::optional<std::uint32_t> read_build_stamp(std::span<const unsigned char> head) {
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return std::nullopt;
    const std::uint64_t header = little_endian_32(head, 60);
    if (header + 12 > head.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(header);
    if (head[at] != 'P' || head[at + 1] != 'E' || head[at + 2] != 0 || head[at + 3] != 0) return std::nullopt;
    return little_endian_32(head, at + 8);
}

std::vector<std::string_view> stamped_names() {
    std::vector<std::string_view> names;
    for (const auto& row : stamped_files) names.emplace_back(row.name);
    return names;
}

BaseCheck check(const FolderTop& top) {
    const std::vector<FolderTop::File>& entries = top.files;
    BaseCheck result;
    if (!find_entry(entries, "Game.exe")) result.problems.push_back({BaseProblem::Kind::NoGameExe, "Game.exe"});

    for (const auto& row : stamped_files) {
        const FolderTop::File* entry = find_entry(entries, row.name);
        const std::vector<unsigned char>* head = nullptr;
        if (entry)
            for (const auto& [name, bytes] : top.heads)
                if (name == entry->name) head = &bytes;
        const auto stamp = head ? read_build_stamp(*head) : std::nullopt;
        if (!stamp) result.problems.push_back({BaseProblem::Kind::Unreadable, row.name, 0, row.stamp});
        else if (*stamp != row.stamp)
            result.problems.push_back({BaseProblem::Kind::OtherBuild, row.name, *stamp, row.stamp});
    }

    for (const auto& row : archives) {
        const FolderTop::File* entry = find_entry(entries, row.name);
        if (!entry) result.problems.push_back({BaseProblem::Kind::Missing, row.name, 0, 0, row.hint});
        else if (entry->size == 0) result.problems.push_back({BaseProblem::Kind::Empty, row.name});
    }
    result.complete = result.problems.empty();
    return result;
}

std::vector<std::string> problem_lines(const std::vector<BaseProblem>& problems) {
    std::vector<std::string> lines;
    lines.reserve(problems.size());
    for (const auto& problem : problems) {
        switch (problem.kind) {
            case BaseProblem::Kind::NoGameExe:
                lines.push_back("Game.exe is not in this folder. Pick the folder Diablo II is installed in.");
                break;
            case BaseProblem::Kind::Unreadable:
                lines.push_back(
                    fmt::format("{} is missing or cannot be read. A 1.10f install has it (built {}); from 1.14 on "
                                "the game has no {}, so this may be a later version.",
                                problem.name, build_date(problem.expected), problem.name));
                break;
            case BaseProblem::Kind::OtherBuild:
                lines.push_back(
                    fmt::format("{} is from another version of the game: it was built {}, and 1.10f's was built "
                                "{}. Pick a folder with a clean 1.10f install.",
                                problem.name, build_date(problem.found), build_date(problem.expected)));
                break;
            case BaseProblem::Kind::Missing:
                lines.push_back(
                    fmt::format("{} is missing. {}", problem.name, hint_sentence(problem.hint, problem.name)));
                break;
            case BaseProblem::Kind::Empty:
                lines.push_back(
                    fmt::format("{} is empty, so the game cannot read it. Copy it again from where it came from "
                                "(the game's discs or its installer).",
                                problem.name));
                break;
        }
    }
    return lines;
}

std::string build_date(std::uint32_t stamp) {
    // Days since 1970-01-01 to a proleptic Gregorian date, counting in 400-year eras from 0000-03-01.
    const std::int64_t z = static_cast<std::int64_t>(stamp / 86400) + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return std::to_string(day) + " " + month_names[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year);
}

}  // namespace base

std::vector<std::string> base_extras(const std::vector<ListedFile>& listing) {
    std::vector<std::string> extras;
    for (const std::string_view folder : extra_folders) {
        for (const auto& file : listing) {
            const std::size_t slash = file.path.find('/');
            if (slash == std::string::npos || !iequals_ascii(std::string_view(file.path).substr(0, slash), folder))
                continue;
            extras.push_back(file.path.substr(0, slash) + "\\");
            break;
        }
    }
    for (const auto& file : listing) {
        if (file.path.find('/') != std::string::npos) continue;
        const std::string lower = ascii_lower(file.path);
        if (std::find(extra_files.begin(), extra_files.end(), lower) != extra_files.end()) extras.push_back(file.path);
    }
    if (extras.size() > max_extras) extras.resize(max_extras);
    return extras;
}

}  // namespace larkspire
