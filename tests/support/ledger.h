// What a game folder's ledger says, read as the launcher reads it (a step left pending stays pending here).
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "core/ledger.h"
#include "core/names.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

inline Ledger ledger_of(const std::filesystem::path& game) {
    std::error_code ec;
    const auto file = game / path_from_utf8(LEDGER_FILE);
    return std::filesystem::exists(file, ec) ? Ledger::parse(read_file(file)) : Ledger{};
}

// The paths whose files some realm put there.
inline std::set<std::string> realm_keys(const std::filesystem::path& game) {
    std::set<std::string> keys;
    const Ledger ledger = ledger_of(game);
    for (const auto& [key, entry] : ledger.entries())
        if (!entry.wrote.empty()) keys.insert(key);
    return keys;
}

}  // namespace larkspire::testing
