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

inline constexpr std::string_view REALM_FILES = "RealmFiles.txt";
inline constexpr std::string_view WRITTEN_FILE = "written.txt";

}  // namespace larkspire
