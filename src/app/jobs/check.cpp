#include "app/jobs/check.h"

#include <limits>
#include <system_error>
#include <fmt/format.h>

#include "app/files/fsops.h"
#include "app/files/state_files.h"
#include "app/files/settings_files.h"
#include "app/jobs/takeback.h"
#include "core/layers.h"
#include "core/names.h"
#include "core/text.h"
#include "net/sha256.h"
#include "platform/process.h"

namespace larkspire {

namespace {

enum class ActionKind { Replace, MergeIni, KeepYours, Adopt };

struct Action {
    ActionKind kind;
    const ManifestFile* file;
};

struct Counters {
    std::uint64_t planned = 0;
    std::uint64_t planned_bytes = 0;
    std::uint64_t updated = 0;
    std::uint64_t kept = 0;
    std::vector<std::string> failures;
    std::optional<std::string> cut_short;  // the in-use message that stopped the run
    std::vector<std::string> updated_paths;
};

// Everything one run works with.
struct Run {
    JobContext& context;
    const Manifest& manifest;
    std::filesystem::path game;
    platform::FileSystem& fs;
    FileHasher hash;
    std::optional<std::filesystem::path> launcher_exe;
    HashCache cache;
    WrittenRecords written;
    std::map<std::string, std::string> current;  // path key -> current hash
    Counters counters;

    std::string game_prefix = utf8_of(game / std::filesystem::path());  // with its separator at the end

    std::map<std::string, std::filesystem::path> located = {};  // path key -> the entry found under another letter case

