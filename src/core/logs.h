// The rules of the log package: which files are logs, how they are named inside it, the report on the
// computer and the realm, and how the player's words travel in the upload's headers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace larkspire {

// Names compare in any ASCII case.
bool is_daily_log(std::string_view name);    // "D2", six digits, ".txt"
bool is_loader_log(std::string_view name);   // d2loader.log, BnetLog.txt
bool is_other_log(std::string_view name);    // "*.log" but d2loader.log
bool is_crash_folder(std::string_view name); // Windows Error Reporting's folders for the game
bool is_crash_dump(std::string_view name);   // Windows' own dumps of the game
bool is_report_dump(std::string_view name);  // dumps inside a report folder

// At most 150 characters, with anything a file name in an archive should not hold made "_".
std::string safe_entry_part(std::string_view name);

// The name, or "{name}~2", "~3" ... when it (in any ASCII case) is taken; the one given is taken.
std::string unique_entry_name(std::string_view name, std::set<std::string>& taken);

// Letters, digits and "-_.~" as they are, every other byte as %XX; the first 2000 bytes of the text only.
std::string encode_header_value(std::string_view text);

struct ReportFacts {
    std::string version;
    std::string system;          // the Windows edition, or the system's name and release
    std::string realm;           // "{realm} at {address}", or empty
    std::string file_set;        // the manifest's revision, or empty
    std::string game_folder;
    std::string starts;          // program and arguments
    std::string base_check;      // "passed", the problems, or "no game folder yet"
    std::string opengl;
    std::string compatibility;   // joined by "; ", or "none"
    std::uint64_t other_files = 0;
};

// The text of launcher.txt, every line ending in CR LF.
std::string report_header(const ReportFacts& facts);


}  // namespace larkspire
