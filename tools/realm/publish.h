// Building a realm's manifest from a folder of game files, and the folder the site serves them from.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace larkspire::realm {

struct ManifestOptions {
    std::string realm = "Realm";
    std::string address;                 // the game server's address; required
    std::string site;
    std::string revision;
    std::string exe = "Game.exe";
    std::string args;
    std::vector<std::string> owned;      // patterns ("*" and "?") matched against paths, ignoring case
    nlohmann::json extra = nlohmann::json::object();  // home, news, announcements, realms, removed ...
};

struct Published {
    std::size_t listed = 0;
    std::vector<std::string> left_out;  // the launcher's own records found in the folder, not listed
};

// Writes OUT/manifest.json (format 2, every file of FOLDER in group "realm") and OUT/files/HASH for each file,
// hard-linked where the file system allows. Gives what was listed and left out, or the sentence that says why not.
std::expected<Published, std::string> publish_folder(const std::filesystem::path& folder,
                                                       const std::filesystem::path& out,
                                                       const ManifestOptions& options);

// "*" any run of characters, "?" any one; both sides compared as path keys.
bool matches_pattern(std::string_view pattern, std::string_view path);

}  // namespace larkspire::realm
