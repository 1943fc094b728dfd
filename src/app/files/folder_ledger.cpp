#include "app/files/folder_ledger.h"

#include <fmt/format.h>

#include "platform/file_system.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

using Kind = LedgerChange::Kind;

// A journal this much longer than the ledger it holds is written again whole.
bool worth_compacting(const Ledger& ledger) { return ledger.journal_lines() > 2 * ledger.entries().size() + 64; }

}  // namespace

// Why the ledger's place cannot be written through, when it cannot: realm-backup or the ledger is a link (it
// would lead the journal out of the game folder), or not what it must be.
std::optional<std::string> unsafe_place(platform::FileSystem& fs, const std::filesystem::path& game_folder) {
    const auto backup = fs.stat(game_folder / "realm-backup");
    if (backup && backup->link) return "realm-backup in the game folder leads somewhere else; move it out of the folder, then try again";
    if (backup && !backup->is_folder())
        return "realm-backup in the game folder is not a folder; rename it, then try again";
    const auto ledger = fs.stat(game_folder / path_from_utf8(LEDGER_FILE));
    if (ledger && (ledger->link || !ledger->is_file()))
        return fmt::format("{} is not a plain file; move it out of the game folder, then try again", LEDGER_FILE);
    return std::nullopt;
}

FolderLedger FolderLedger::open(const std::filesystem::path& game_folder, platform::FileSystem& fs,
                                const FileHasher& hash, Access access, std::stop_token stop) {
    FolderLedger opened(game_folder, fs);
    const auto file = game_folder / path_from_utf8(LEDGER_FILE);
    if (auto why = unsafe_place(fs, game_folder)) {
        opened.held_back_ = platform::SystemError{platform::ERROR_NOT_A_FILE, std::move(*why)};
        return opened;
    }
    if (const auto text = fs.read(file)) {
        opened.ledger_ = Ledger::parse(*text);
        opened.starts_new_line_ = !text->empty() && text->back() != '\n';
        opened.known_there_ = true;
    } else if (text.error().code != platform::ERROR_FILE_MISSING && text.error().code != platform::ERROR_PATH_MISSING) {
        // A ledger that is there but cannot be read is not an empty one: the realm's files would all look like the
        // player's. No step is taken until it reads.
        opened.held_back_ = text.error();
        return opened;
    }
    if (opened.ledger_.newer()) {
        // A newer launcher's ledger is read for what this build understands, and left as that build wrote it.
        opened.held_back_ = platform::SystemError{
            platform::ERROR_NOT_A_FILE,
            "a newer launcher keeps it; use that launcher, or update this one, to change this game folder"};
        return opened;
    }
    if (access == Access::Unlocked) return opened;
    std::vector<std::pair<std::string, PendingStep>> pending;
    for (const auto& [key, entry] : opened.ledger_.entries())
        if (entry.pending) pending.emplace_back(key, *entry.pending);
    for (const auto& [key, step] : pending) {
        // A stop leaves the steps pending as a kill would, for the next open to settle, and writes nothing more.
        if (stop.stop_requested()) {
            opened.held_back_ = platform::SystemError{platform::ERROR_STOPPED, std::string(platform::STOPPED_BY_LAUNCHER)};
            return opened;
        }
        opened.settle(key, step, hash, stop);
    }
    if (opened.held_back_) return opened;

    if (worth_compacting(opened.ledger_))
        if (platform::write_replacing(file, opened.ledger_.text(), fs)) {
            opened.ledger_.reset_journal();
            opened.starts_new_line_ = false;
        }
    return opened;
}