    // One path made per file rather than two joined: the look over thousands of files is mostly this and stat.
    std::filesystem::path target_of(const ManifestFile& file) const {
        const auto found = located.find(file.key);
        return found != located.end() ? found->second : path_from_utf8(game_prefix + file.path);
    }
    // The relative path as it stands in the folder.
    std::string relative_of(const ManifestFile& file) const {
        const auto found = located.find(file.key);
        return found != located.end() ? generic_utf8_of(found->second.lexically_relative(game)) : file.path;
    }
    std::string full_key(const ManifestFile& file) const { return path_key(utf8_of(target_of(file))); }
    void progress(Phase phase, std::string title, std::string detail = {}, std::optional<float> fraction = std::nullopt) {
        context.progress(phase, std::move(title), std::move(detail), fraction);
    }
};

bool same_hash(std::string_view a, std::string_view b) { return iequals_ascii(a, b); }

// Under the lock, record what the launcher now knows of an owned file; then save the state.
void record_owned(Run& run, const ManifestFile& file, bool written_is_realms) {
    run.context.change_state([&](LauncherState& state) {
        state.realm_seen[file.key] = file.sha256;
        if (written_is_realms) state.written[run.full_key(file)] = file.sha256;
        else state.written.erase(run.full_key(file));
    });
}

// 3. Look: the current hash of every listed file, from the cache where size and time are unchanged.
void look(Run& run) {
    const auto& files = run.manifest.files;
    const std::size_t n = files.size();
    const std::string total = std::to_string(n);
    for (std::size_t i = 0; i < n; ++i) {
        run.progress(Phase::Checking, "Checking the game's files", fmt::format("{} of {}", i + 1, total),
                     static_cast<float>(i) / static_cast<float>(n == 0 ? 1 : n));
        const auto target = run.target_of(files[i]);
        auto hash = current_hash(run.cache, target, run.hash, platform_stamp);
        if (!hash) {
            // Not there as listed: the player's copy may differ only in letter case, which is the same file to
            // the game on Windows.
            auto other = platform::existing_case(run.game, files[i].path);
            if (other != target) {
                hash = current_hash(run.cache, other, run.hash, platform_stamp);
                run.located.emplace(files[i].key, std::move(other));
            }
        }
        if (hash) run.current[files[i].key] = *hash;
    }
}

// 6. Classify each listed file.
std::vector<Action> classify(Run& run, const LauncherState& state) {
    std::vector<Action> actions;
    for (const ManifestFile& file : run.manifest.files) {
        const auto found = run.current.find(file.key);
        const std::optional<std::string> current =
            found == run.current.end() ? std::nullopt : std::optional(found->second);
        std::optional<ActionKind> kind;
        if (!file.owned) {
            if (!current || !same_hash(*current, file.sha256)) kind = ActionKind::Replace;
        } else if (!current) {
            kind = ActionKind::Replace;
        } else {
            const auto seen = state.realm_seen.find(file.key);
            const auto last = state.written.find(run.full_key(file));
            if (seen != state.realm_seen.end() && same_hash(seen->second, file.sha256)) kind = std::nullopt;
            else if (same_hash(*current, file.sha256)) kind = ActionKind::Adopt;
            else if (last != state.written.end() && same_hash(*current, last->second)) kind = ActionKind::Replace;
            else if (file.key.ends_with(".ini")) kind = ActionKind::MergeIni;
            else kind = ActionKind::KeepYours;
        }
        if (!kind) continue;
        actions.push_back({*kind, &file});
        if (*kind != ActionKind::Adopt) {
            ++run.counters.planned;
            const auto max = std::numeric_limits<std::uint64_t>::max();
            run.counters.planned_bytes =
                file.size > max - run.counters.planned_bytes ? max : run.counters.planned_bytes + file.size;
        }
    }
    return actions;
}

std::string count_detail(const Run& run, const ManifestFile& file) {
    return fmt::format("{} ({} of {})", file.path, run.counters.updated + run.counters.kept + 1, run.counters.planned);
}

// An action done, or the sentence that says why not.
using Done = std::expected<void, std::string>;

// Replace: the realm's copy brought in, then the records that follow it.
Done replace(Run& run, const ManifestFile& file) {
    if (auto brought = bring_realm_file(run.context, run.game, file, run.written, count_detail(run, file)); !brought) {
        if (brought.error().in_use) run.counters.cut_short = brought.error().text;
        return std::unexpected(brought.error().text);
    }
    const auto target = run.target_of(file);
    if (auto hash = current_hash(run.cache, target, [&](const std::filesystem::path&) {
            return std::expected<std::string, std::string>(file.sha256);  // just verified: no need to read it
        }, platform_stamp))
        run.current[file.key] = *hash;
    ++run.counters.updated;
    run.counters.updated_paths.push_back(file.path);
    if (file.owned) record_owned(run, file, true);
    return {};
}

// The realm's new copy of a small settings file, whole and checked.
std::expected<std::string, std::string> fetch_checked(Run& run, const ManifestFile& file) {
    auto bytes = fetch_file_bytes(run.context.client(), file.sha256, file.size);
    if (!bytes) return std::unexpected(fmt::format("{}: {}", file.path, bytes.error()));
    std::string text(bytes->begin(), bytes->end());
    if (text.size() != file.size || !same_hash(sha256_bytes(text), file.sha256))
        return std::unexpected(std::string("A file from the realm did not match its record."));
    return text;
}

Done merge_ini(Run& run, const ManifestFile& file) {
    run.progress(Phase::Updating, "Adding new settings");
    const auto realm_new = fetch_checked(run, file);
    if (!realm_new) return std::unexpected(realm_new.error());
    const bool layered = is_layered_ini(ini::decode(*realm_new).text);
    const auto merged = layered ? carry_player_changes(run.game, run.relative_of(file), *realm_new, run.fs)
                                : add_new_settings(run.game, run.relative_of(file), *realm_new, run.fs);
    if (!merged) return std::unexpected(merged.error());
    // A layered file now holds the realm's version; a plain one stays the player's, with new keys added.
    record_owned(run, file, layered);
    ++run.counters.updated;
    run.counters.updated_paths.push_back(file.path);
    return {};
}

Done keep_yours(Run& run, const ManifestFile& file) {
    run.progress(Phase::Updating, "Keeping your settings");
    const auto realm_new = fetch_checked(run, file);
    if (!realm_new) return std::unexpected(realm_new.error());
    if (file.key.ends_with(".cfg") && is_layered_cfg(ini::decode(*realm_new).text)) {
        if (auto kept = keep_hackmap_lines(run.game, run.relative_of(file), *realm_new, run.fs); !kept) return std::unexpected(kept.error());
        record_owned(run, file, true);
        ++run.counters.updated;
        run.counters.updated_paths.push_back(file.path);
        return {};
    }
    auto beside = run.target_of(file);
    beside += BESIDE_SUFFIX;
    if (auto written = write_replacing(beside, *realm_new, run.fs); !written)
        return std::unexpected(
            fmt::format("{} could not be written ({}).", file.path + std::string(BESIDE_SUFFIX), written.error().text));
    run.fs.remove_zone_identifier(beside);
    record_owned(run, file, false);
    ++run.counters.kept;
    return {};
}

// 8. Work through the actions in order; a file in use stops the run.
void act(Run& run, const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (run.counters.cut_short) break;
        Done failure;
        switch (action.kind) {
            case ActionKind::Replace: failure = replace(run, *action.file); break;
            case ActionKind::MergeIni: failure = merge_ini(run, *action.file); break;
            case ActionKind::KeepYours: failure = keep_yours(run, *action.file); break;
            case ActionKind::Adopt: record_owned(run, *action.file, true); break;
        }
        if (!failure) run.counters.failures.push_back(std::move(failure.error()));
    }
}

std::string closing_text(const Counters& c) {
    const std::string came = fmt::format("{} of {}", c.updated + c.kept, file_count(c.planned));
    if (c.cut_short) return fmt::format("{} {} came down.", *c.cut_short, came);
    if (!c.failures.empty()) {
        const std::string more = c.failures.size() > 1
                                     ? fmt::format(" ({} more could not be updated either.)", c.failures.size() - 1)
                                     : std::string();
        return fmt::format("{}{} {} came down; the next check tries the rest.", c.failures.front(), more, came);
    }
    if (c.updated == 0 && c.kept == 0) return "Up to date.";
    if (c.updated == 0)
        return fmt::format("Up to date. {} of yours kept, with the realm's new copy beside each.", c.kept);
    if (c.kept == 0)
        return fmt::format("Updated {} ({}) from the realm.", file_count(c.updated), format_size(c.planned_bytes));
    return fmt::format("{} updated ({}), {} of yours kept.", file_count(c.updated), format_size(c.planned_bytes),
                       c.kept);
}

std::string with_summary(std::string text, const std::string& summary) {
    if (summary.empty()) return text;
    return text.empty() ? summary : text + " " + summary;
}

std::string take_back(Run& run) {
    if (run.manifest.removed.empty()) return {};  // the realm took nothing back
    TakeBackInput input{run.game, run.context.launcher_folder, run.launcher_exe, {}};
    const std::string game_key = path_key(utf8_of(run.game));
    for (const auto& [key, hash] : run.current) input.present.insert(game_key + "/" + key);
    // The taken-back files are not listed any more, so the look above never saw them: look for them here.
    for (const RemovedFile& removed : run.manifest.removed) {
        const auto file = platform::existing_case(run.game, removed.path);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) input.present.insert(path_key(utf8_of(file)));
    }
    const TakeBackResult result = take_back_files(
        input, run.manifest, run.cache, run.hash, [&](const std::string& title) { run.progress(Phase::Working, title); },
        run.fs);
    run.written.remove(result.gone);  // an original put back is the player's again; a removed file is no one's
    return result.summary;
}

