// Blanking what would identify the player out of a log before it leaves the computer: the computer's name,
// the user's name, the user part of profile paths, and private IPv4 addresses. Works on bytes, whatever the
// log's encoding, and changes nothing but the pieces it replaces.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

struct RedactionNames {
    std::vector<std::string> computer;  // each becomes "[computer]"
    std::vector<std::string> user;      // each becomes "[user]"
    bool operator==(const RedactionNames&) const = default;
};

std::string redact(std::string_view text, const RedactionNames& names);

// The names to blank from the values found (environment, system): empty ones dropped, and before a value that
// is not pure ASCII, its form in the system's ANSI code page when `ansi` gives one.
RedactionNames redaction_names_from(const std::vector<std::string>& computer, const std::vector<std::string>& user,
                                    const std::function<std::optional<std::string>(std::string_view)>& ansi);

}  // namespace larkspire
