// How the launcher names things: realms on screen and on disk, sizes, counts, and paths inside the game folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspire {

// The realm's name as shown; a test realm whose name does not already say so gets " PTR".
std::string display_name(std::string_view name, bool test);

// A display name made fit for a Windows folder name ("Diablo II realm" when nothing usable is left).
std::string folder_name(std::string_view display);

// "1 KB" ... "1024 MB" ... "1.5 GB", rounding small sizes up so a non-empty file never shows as nothing.
std::string format_size(std::uint64_t bytes);

// "1 file" or "{} files".
std::string file_count(std::uint64_t count);

// The comparison key of a relative path: "\" made "/", ASCII letters lowered (Windows ignores case).
std::string path_key(std::string_view path);

// True only for a relative path the launcher may write below the game folder.
bool is_safe_relative_path(std::string_view path);

// True for the launcher's own records in the game folder (RealmFiles.txt at the top, anything under realm-backup/)
// and the player's own settings files and their backups (anything under settings/), letter case ignored: a realm's
// list that names them was made from a folder a launcher managed, and such entries are skipped, so the player's
// settings are never replaced with the admin's.
bool is_launcher_record_path(std::string_view path);
// True for the player's own settings files, under settings/.
bool is_players_settings_path(std::string_view path);

// Texts are UTF-8; these keep that true for paths on Windows too, where a narrow path is the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);
// With "/" between the parts whatever the platform: the form the manifest uses.
std::string generic_utf8_of(const std::filesystem::path& path);

// Whether a path's name is Unicode text (UTF-8 here, UTF-16 without lone surrogates on Windows): only such a
// folder can be written down in the launcher's records.
bool has_unicode_name(const std::filesystem::path& path);

// The folder without trailing separators, but for a root's own ("C:\", "/"): "D:\d2\\" is "D:\d2".
std::filesystem::path trimmed_folder(const std::filesystem::path& folder);

}  // namespace larkspire