// A key leaves the written set once the launcher's file is no longer there: whatever the player puts at that path
// later is theirs, and is kept in realm-backup before the realm's file replaces it.
void forget_files_gone(Run& run) {
    std::set<std::string> listed;
    for (const ManifestFile& file : run.manifest.files) listed.insert(file.key);
    std::set<std::string> gone;
    for (const std::string& key : run.written.keys()) {
        if (listed.contains(key) && run.current.contains(key)) continue;  // the look just read it
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(platform::existing_case(run.game, key), ec);
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
            (!ec && status.type() == std::filesystem::file_type::not_found))
            gone.insert(key);
    }
    run.written.remove(gone);
}

void publish(Run& run, bool up_to_date, const std::string& fingerprint, std::vector<std::string> notes,
             std::string settings_note) {
    run.context.status->update([&](StatusData& data) {
        data.up_to_date = up_to_date;
        data.verified_fingerprint = fingerprint;
        data.kept_notes = std::move(notes);
        data.settings_note = std::move(settings_note);
    });
    run.context.repaint_now();
}

void write_records(Run& run) {
    if (run.cache.changed()) (void)write_hash_cache(run.context.launcher_folder, run.cache, run.fs);
}

}  // namespace

std::expected<void, BringFailure> bring_realm_file(JobContext& context, const std::filesystem::path& game_folder,
                                                   const ManifestFile& file, WrittenRecords& written,
                                                   const std::string& detail) {
    // Over the player's copy where its name differs only in letter case, as on Windows, never beside it.
    const auto target = platform::existing_case(game_folder, file.path);
    platform::FileSystem& fs = context.files();
    if (auto made = fs.create_directories(target.parent_path()); !made)
        return std::unexpected(
            BringFailure{fmt::format("{} could not be made ({}).", utf8_of(target.parent_path()), made.error().text)});
    // A file the system cannot look for may be the player's: it is not replaced blindly.
    const auto there = fs.exists(target);
    if (!there)
        return std::unexpected(BringFailure{
            fmt::format("{} was not replaced: it could not be looked at ({}).", file.path, there.error().text)});
    if (*there && !written.contains(file.key)) {
        if (auto kept = keep_original(game_folder, generic_utf8_of(target.lexically_relative(game_folder)), fs); !kept)
            return std::unexpected(
                BringFailure{fmt::format("{} was not replaced: its original could not be kept in realm-backup ({}).",
                                         file.path, kept.error().text)});
    }
    // Recorded before it is put in place: a kill between two files must not leave a realm file that a later check
    // would keep in realm-backup as the player's original. A key whose file never arrives leaves at the next check.
    written.add(file.key);
    context.progress(Phase::Updating, "Downloading the realm's files", detail, 0);
    const auto part = part_path(target);
    const auto report = [&](std::uint64_t done) {
        const double fraction = file.size == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(file.size);
        context.progress(Phase::Updating, "Downloading the realm's files", detail, static_cast<float>(fraction));
    };
    auto downloaded = download_verified(context.client(), file.sha256, file.size, part, report, fs);
    if (!downloaded) return std::unexpected(BringFailure{fmt::format("{}: {}", file.path, downloaded.error())});
    if (auto placed = place_file(part, target, fs); !placed)
        return std::unexpected(BringFailure{place_failure_text(placed.error(), file.path), is_in_use(placed.error())});
    return {};
}

