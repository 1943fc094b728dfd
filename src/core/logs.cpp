#include "core/logs.h"

#include <cstdio>

#include "core/text.h"

namespace larkspire {

namespace {

bool starts_with_folded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals_ascii(text.substr(0, prefix.size()), prefix);
}

bool ends_with_folded(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && iequals_ascii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

bool is_daily_log(std::string_view name) {
    if (name.size() != 12 || !starts_with_folded(name, "D2") || !ends_with_folded(name, ".txt")) return false;
    for (char c : name.substr(2, 6))
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_loader_log(std::string_view name) { return iequals_ascii(name, "d2loader.log") || iequals_ascii(name, "BnetLog.txt"); }

bool is_other_log(std::string_view name) { return ends_with_folded(name, ".log") && !iequals_ascii(name, "d2loader.log"); }

bool is_crash_folder(std::string_view name) {
    for (const std::string_view prefix :
         {"AppCrash_Game.exe_", "AppCrash_Diablo II.exe_", "AppHang_Game.exe_", "AppHang_Diablo II.exe_"})
        if (starts_with_folded(name, prefix)) return true;
    return false;
}

bool is_crash_dump(std::string_view name) {
    return (ends_with_folded(name, ".dmp") || ends_with_folded(name, ".mdmp")) &&
           (starts_with_folded(name, "Game.exe") || starts_with_folded(name, "Diablo II.exe"));
}

bool is_report_dump(std::string_view name) {
    return ends_with_folded(name, ".mdmp") || ends_with_folded(name, ".dmp") || ends_with_folded(name, ".hdmp");
}

std::string safe_entry_part(std::string_view name) {
    // Characters, not bytes: a UTF-8 sequence counts once and becomes one "_".
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < 150; ++characters) {
        const auto byte = static_cast<unsigned char>(name[i]);
        std::size_t length = 1;
        if (byte >= 0xC0) {
            while (i + length < name.size() && (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80 && length < 4)
                ++length;
        }
        const bool plain = byte >= 32 && byte <= 126 && std::string_view("\\:*?\"<>|").find(name[i]) == std::string_view::npos;
        out += plain ? name[i] : '_';
        i += length;
    }
    return out;
}

std::string unique_entry_name(std::string_view name, std::set<std::string>& taken) {
    if (taken.insert(ascii_lower(name)).second) return std::string(name);
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = std::string(name) + "~" + std::to_string(n);
        if (taken.insert(ascii_lower(candidate)).second) return candidate;
    }
}

std::string encode_header_value(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 2000)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        }
    }
    return out;
}

std::string report_header(const ReportFacts& f) {
    return "Launcher (second edition) " + f.version + "\r\n" + f.system + "\r\nRealm: " + f.realm + "\r\nFile set: " +
           f.file_set + "\r\nGame folder: " + f.game_folder + "\r\nStarts: " + f.starts + "\r\n1.10f check: " +
           f.base_check + "\r\nOpenGL: " + f.opengl + "\r\nCompatibility settings for the game: " + f.compatibility +
           "\r\nOther files in this upload: " + std::to_string(f.other_files) + "\r\n";
}

}  // namespace larkspire
