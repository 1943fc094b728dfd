// The file check and update: make a game folder hold what the realm sends, quickly when nothing changed,
// safely when something did, keeping what the player made.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/files/folder_ledger.h"
#include "app/files/fsops.h"
#include "app/files/launcher_files.h"
#include "app/jobs/job_context.h"
#include "core/cache.h"
#include "core/manifest.h"
#include "core/record_texts.h"
#include "net/chunk_download.h"
#include "platform/file_system.h"

namespace larkspire {

// What a check reads files and changes the folder through; tests count the reads and make steps fail.
// The hash cache and the stamps of the files it knows below a game folder, read on a task of their own while the
// realm's file list comes: a warm check then finds most of its stamps read. A stamp read a few milliseconds
// early is as good as one read then, since the job already holds the folder's lock.
struct LookAhead {
    bool read = false;  // false: it stopped or failed before it was done, and is not used
    HashCache cache;
    std::unordered_map<std::string, std::optional<FileStamp>> stamps;  // by cache key
};
// Started on the context's runner, through the job's file system; none when the context has no runner. It ends
// when the job is stopped as when the runner is.
std::shared_ptr<std::future<LookAhead>> look_ahead(JobContext& context, const std::filesystem::path& game_folder);

struct CheckSeams {
    FileHasher hash;                                    // empty: SHA-256 of the file on disk
    std::shared_ptr<std::future<LookAhead>> ahead;      // none: the cache is read and each file looked at here
    // Every listed file hashed whatever its stamp says; the cache's entries below the folder are then only those.
    bool every_file = false;
    // What the check would do, as lines of action, file and bytes with the total under them; nothing is changed in
    // the game folder (its ledger is only read) nor in the hash cache.
    bool plan_only = false;
    // The player asked for this update: it goes ahead whatever their threshold (the state's ask_above) says.
    bool approved = false;
};

// What a check says of an update above the player's threshold, which waits for their click.
std::string waiting_update_text(std::uint64_t bytes);

// Why an update does not start: the drive lacks room for what it brings down and keeps.
std::string no_room_text(std::uint64_t needed, std::uint64_t free);

// The closing text (possibly empty), or the failure: its sentence and kind.
std::expected<std::string, Failure> check_and_update(JobContext& context, const Manifest& manifest,
                                                         const std::filesystem::path& game_folder,
                                                         const CheckSeams& seams = {});

// "Kept yours" notes for owned files whose beside-copy is still there; a copy the player's file caught up with
// is deleted instead.
std::vector<std::string> kept_notes(const std::filesystem::path& game_folder, const Manifest& manifest,
                                    const std::map<std::string, std::string>& current_hashes, platform::FileSystem& fs);

inline constexpr std::string_view BESIDE_SUFFIX = ".realm-new";

// How a changed large file of the realm's would come by its chunks: the realm's list (from the manifest, or its
// index fetched by hash), the chunks the older copy there holds, and so what would come over the network.
struct ChunkPlan {
    ChunkList list;
    std::string kept_text;         // the list as the launcher keeps it for the file's next update
    HeldChunks held;
    std::uint64_t comes_down = 0;  // the index that came, and the chunks not held
};
// A chunk list as the launcher keeps it for a file it placed: the hash of that file and of the list's own bytes on
// a line, then the list; reading gives the list only when the text is whole and is for a file of that hash.
std::string kept_chunk_list_text(std::string_view file_sha256, std::string_view list);
std::optional<std::string> read_kept_chunk_list(std::string_view text, std::string_view file_sha256);

// None when the file comes whole: it has no list, the copy there is not one the realm put there (a file of the
// player's is never read for chunks), the site does not answer ranges, or its index could not be had.
// `there`: the hash of the copy there, when a look just read it; the list kept for it then spares reading it again.
std::optional<ChunkPlan> plan_by_chunks(JobContext& context, const FolderLedger& ledger, const ManifestFile& file,
                                        const std::filesystem::path& target,
                                        const std::optional<std::string>& there = std::nullopt);

// Brings one listed file in as every realm file comes: its folders made, the player's original kept once in
// realm-backup (unless a realm put the file there), each step written in the folder's ledger before it happens,
// downloaded into .part and verified, then put in place. Progress shows "Downloading the realm's files" with the
// detail given. `located`: where a look over the folder found the file (in its letter case there), when one did;
// `weighed`: how it comes by chunks (none: whole), when that was worked out before; else it is worked out here.
// Gives the bytes that came over the network.
std::expected<std::uint64_t, StepFailure> bring_realm_file(JobContext& context, FolderLedger& ledger,
                                                           const ManifestFile& file, const std::string& detail,
                                                           const std::optional<std::filesystem::path>& located = std::nullopt,
                                                           std::optional<ChunkPlan>* weighed = nullptr);

}  // namespace larkspire