std::vector<std::string> kept_notes(const std::filesystem::path& game_folder, const Manifest& manifest,
                                    const std::map<std::string, std::string>& current_hashes,
                                    platform::FileSystem& fs) {
    std::vector<std::string> notes;
    for (const ManifestFile& file : manifest.files) {
        if (!file.owned) continue;
        const auto beside = platform::existing_case(game_folder, file.path + std::string(BESIDE_SUFFIX));
        if (!fs.exists(beside).value_or(false)) continue;
        const auto current = current_hashes.find(file.key);
        if (current != current_hashes.end() && same_hash(current->second, file.sha256)) {
            (void)fs.remove(beside);  // the player's file caught up with the realm's
            continue;
        }
        const std::string name = utf8_of(path_from_utf8(file.path).filename());
        notes.push_back(
            fmt::format("Kept yours: {} (the realm's new copy is beside it as {}{})", name, name, BESIDE_SUFFIX));
    }
    return notes;
}

std::expected<std::string, std::string> check_and_update(JobContext& context, const Manifest& manifest,
                                                         const std::filesystem::path& game_folder,
                                                         const CheckSeams& seams) {
    std::error_code ec;
    if (!std::filesystem::is_directory(game_folder, ec))
        return std::unexpected(
            fmt::format("The game folder {} is not there any more. Install again to choose it.", utf8_of(game_folder)));

    Run run{context,
            manifest,
            game_folder,
            context.files(),
            seams.hash ? seams.hash : file_hasher(),
            // The running launcher (and its aside copies) when the caller named none: a launcher that runs from the
            // game folder must never take itself back.
            seams.launcher_exe ? seams.launcher_exe : platform::running_executable(),
            read_hash_cache(context.launcher_folder),
            WrittenRecords(context.launcher_folder, game_folder, context.files()),
            {},
            {}};
    look(run);
    forget_files_gone(run);
    if (run.cache.changed()) (void)write_hash_cache(context.launcher_folder, run.cache, run.fs);
    const LauncherState state = context.status->update([](StatusData& data) { return data.state; });
    const std::vector<Action> actions = classify(run, state);

    if (actions.empty()) {
        const std::string fingerprint = write_realm_files(game_folder, manifest.files, run.fs);
        publish(run, true, fingerprint, kept_notes(game_folder, manifest, run.current, run.fs),
                settings_needing_a_look(game_folder, {}));
        const std::string summary = take_back(run);
        write_records(run);
        return with_summary(fmt::format("Up to date. {} checked against the realm.", file_count(manifest.files.size())),
                            summary);
    }

    act(run, actions);
    const std::string summary = take_back(run);
    write_records(run);
    const bool clean = run.counters.failures.empty() && !run.counters.cut_short;
    const std::string fingerprint = clean ? write_realm_files(game_folder, manifest.files, run.fs) : std::string();
    for (const ManifestFile& file : manifest.files)
        if (file.owned) {
            if (auto hash = current_hash(run.cache, run.target_of(file), run.hash, platform_stamp)) run.current[file.key] = *hash;
            else run.current.erase(file.key);
        }
    if (run.cache.changed()) (void)write_hash_cache(context.launcher_folder, run.cache, run.fs);
    publish(run, clean, fingerprint, kept_notes(game_folder, manifest, run.current, run.fs),
            settings_needing_a_look(game_folder, run.counters.updated_paths));

    const std::string text = with_summary(closing_text(run.counters), summary);
    if (!clean) return std::unexpected(text);
    return text;
}

}  // namespace larkspire
