// The texts of the record files: the file-set fingerprint's input, RealmFiles.txt and written.txt.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/manifest.h"

namespace larkspire {

// "file set 1\n", then "{path}\t{sha256}\n" for each file the player does not own, in manifest order.
std::string file_set_text(const std::vector<ManifestFile>& files);

// The two CRLF lines of RealmFiles.txt.
std::string realm_files_text(std::string_view fingerprint);

using WrittenSet = std::set<std::string>;  // path keys, in byte order

std::string written_set_text(const WrittenSet& written);
WrittenSet parse_written_set(std::string_view text);

// The line of written.txt that names the game folder its keys belong to, so that the records never outlive their
// folder. No path key holds a colon, so a reader that takes every line for a key never matches this one.
std::string written_folder_line(std::string_view game_folder);

// The keys a written.txt text holds for one game folder: its keys when it names that folder or names none (a file
// written before folders were named), none when it names another. The folder line is not among them.
WrittenSet written_keys_for(const WrittenSet& lines, std::string_view game_folder);
bool names_a_folder(const WrittenSet& lines);

inline constexpr std::string_view REALM_FILES = "RealmFiles.txt";
inline constexpr std::string_view WRITTEN_FILE = "written.txt";

}  // namespace larkspire
