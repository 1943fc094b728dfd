// Building a realm's manifest from a folder of game files, and the folder the site serves them from.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/signing.h"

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
    std::optional<SecretKey> sign_with;  // sign the list (then a site is required)
    std::int64_t valid_for = 30 * 86400;  // a signed list's life, in seconds
};

struct Published {
    std::size_t listed = 0;
    std::vector<std::string> left_out;  // the launcher's own records found in the folder, not listed
    std::optional<std::uint64_t> serial;  // a signed list's
    std::int64_t expires = 0;
};

// Writes OUT/manifest.json (format 2, every file of FOLDER in group "realm") and OUT/files/HASH for each file,
// a copy of its own (a reflink where the file system has them), so editing the folder later never changes what
// was served under an old hash. A signed list also gets its serial, expiry and OUT/signatures/HASH.minisig. Gives what was listed and left out, or the sentence that says why not.
std::expected<Published, std::string> publish_folder(const std::filesystem::path& folder,
                                                       const std::filesystem::path& out,
                                                       const ManifestOptions& options);

// "*" any run of characters, "?" any one; both sides compared as path keys.
bool matches_pattern(std::string_view pattern, std::string_view path);

}  // namespace larkspire::realm
