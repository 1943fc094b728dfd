#include "app/jobs/open_ledger.h"

#include <system_error>

#include "app/files/launcher_files.h"
#include "core/install.h"
#include "core/names.h"

namespace larkspire {

namespace {

using Kind = LedgerChange::Kind;

bool has_old_records(const JobContext& context, const LauncherState& state) {
    return !state.realm_seen.empty() || !state.written.empty() ||
           context.files().stat(context.launcher_folder / WRITTEN_FILE).has_value();
}

// The ledger's changes that hold what the older records say and the ledger does not know yet.
std::vector<LedgerChange> old_record_changes(JobContext& context, const FolderLedger& ledger,
                                             const LauncherState& state) {
    const std::string& realm = context.site;
    std::vector<LedgerChange> changes;
    for (const std::string& key : read_written_set(context.launcher_folder, ledger.game_folder(), context.files()))
        if (!ledger.is_realms(key)) changes.push_back({Kind::Wrote, key, realm});
    for (const auto& [key, hash] : state.realm_seen)
        if (ledger.seen(realm, key).empty()) changes.push_back({Kind::Seen, key, realm, hash});
    std::string prefix = path_key(utf8_of(ledger.game_folder()));
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    prefix += '/';
    for (const auto& [full_key, hash] : state.written)
        if (full_key.starts_with(prefix) && full_key.size() > prefix.size())
            changes.push_back({Kind::Left, full_key.substr(prefix.size()), {}, hash});
    return changes;
}

void remove_old_records(JobContext& context) {
    (void)context.files().remove(context.launcher_folder / WRITTEN_FILE);
    context.change_state([](LauncherState& state) {
        state.realm_seen.clear();
        state.written.clear();
    });
}

bool take_into(JobContext& context, FolderLedger& ledger, const LauncherState& state) {
    return ledger.note(old_record_changes(context, ledger, state), true).has_value();
}

}  // namespace

FolderLedger open_folder_ledger(JobContext& context, const std::filesystem::path& game_folder,
                                const FileHasher& hash) {
    FolderLedger ledger = FolderLedger::open(game_folder, context.files(), hash, FolderLedger::Access::Locked, context.stop);
    const LauncherState state = context.state();
    // Kept until the ledger holds them: a ledger that cannot be written now takes them at the next job.
    if (has_old_records(context, state) && same_folder(utf8_of(game_folder), state.game_dir))
        if (take_into(context, ledger, state)) remove_old_records(context);
    return ledger;
}

void take_old_records(JobContext& context) {
    const LauncherState state = context.state();
    if (!has_old_records(context, state)) return;
    const auto folder = path_from_utf8(state.game_dir);
    // Another job may hold that folder: its ledger is only added to. Taken or not, the records are removed, since
    // the realm is leaving the folder they describe.
    if (!state.game_dir.empty() && platform::is_folder(context.files(), folder)) {
        FolderLedger ledger =
            FolderLedger::open(folder, context.files(), file_hasher(context.files()), FolderLedger::Access::Unlocked);
        (void)take_into(context, ledger, state);
    }
    remove_old_records(context);
}

}  // namespace larkspire
