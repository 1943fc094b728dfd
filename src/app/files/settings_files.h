// The player's settings files in the game folder: reading a layered file, saving the player's changes, and
// the update merges that keep what the player chose.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"
#include "core/layers.h"
#include "app/files/fsops.h"
#include "platform/file_system.h"

namespace larkspire {

struct LayeredFile {
    IniDocument realm;
    std::optional<std::string> player_text;  // none when the player's own file does not exist
    TextEncoding player_encoding = TextEncoding::Utf8;
    std::filesystem::path player_path;
    std::string name;  // the realm file's name without ".ini", for a new player's file
};

// The realm file and the player's own file of a relative path; the message when the realm file is unreadable.
std::expected<LayeredFile, std::string> load_layered_file(const std::filesystem::path& game_folder,
                                                          std::string_view relative,
                                                          platform::FileSystem& fs);

IniDocument effective_document(const LayeredFile& file);

// Why the player's file was not saved: the folder could not be made (a whole sentence), or the write failed
// (the system's text, for the caller to word).
struct PlayerSaveError {
    bool write_failed = false;
    std::string text;
};

// Rewrites the player's own file so that the effective settings match the wanted document.
std::expected<void, PlayerSaveError> save_player_changes(LayeredFile& file, const IniDocument& wanted,
                                                         platform::FileSystem& fs);

// Update steps for a realm file the player changed; each gives nothing or the sentence that stopped it, and
// whether the file was in use (which ends the check).
std::expected<void, StepFailure> add_new_settings(const std::filesystem::path& game_folder, std::string_view relative,
                                                  std::string_view realm_new,
                                                  platform::FileSystem& fs);
std::expected<void, StepFailure> carry_player_changes(const std::filesystem::path& game_folder,
                                                      std::string_view relative, std::string_view realm_new,
                                                      platform::FileSystem& fs);
std::expected<void, StepFailure> keep_hackmap_lines(const std::filesystem::path& game_folder,
                                                    std::string_view relative, std::string_view realm_new,
                                                    platform::FileSystem& fs);
std::expected<void, StepFailure> write_layered_update(const std::filesystem::path& game_folder,
                                                      std::string_view relative, std::string_view old_copy,
                                                      const std::optional<std::string>& player_bytes,
                                                      std::string_view realm_new,
                                                      platform::FileSystem& fs);

// The home page's line for the player's settings that need a look after the update wrote these paths.
std::string settings_needing_a_look(const std::filesystem::path& game_folder, const std::vector<std::string>& updated,
                                    platform::FileSystem& fs);

}  // namespace larkspire
