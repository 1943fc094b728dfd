#include "app/jobs/takeback.h"

#include <algorithm>
#include <system_error>
#include <fmt/format.h>

#include "app/files/fsops.h"
#include "app/files/launcher_files.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

// The launcher's executable and its aside copies, as keys relative to the game folder, when it lies inside.
std::set<std::string> launcher_keys(const TakeBackInput& input) {
    std::set<std::string> keys;
    if (!input.launcher_exe) return keys;
    const auto relative = input.launcher_exe->lexically_relative(input.game_folder);
    const std::string text = generic_utf8_of(relative);
    if (relative.empty() || text.starts_with("..") || relative.is_absolute()) return keys;
    const std::string key = path_key(text);
    keys.insert(key);
    keys.insert(key + ".old");
    const std::size_t slash = key.rfind('/');
    const std::size_t dot = key.rfind('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? key.substr(0, dot) : key;
    keys.insert(stem + ".old");
    keys.insert(stem + ".new");
    return keys;
}

// Files other realms that play from this folder still send; nothing when one of them cannot tell.
std::optional<std::set<std::string>> other_realms_files(const TakeBackInput& input, platform::FileSystem& fs) {
    std::set<std::string> keys;
    const auto all_sites = input.launcher_folder.parent_path();
    const auto listed = fs.list(all_sites);
    if (!listed) return keys;
    for (const auto& entry : *listed) {
        if (!entry.info.is_folder() || entry.name == input.launcher_folder.filename()) continue;
        const LauncherState state = read_state(all_sites / entry.name, fs);
        if (state.game_dir.empty() || state.game_dir != utf8_of(input.game_folder)) continue;
        const auto manifest = last_heard_manifest(state);
        if (!manifest) return std::nullopt;
        for (const auto& file : manifest->files) keys.insert(file.key);
    }
    return keys;
}

// Whether the file holds one of the realm's copies of the taken-back path: one the realm lists, or what a realm
// (this one or another on the folder) put there.
bool is_realms_copy(const RemovedFile& entry, const LedgerEntry* recorded, const std::string& current) {
    if (std::find(entry.hashes.begin(), entry.hashes.end(), current) != entry.hashes.end()) return true;
    if (!recorded) return false;
    if (recorded->left == current) return true;
    return std::any_of(recorded->wrote.begin(), recorded->wrote.end(),
                       [&](const auto& wrote) { return wrote.second == current; });
}

std::string ledger_reason(const platform::SystemError& error) {
    return fmt::format("the launcher could not write its record of the game folder: {}", error.text);
}

// Deletes the folders of a relative path that are left empty, deepest first; never the game folder.
void prune_empty_folders(const std::filesystem::path& game_folder, const std::filesystem::path& relative,
                         platform::FileSystem& fs) {
    for (auto folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
        if (!fs.remove_empty_folder(game_folder / folder)) return;
}

}  // namespace

bool is_protected_path(std::string_view key, const std::set<std::string>& launcher) {
    return key.starts_with("save/") || key.starts_with("realm-backup/") || key == "realmfiles.txt" ||
           launcher.contains(std::string(key));
}

std::string take_back_summary(const TakeBackResult& r) {
    std::vector<std::string> parts;
    if (r.removed == 1) parts.emplace_back("1 file the realm took back was removed.");
    else if (r.removed > 1) parts.push_back(fmt::format("{} files the realm took back were removed.", r.removed));
    if (r.replaced == 1) parts.emplace_back("1 file the realm took back was replaced with your original from realm-backup.");
    else if (r.replaced > 1)
        parts.push_back(fmt::format("{} files the realm took back were replaced with your originals from realm-backup.",
                                    r.replaced));
    if (r.kept == 1) parts.emplace_back("1 file the realm took back was kept, since it was changed here.");
    else if (r.kept > 1)
        parts.push_back(fmt::format("{} files the realm took back were kept, since they were changed here.", r.kept));
    if (!r.failures.empty()) {
        parts.push_back(r.failures.front());
        if (r.failures.size() > 1)
            parts.push_back(fmt::format("({} more could not be removed either.)", r.failures.size() - 1));
    }
    std::string summary;
    for (const auto& part : parts) summary += (summary.empty() ? "" : " ") + part;
    return summary;
}

TakeBackResult take_back_files(const TakeBackInput& input, const Manifest& manifest, HashCache& cache,
                               const FileHasher& hash, const std::function<void(const std::string&)>& progress,
                               platform::FileSystem& fs) {
    TakeBackResult result;
    if (manifest.removed.empty()) return result;
    if (progress) progress("Removing files the realm took back");

    const auto others = other_realms_files(input, fs);
    if (!others) return result;  // another realm here cannot say what it needs: remove nothing
    std::optional<FolderLedger> opened;
    if (!input.ledger) opened.emplace(FolderLedger::open(input.game_folder, fs, hash));
    FolderLedger& ledger = input.ledger ? *input.ledger : *opened;
    using Kind = LedgerChange::Kind;
    const StampReader stamps = stamp_reader(fs);
    const std::set<std::string> launcher = launcher_keys(input);
    std::set<std::string> still_sent;
    for (const auto& file : manifest.files) still_sent.insert(file.key);

    for (const RemovedFile& entry : manifest.removed) {
        const std::string key = path_key(entry.path);
        // As the system finds them: on Linux a name that differs only in letter case is still this file.
        const auto file = fs.existing_case(input.game_folder, entry.path);
        const auto relative = file.lexically_relative(input.game_folder);
        if (is_protected_path(key, launcher) || still_sent.contains(key) || others->contains(key) ||
            !input.present.contains(path_key(utf8_of(file))))
            continue;
        const auto current = current_hash(cache, file, hash, stamps);
        if (!current) continue;
        if (!is_realms_copy(entry, ledger.find(key), ascii_lower(*current))) {
            // Changed here: the player's from now on, kept in realm-backup if a realm sends the path again.
            ++result.kept;
            (void)ledger.note({{Kind::Forget, key}});
            continue;
        }
        // A ledger that takes no step: the file stays, and its realm-backup (which may lead out of the folder) is
        // not looked in.
        if (const auto& held = ledger.held_back()) {
            result.failures.push_back(fmt::format("{} could not be removed ({}).", entry.path, ledger_reason(*held)));
            continue;
        }
        const auto original = fs.existing_case(input.game_folder / "realm-backup", entry.path);
        // An original that cannot be looked at is not a missing one: the realm's copy stays until it can be put back.
        const auto kept = fs.exists(original);
        const auto there = kept && *kept ? fs.stat(original) : std::nullopt;
        if (!kept || (*kept && !there)) {
            result.failures.push_back(fmt::format("Your original of {} could not be put back from realm-backup ({}).",
                                                  entry.path,
                                                  kept ? std::string("it could not be read") : reason_phrase(kept.error())));
            continue;
        }
        if (there && there->is_file()) {
            if (auto begun = ledger.begin(key, LedgerStep::Restore, input.realm); !begun) {
                result.failures.push_back(fmt::format("Your original of {} could not be put back from realm-backup ({}).",
                                                      entry.path, ledger_reason(begun.error())));
                continue;
            }
            auto moved = fs.clear_read_only(file);
            if (moved) moved = fs.replace(original, file);
            if (!moved) {
                ledger.finish(key, {});
                result.failures.push_back(
                    fmt::format("Your original of {} could not be put back from realm-backup ({}).", entry.path,
                                reason_phrase(moved.error())));
                continue;
            }
            // The original is back: the player's file again, no realm's.
            ledger.finish(key, {{Kind::Forget, key}, {Kind::Original, key}});
            ++result.replaced;
            prune_empty_folders(input.game_folder, relative, fs);
        } else {
            if (auto begun = ledger.begin(key, LedgerStep::Remove, input.realm); !begun) {
                result.failures.push_back(
                    fmt::format("{} could not be removed ({}).", entry.path, ledger_reason(begun.error())));
                continue;
            }
            auto removed = fs.clear_read_only(file);
            if (removed) removed = fs.remove(file);
            if (!removed) {
                ledger.finish(key, {});
                result.failures.push_back(
                    fmt::format("{} could not be removed ({}).", entry.path, reason_phrase(removed.error())));
                continue;
            }
            ledger.finish(key, {{Kind::Forget, key}});
            ++result.removed;
            prune_empty_folders(input.game_folder, relative, fs);
        }
    }
    result.summary = take_back_summary(result);
    return result;
}

}  // namespace larkspire
