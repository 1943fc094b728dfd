#include "core/record_texts.h"

#include <algorithm>

#include "core/names.h"
#include "core/text.h"

namespace larkspire {

std::string file_set_text(const std::vector<ManifestFile>& files) {
    std::string text = "file set 1\n";
    for (const auto& file : files) {
        if (file.owned) continue;
        text += file.path;
        text += '\t';
        text += file.sha256;
        text += '\n';
    }
    return text;
}

std::string realm_files_text(std::string_view fingerprint) {
    return std::string(fingerprint) +
           "\r\nThe Larkspire wrote this after it checked every file the realm sends. The realm reads it when you "
           "log in.\r\n";
}

std::string written_set_text(const WrittenSet& written) {
    std::string text;
    for (const auto& key : written) {
        if (!text.empty()) text += "\r\n";
        text += key;
    }
    return text;
}

WrittenSet parse_written_set(std::string_view text) {
    WrittenSet written;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(text.substr(start, end - start));
        if (!line.empty()) written.emplace(line);
        start = end + 1;
    }
    return written;
}

namespace {
constexpr std::string_view FOLDER_LINE = "game folder: ";
}

std::string written_folder_line(std::string_view game_folder) {
    std::string key = path_key(game_folder);
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    for (char& c : key)
        if (c == '\r' || c == '\n') c = '?';  // one line, whatever the folder's name
    return std::string(trim(std::string(FOLDER_LINE) + key));
}

bool names_a_folder(const WrittenSet& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with(FOLDER_LINE); });
}

WrittenSet written_keys_for(const WrittenSet& lines, std::string_view game_folder) {
    if (names_a_folder(lines) && !lines.contains(written_folder_line(game_folder))) return {};
    WrittenSet keys;
    for (const auto& line : lines)
        if (!line.starts_with(FOLDER_LINE)) keys.insert(line);
    return keys;
}

}  // namespace larkspire
