// The ledger of one game folder on disk (realm-backup/larkspire-ledger.txt), while a job that holds the folder's
// lock changes the folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/ledger.h"
#include "platform/file_system.h"

namespace larkspire {

class FolderLedger {
public:
    // Reads the folder's ledger (none there: an empty one). With the folder's lock held, it also settles every step
    // a kill left pending by looking at the folder (a step whose result is there is recorded as done, any other is
    // dropped, to be tried again) and writes a long journal again whole. Without the lock, another job may be in
    // the middle of a step: then the ledger is only read, and added to.
    enum class Access { Locked, Unlocked };
    // Written by a newer launcher, or where it would be written through a link or into something that is not a
    // folder, it is read (or not) and never written: held_back says why, in words for the player. A stop while the
    // pending steps are settled leaves them pending, and nothing is written.
    static FolderLedger open(const std::filesystem::path& game_folder, platform::FileSystem& fs,
                             const FileHasher& hash, Access access = Access::Locked, std::stop_token stop = {});

    const Ledger& records() const { return ledger_; }
    const LedgerEntry* find(const std::string& key) const { return ledger_.find(key); }
    // A realm put the file at this path there (this one or another), so it is not one of the player's own.
    bool is_realms(const std::string& key) const;
    // What the launcher last left at the path; empty when nothing, or the content is the player's.
    std::string left(const std::string& key) const;
    // The realm's hash the file was last brought up to by this realm; empty when none.
    std::string seen(const std::string& realm, const std::string& key) const;

    // Writes a step down, flushed to the disk, before it happens. When this fails the step must not happen.
    std::expected<void, platform::SystemError> begin(const std::string& key, LedgerStep step,
                                                     const std::string& realm = {}, const std::string& hash = {});
    // What a step did, and its end. When this cannot be written the step stays pending on disk, the next open
    // settles it from what the folder holds, and no later step is written down (so none is taken) until then.
    void finish(const std::string& key, std::vector<LedgerChange> changes);
    // Changes that are not a step in the folder (a file adopted, a record of a file that is gone).
    std::expected<void, platform::SystemError> note(const std::vector<LedgerChange>& changes, bool flush = false);

    const std::filesystem::path& game_folder() const { return game_folder_; }
    // Why nothing more is written this run (the journal could not be read, or a step's end could not be written).
    const std::optional<platform::SystemError>& held_back() const { return held_back_; }

private:
    FolderLedger(std::filesystem::path game_folder, platform::FileSystem& fs)
        : game_folder_(std::move(game_folder)), fs_(&fs) {}
    std::expected<void, platform::SystemError> append(const std::vector<LedgerChange>& changes, bool flush);
    void settle(const std::string& key, const PendingStep& step, const FileHasher& hash, const std::stop_token& stop);

    std::filesystem::path game_folder_;
    platform::FileSystem* fs_;
    Ledger ledger_;
    bool starts_new_line_ = false;  // the journal ends in a line cut off: the next append starts a line of its own
    bool known_there_ = false;      // the journal file is there, with its header
    // The journal is there but could not be read, or a step's end could not be written: nothing more is written.
    std::optional<platform::SystemError> held_back_;
};

// The player's sentence when the ledger could not be written before a step.
std::string ledger_failure_text(std::string_view shown, const platform::SystemError& error);

}  // namespace larkspire