void FolderLedger::settle(const std::string& key, const PendingStep& step, const FileHasher& hash,
                          const std::stop_token& stop) {
    const auto there = [&](const std::filesystem::path& path) { return fs_->exists(path).value_or(true); };
    const auto in_game = fs_->existing_case(game_folder_, key);
    const auto in_backup = fs_->existing_case(game_folder_ / "realm-backup", key);
    std::vector<LedgerChange> changes;
    switch (step.step) {
        case LedgerStep::Place:
            // The realm's file is there: it was put in place before the kill.
            if (const auto now = hash(in_game); now && iequals_ascii(*now, step.hash))
                changes.push_back({Kind::Wrote, key, step.realm, ascii_lower(step.hash)});
            break;
        case LedgerStep::KeepOriginal:
            // Copies arrive whole through a .part file: a copy there is the original.
            if (there(in_backup))
                if (const auto kept = hash(in_backup)) changes.push_back({Kind::Original, key, {}, ascii_lower(*kept)});
            break;
        case LedgerStep::Restore:
            // The original left realm-backup: it is back in the game, and the player's from now on.
            if (!there(in_backup)) {
                changes.push_back({Kind::Forget, key});
                changes.push_back({Kind::Original, key});
            }
            break;
        case LedgerStep::Remove:
            if (!there(in_game)) changes.push_back({Kind::Forget, key});
            break;
        case LedgerStep::Merge: break;  // merging again changes nothing the merge made: it is simply redone
    }
    // A hash cut short by the stop says nothing of the folder: the step stays pending.
    if (stop.stop_requested()) {
        held_back_ = platform::SystemError{platform::ERROR_STOPPED, std::string(platform::STOPPED_BY_LAUNCHER)};
        return;
    }
    finish(key, std::move(changes));
}

bool FolderLedger::is_realms(const std::string& key) const {
    const LedgerEntry* entry = ledger_.find(key);
    return entry && !entry->wrote.empty();
}

std::string FolderLedger::left(const std::string& key) const {
    const LedgerEntry* entry = ledger_.find(key);
    return entry ? entry->left : std::string();
}

std::string FolderLedger::seen(const std::string& realm, const std::string& key) const {
    const LedgerEntry* entry = ledger_.find(key);
    if (!entry) return {};
    const auto found = entry->seen.find(realm);
    return found == entry->seen.end() ? std::string() : found->second;
}

std::expected<void, platform::SystemError> FolderLedger::append(const std::vector<LedgerChange>& changes, bool flush) {
    if (held_back_) return std::unexpected(*held_back_);
    std::string lines;
    if (starts_new_line_) lines += '\n';
    for (const auto& change : changes) {
        // A change the journal cannot hold (a key that is no safe path, a hash that is none) is not believed here
        // either, so memory and disk say the same.
        std::string line = Ledger::line(change);
        if (line.empty()) continue;
        ledger_.apply(change);
        lines += line;
    }
    const auto file = game_folder_ / path_from_utf8(LEDGER_FILE);
    if (!known_there_) {
        const auto there = fs_->exists(file);
        if (!there) return std::unexpected(there.error());
        if (!*there) {
            if (auto made = fs_->create_directories(file.parent_path()); !made) return made;
            lines = std::string(LEDGER_HEADER) + lines;
        }
    }
    auto done = fs_->append(file, lines, flush);
    if (done) {
        starts_new_line_ = false;
        known_there_ = true;
    }
    return done;
}

std::expected<void, platform::SystemError> FolderLedger::begin(const std::string& key, LedgerStep step,
                                                               const std::string& realm, const std::string& hash) {
    const LedgerChange change{Kind::Begin, key, realm, ascii_lower(hash), step};
    auto written = append({change}, true);
    // Not on disk: the step will not happen, so the ledger in memory must not say it is under way.
    if (!written) ledger_.apply({Kind::Done, key});
    return written;
}

void FolderLedger::finish(const std::string& key, std::vector<LedgerChange> changes) {
    changes.push_back({Kind::Done, key});
    // The step stays pending on disk for the next open to settle; a later step's line would take its place there
    // first, and what this one did would be lost, so nothing more is written in this run.
    if (auto written = append(changes, false); !written) held_back_ = written.error();
}

std::expected<void, platform::SystemError> FolderLedger::note(const std::vector<LedgerChange>& changes, bool flush) {
    if (changes.empty()) return {};
    return append(changes, flush);
}

std::string ledger_failure_text(std::string_view shown, const platform::SystemError& error) {
    return fmt::format("{} was left as it is: the launcher could not write its record of the game folder ({}).", shown,
                       error.text);
}

}  // namespace larkspire
