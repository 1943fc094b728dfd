// The file operations of the launcher's own files and of the game folder, over the platform's file seam.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <stop_token>
#include <string_view>

#include "core/failure.h"
#include "core/cache.h"
#include "platform/file_system.h"

namespace larkspire {

using platform::write_replacing;

// Moves a verified .part file over its target: read-only mark cleared, Zone.Identifier removed afterwards.
// On failure the .part file is deleted and the system's error given.
std::expected<void, platform::SystemError> place_file(const std::filesystem::path& part,
                                                      const std::filesystem::path& target,
                                                      platform::FileSystem& fs);

// The player's sentence for a failed place_file; the file is named as shown.
std::string place_failure_text(const platform::SystemError& error, std::string_view shown);

// place_file with its sentence.
std::expected<void, std::string> put_in_place(const std::filesystem::path& part, const std::filesystem::path& target,
                                              std::string_view shown,
                                              platform::FileSystem& fs);

// Copies a file the way every copy here is made: into the target's name with ".part" appended, in 1 MiB chunks
// (`chunk` told each one's size), flushed to disk, then put in place as place_file does. A failed copy leaves
// no .part behind.
std::expected<void, platform::SystemError> copy_into_place(const std::filesystem::path& from,
                                                           const std::filesystem::path& to,
                                                           platform::FileSystem& fs,
                                                           const platform::CopyProgress& chunk = {});

// Copies the player's file into realm-backup under the same relative path, unless a copy is already there.
std::expected<void, platform::SystemError> keep_original(const std::filesystem::path& game_folder,
                                                         std::string_view relative, platform::FileSystem& fs,
                                                         std::stop_token stop = {});

bool is_in_use(const platform::SystemError& error);

// Why a step on a game file did not happen: the player's sentence, and whether the check must end then and there
// (the file is held open, as by the running game, or the game folder's ledger cannot be written).
struct StepFailure {
    std::string text;
    bool ends_run = false;
    FailureKind kind = FailureKind::Other;
    bool operator==(const StepFailure&) const = default;
};


// A short phrase for an error: in use, refused, or the system's own text.
std::string reason_phrase(const platform::SystemError& error);


}  // namespace larkspire
