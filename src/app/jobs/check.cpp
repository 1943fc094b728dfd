#include "app/jobs/check.h"

#include <chrono>
#include <set>
#include <system_error>
#include <fmt/format.h>

#include "app/files/fsops.h"
#include "app/files/launcher_files.h"
#include "app/files/settings_files.h"
#include "app/jobs/open_ledger.h"
#include "app/jobs/runner.h"
#include "app/jobs/takeback.h"
#include "core/layers.h"
#include "core/names.h"
#include "core/text.h"
#include "net/chunk_download.h"
#include "net/sha256.h"
#include "platform/disk_space.h"
#include "platform/process.h"

namespace larkspire {

namespace {

enum class ActionKind { Replace, MergeIni, KeepYours, Adopt };

struct Action {
    ActionKind kind;
    const ManifestFile* file;
    std::optional<ChunkPlan> chunks{};  // a Replace that comes by chunks
    bool weighed = false;               // how it comes was worked out (chunks, or whole)
    std::uint64_t comes_down = 0;       // what it would bring over the network
};

struct Counters {
    std::uint64_t planned = 0;
    std::uint64_t planned_bytes = 0;
    std::uint64_t coming_bytes = 0;  // of those, what would come over the network
    std::uint64_t came_down = 0;     // and what did
    std::uint64_t updated = 0;
    std::uint64_t kept = 0;
    std::vector<std::string> failures;
    std::optional<std::string> cut_short;  // the message that stopped the run: a file in use, or no ledger
    FailureKind kind = FailureKind::None;  // the cut's, else the first failure's
    std::vector<std::string> updated_paths;
};

// Everything one run works with.
struct Run {
    JobContext& context;
    const Manifest& manifest;
    std::filesystem::path game;
    platform::FileSystem& fs;
    FileHasher hash;
    StampReader stamp;
    std::optional<std::filesystem::path> launcher_exe;
    HashCache cache;
    FolderLedger ledger;
    std::map<std::string, std::string> current;  // path key -> current hash
    std::set<std::string> unread;                 // path keys of files there that could not be read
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
    const std::string& realm() const { return context.site; }
    void progress(Phase phase, std::string title, std::string detail = {}, std::optional<float> fraction = std::nullopt) {
        context.progress(phase, std::move(title), std::move(detail), fraction);
    }
};

bool same_hash(std::string_view a, std::string_view b) { return iequals_ascii(a, b); }

// The bytes of a listed file's .part that a download goes on from (none where the site is not asked for ranges).
std::uint64_t resumable_part(SiteClient& client, platform::FileSystem& fs, const std::filesystem::path& part,
                             std::uint64_t size) {
    if (client.ranges() == RangeSupport::None) return 0;
    const auto there = fs.file_size(part);
    return there && *there < size ? *there : 0;
}

using Kind = LedgerChange::Kind;

// What the ledger learns of an owned file once it is current: the realm's version it was brought up to, and
// whether what is there now is what the launcher left (else the content is the player's).
std::vector<LedgerChange> owned_changes(Run& run, const ManifestFile& file, bool left_is_realms) {
    const std::string hash = ascii_lower(file.sha256);
    return {{Kind::Seen, file.key, run.realm(), hash}, {Kind::Left, file.key, {}, left_is_realms ? hash : std::string()}};
}

// 3. Look: the current hash of every listed file, from the cache where size and time are unchanged.
void look(Run& run, const LookAhead* ahead, bool every_file) {
    const auto& files = run.manifest.files;
    const std::size_t n = files.size();
    const std::string total = std::to_string(n);
    // A file whose stamp matches costs a few microseconds: telling the window of each would cost more than looking.
    // A frame's worth of time between two reports is enough for the count to move smoothly.
    constexpr auto report_every = std::chrono::milliseconds(15);
    std::optional<std::chrono::steady_clock::time_point> reported;
    // Nothing in the folder changes while it is looked at: each folder is listed once for the files not found.
    platform::CaseLookup lookup(run.fs);
    for (std::size_t i = 0; i < n; ++i) {
        if (run.context.stopped()) return;
        if (const auto now = std::chrono::steady_clock::now(); !reported || now - *reported >= report_every) {
            reported = now;
            run.progress(Phase::Checking, every_file ? "Verifying every file" : "Checking the game's files",
                         fmt::format("{} of {}", i + 1, total),
                         static_cast<float>(i) / static_cast<float>(n == 0 ? 1 : n));
        }
        const auto target = run.target_of(files[i]);
        const std::string key = cache_key(target);
        // The stamp read ahead when there is one, else the file's now.
        const auto early = ahead ? ahead->stamps.find(key) : decltype(ahead->stamps)::const_iterator{};
        const bool read_early = ahead && early != ahead->stamps.end();
        auto hash = current_hash(
            run.cache, key, target, run.hash,
            read_early ? StampReader([&](const std::filesystem::path&) { return early->second; }) : run.stamp, every_file);
        if (!hash) {
            // Not there as listed: the player's copy may differ only in letter case, which is the same file to
            // the game on Windows.
            auto other = lookup.existing_case(run.game, files[i].path);
            if (other != target) {
                hash = current_hash(run.cache, other, run.hash, run.stamp, every_file);
                run.located.emplace(files[i].key, std::move(other));
            }
        }
        if (hash) run.current[files[i].key] = *hash;
        // There but not read (a file the system will not open or look at now) is not missing: nothing is done to
        // it, as its content may be the player's.
        else if (run.fs.exists(run.target_of(files[i])).value_or(true)) run.unread.insert(files[i].key);
    }
}

// What is said of a listed path whose content was not read: something that is not a plain file stands there (it is
// never hashed, written through or replaced), or a file the system would not open now.
std::string unread_text(Run& run, const ManifestFile& file) {
    const auto info = run.fs.stat(run.target_of(file));
    const std::string shown = run.relative_of(file);
    if (info && info->link) return fmt::format("{} could not be replaced (it is a link to somewhere else).", shown);
    if (info && info->is_folder()) return fmt::format("{} could not be replaced (Is a directory).", shown);
    if (info && !info->is_file()) return fmt::format("{} could not be replaced ({}).", shown, platform::NOT_A_FILE_TEXT);
    return fmt::format("{} was left as it is: it could not be read.", shown);
}

// 6. Classify each listed file.
std::vector<Action> classify(Run& run) {
    std::vector<Action> actions;
    for (const ManifestFile& file : run.manifest.files) {
        if (run.unread.contains(file.key)) {
            run.counters.failures.push_back(unread_text(run, file));
            continue;
        }
        const auto found = run.current.find(file.key);
        const std::optional<std::string> current =
            found == run.current.end() ? std::nullopt : std::optional(found->second);
        std::optional<ActionKind> kind;
        if (!file.owned) {
            if (!current || !same_hash(*current, file.sha256)) kind = ActionKind::Replace;
        } else if (!current) {
            kind = ActionKind::Replace;
        } else {
            const std::string seen = run.ledger.seen(run.realm(), file.key);
            const std::string last = run.ledger.left(file.key);
            if (!seen.empty() && same_hash(seen, file.sha256)) kind = std::nullopt;
            else if (same_hash(*current, file.sha256)) kind = ActionKind::Adopt;
            else if (!last.empty() && same_hash(*current, last)) kind = ActionKind::Replace;
            else if (file.key.ends_with(".ini")) kind = ActionKind::MergeIni;
            else kind = ActionKind::KeepYours;
        }
        if (!kind) continue;
        actions.push_back({*kind, &file});
        if (*kind != ActionKind::Adopt) {
            ++run.counters.planned;
            run.counters.planned_bytes = saturating_add(run.counters.planned_bytes, file.size);
        }
    }
    return actions;
}

// What each action would bring over the network: a large file of the realm's that changed, only the chunks its
// copy there does not hold (and the index that says so); any other, the whole file.
void weigh(Run& run, std::vector<Action>& actions) {
    for (Action& action : actions) {
        if (action.kind == ActionKind::Adopt || run.context.stopped()) continue;
        const ManifestFile& file = *action.file;
        action.comes_down = file.size;
        if (action.kind == ActionKind::Replace)
            action.comes_down -= resumable_part(run.context.client(), run.fs, part_path(run.target_of(file)), file.size);
        if (action.kind == ActionKind::Replace && run.current.contains(file.key)) {
            run.progress(Phase::Checking, "Finding what changed", file.path);
            action.chunks = plan_by_chunks(run.context, run.ledger, file, run.target_of(file), run.current.at(file.key));
            action.weighed = true;
            if (action.chunks) action.comes_down = action.chunks->comes_down;
        }
        run.counters.coming_bytes = saturating_add(run.counters.coming_bytes, action.comes_down);
    }
}

std::string count_detail(const Run& run, const ManifestFile& file) {
    return fmt::format("{} ({} of {})", file.path, run.counters.updated + run.counters.kept + 1, run.counters.planned);
}

// An action done, or why not.
using Done = std::expected<void, StepFailure>;

// Replace: the realm's copy brought in, then the records that follow it.
Done replace(Run& run, Action& action) {
    const ManifestFile& file = *action.file;
    auto brought = bring_realm_file(run.context, run.ledger, file, count_detail(run, file), run.target_of(file),
                                    action.weighed ? &action.chunks : nullptr);
    action.chunks.reset();  // its memory is of no more use
    if (!brought) return std::unexpected(brought.error());
    run.counters.came_down = saturating_add(run.counters.came_down, *brought);
    // Just verified: no need to read it, and whatever the cache held for the path before is not what is there.
    record_hash(run.cache, run.target_of(file), ascii_lower(file.sha256), run.stamp);
    run.current[file.key] = ascii_lower(file.sha256);
    ++run.counters.updated;
    run.counters.updated_paths.push_back(file.path);
    if (file.owned) (void)run.ledger.note(owned_changes(run, file, true));
    return {};
}

// A settings file the realm lets the player own is merged (or its lines carried) in memory, so only one of a size a
// settings file can be: a larger one is kept as the player's with the realm's copy beside it, which streams.
constexpr std::uint64_t SETTINGS_MERGE_LIMIT = 2u << 20;

// The realm's new copy of a small settings file, whole and checked.
std::expected<std::string, StepFailure> fetch_checked(Run& run, const ManifestFile& file) {
    auto bytes = fetch_file_bytes(run.context.client(), file.sha256, file.size);
    if (!bytes) return std::unexpected(StepFailure{fmt::format("{}: {}", file.path, bytes.error())});
    std::string text(bytes->begin(), bytes->end());
    if (text.size() != file.size || !same_hash(sha256_bytes(text), file.sha256))
        return std::unexpected(StepFailure{"A file from the realm did not match its record."});
    return text;
}

// A step on an owned file the player changed: written in the ledger first, then done, then recorded with the
// realm's version it brought the file up to. Merging again changes nothing, so a kill in between only repeats it.
template <typename Step>
Done settings_step(Run& run, const ManifestFile& file, Step&& step) {
    if (auto begun = run.ledger.begin(file.key, LedgerStep::Merge, run.realm(), file.sha256); !begun)
        return std::unexpected(StepFailure{ledger_failure_text(file.path, begun.error()), true, failure_kind(begun.error())});
    const auto done = step();
    if (!done) {
        run.ledger.finish(file.key, {});
        return std::unexpected(done.error());
    }
    run.ledger.finish(file.key, owned_changes(run, file, *done));
    return {};
}

Done keep_yours(Run& run, const ManifestFile& file);

Done merge_ini(Run& run, const ManifestFile& file) {
    if (file.size > SETTINGS_MERGE_LIMIT) return keep_yours(run, file);
    run.progress(Phase::Updating, "Adding new settings");
    const auto realm_new = fetch_checked(run, file);
    if (!realm_new) return std::unexpected(realm_new.error());
    const bool layered = is_layered_ini(ini::decode(*realm_new).text);
    // A layered file now holds the realm's version; a plain one stays the player's, with new keys added.
    const auto merged = settings_step(run, file, [&]() -> std::expected<bool, StepFailure> {
        auto made = layered ? carry_player_changes(run.game, run.relative_of(file), *realm_new, run.fs)
                            : add_new_settings(run.game, run.relative_of(file), *realm_new, run.fs);
        if (!made) return std::unexpected(made.error());
        return layered;
    });
    if (!merged) return merged;
    ++run.counters.updated;
    run.counters.updated_paths.push_back(file.path);
    return {};
}

Done keep_yours(Run& run, const ManifestFile& file) {
    run.progress(Phase::Updating, "Keeping your settings");
    std::optional<std::string> realm_new;
    if (file.size <= SETTINGS_MERGE_LIMIT) {
        auto fetched = fetch_checked(run, file);
        if (!fetched) return std::unexpected(fetched.error());
        realm_new = std::move(*fetched);
    }
    if (realm_new && file.key.ends_with(".cfg") && is_layered_cfg(ini::decode(*realm_new).text)) {
        const auto kept = settings_step(run, file, [&]() -> std::expected<bool, StepFailure> {
            auto made = keep_hackmap_lines(run.game, run.relative_of(file), *realm_new, run.fs);
            if (!made) return std::unexpected(made.error());
            return true;
        });
        if (!kept) return kept;
        ++run.counters.updated;
        run.counters.updated_paths.push_back(file.path);
        return {};
    }
    auto beside = run.target_of(file);
    beside += BESIDE_SUFFIX;
    const std::string shown = file.path + std::string(BESIDE_SUFFIX);
    const auto kept = settings_step(run, file, [&]() -> std::expected<bool, StepFailure> {
        const auto failed = [&](const platform::SystemError& error) {
            return std::unexpected(StepFailure{fmt::format("{} could not be written ({}).", shown, error.text),
                                               is_in_use(error), failure_kind(error)});
        };
        if (realm_new) {
            if (auto written = write_replacing(beside, *realm_new, run.fs); !written) return failed(written.error());
        } else {
            // Streamed through its .part like any large file, never held in memory.
            const auto part = part_path(beside);
            if (auto got = download_verified(run.context.client(), file.sha256, file.size, part, {}, run.fs); !got)
                return std::unexpected(StepFailure{fmt::format("{}: {}", file.path, got.error())});
            if (auto placed = place_file(part, beside, run.fs); !placed)
                return std::unexpected(StepFailure{place_failure_text(placed.error(), shown), is_in_use(placed.error()),
                                                   failure_kind(placed.error())});
        }
        run.fs.remove_zone_identifier(beside);
        return false;
    });
    if (!kept) return kept;
    ++run.counters.kept;
    return {};
}

// 8. Work through the actions in order; a file in use stops the run.
// The room an update takes on the game's drive: each file it brings down whole (less what a stopped download left
// in its .part), next to the copy it replaces until it is in place, and each original of the player's it keeps in
// realm-backup first.
std::uint64_t room_needed(Run& run, const std::vector<Action>& actions) {
    std::uint64_t needed = 0;
    for (const Action& action : actions) {
        if (action.kind == ActionKind::Adopt) continue;
        const ManifestFile& file = *action.file;
        const auto target = run.target_of(file);
        std::uint64_t coming = file.size;
        if (action.kind == ActionKind::Replace) {
            if (const auto part = run.fs.file_size(part_path(target)); part && *part < coming) coming -= *part;
            // A held-back ledger takes no step, and its realm-backup may lead out of the folder: not looked in.
            if (!run.ledger.held_back() && !run.ledger.is_realms(file.key) &&
                !run.fs.exists(run.fs.existing_case(run.game / "realm-backup", run.relative_of(file))).value_or(true))
                if (const auto original = run.fs.stat(target); original && original->is_file())
                    needed = saturating_add(needed, original->size);
        }
        needed = saturating_add(needed, coming);
    }
    return needed;
}

// What a check would do: a line for each file (what, which, how much comes down), the files the realm takes back
// that are there, and the total.
std::string plan_text(Run& run, const std::vector<Action>& actions) {
    std::string text;
    int coming = 0;
    for (const Action& action : actions) {
        const ManifestFile& file = *action.file;
        if (action.kind == ActionKind::Adopt) continue;
        const bool there = run.current.contains(file.key);
        std::string_view what;
        switch (action.kind) {
            case ActionKind::Replace: what = there ? "Replace" : "Bring down"; break;
            case ActionKind::MergeIni: what = "Merge into yours"; break;
            case ActionKind::KeepYours: what = "Keep yours, the realm's beside it"; break;
            case ActionKind::Adopt: break;
        }
        text += action.comes_down < file.size
                    ? fmt::format("{}: {} ({}; {} would come down)\n", what, file.path, format_size(file.size),
                                  format_size(action.comes_down))
                    : fmt::format("{}: {} ({})\n", what, file.path, format_size(file.size));
        ++coming;
    }
    int taken = 0;
    for (const RemovedFile& removed : run.manifest.removed)
        if (run.fs.stat(run.fs.existing_case(run.game, removed.path)).has_value()) {
            text += fmt::format("Take back, where it is the realm's: {}\n", removed.path);
            ++taken;
        }
    if (coming == 0 && taken == 0)
        return fmt::format("Nothing would change: {} checked against the realm.", file_count(run.manifest.files.size()));
    text += coming == 0 ? std::string("Nothing would come down.")
                        : fmt::format("{} would come down ({}).", file_count(static_cast<std::size_t>(coming)),
                                      format_size(run.counters.coming_bytes));
    return text + " Nothing was changed.";
}

void act(Run& run, std::vector<Action>& actions) {
    run.context.meter.start(run.counters.coming_bytes);
    for (Action& action : actions) {
        if (run.counters.cut_short || run.context.stopped()) break;
        if (action.kind != ActionKind::Adopt) run.context.meter.at(0);
        const std::uint64_t came_before = run.counters.came_down;
        Done failure;
        switch (action.kind) {
            case ActionKind::Replace: failure = replace(run, action); break;
            case ActionKind::MergeIni: failure = merge_ini(run, *action.file); break;
            case ActionKind::KeepYours: failure = keep_yours(run, *action.file); break;
            case ActionKind::Adopt: (void)run.ledger.note(owned_changes(run, *action.file, true)); break;
        }
        if (action.kind == ActionKind::MergeIni || action.kind == ActionKind::KeepYours)
            run.counters.came_down = saturating_add(run.counters.came_down, action.file->size);
        // What it was to bring, or what it brought where it did.
        if (action.kind != ActionKind::Adopt)
            run.context.meter.file_done(failure ? run.counters.came_down - came_before : action.comes_down);
        if (failure) continue;
        // Whatever the action, a file the game holds, or a ledger that cannot be written, ends the run here.
        if (failure.error().ends_run) {
            run.counters.cut_short = failure.error().text;
            run.counters.kind = failure.error().kind;
        } else {
            if (run.counters.failures.empty()) run.counters.kind = failure.error().kind;
            run.counters.failures.push_back(std::move(failure.error().text));
        }
    }
    // The gauge's last reading is drawn, whatever the pace of frames allowed while it moved.
    run.context.repaint_now();
    // A step's end that could not be written is no success: what came after it (the install's default screen
    // settings) would change the file before the next check could settle the step by it.
    if (!run.counters.cut_short)
        if (const auto& held = run.ledger.held_back()) {
            run.counters.cut_short = fmt::format(
                "The launcher could not write its record of the game folder ({}), so the update stopped there.",
                held->text);
            run.counters.kind = failure_kind(*held);
        }
    run.context.meter.start(0);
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
    // What came over the network is said where it was less than the files' sizes (a large file by its chunks).
    const std::string bytes = format_size(c.came_down) != format_size(c.planned_bytes) && c.came_down < c.planned_bytes
                                  ? fmt::format("{}; {} came down", format_size(c.planned_bytes), format_size(c.came_down))
                                  : format_size(c.planned_bytes);
    if (c.kept == 0) return fmt::format("Updated {} ({}) from the realm.", file_count(c.updated), bytes);
    return fmt::format("{} updated ({}), {} of yours kept.", file_count(c.updated), bytes, c.kept);
}

std::string with_summary(std::string text, const std::string& summary) {
    if (summary.empty()) return text;
    return text.empty() ? summary : text + " " + summary;
}

std::string take_back(Run& run) {
    if (run.manifest.removed.empty()) return {};  // the realm took nothing back
    TakeBackInput input{run.game, run.context.launcher_folder, run.launcher_exe, {}, &run.ledger, run.realm()};
    const std::string game_key = path_key(utf8_of(run.game));
    for (const auto& [key, hash] : run.current) input.present.insert(game_key + "/" + key);
    // The taken-back files are not listed any more, so the look above never saw them: look for them here.
    for (const RemovedFile& removed : run.manifest.removed) {
        const auto file = run.fs.existing_case(run.game, removed.path);
        if (const auto info = run.fs.stat(file); info && info->is_file()) input.present.insert(path_key(utf8_of(file)));
    }
    const TakeBackResult result = take_back_files(
        input, run.manifest, run.cache, run.hash, [&](const std::string& title) { run.progress(Phase::Working, title); },
        run.fs);
    return result.summary;
}

// A realm's file leaves the ledger once it is no longer there: whatever the player puts at that path later is
// theirs, and is kept in realm-backup before a realm's file replaces it.
// After every listed file was hashed, the cache below the folder is what was hashed: entries for files the realm
// no longer lists there (or that went) go.
void forget_unlisted_hashes(Run& run) {
    std::set<std::string> hashed;
    for (const ManifestFile& file : run.manifest.files) {
        hashed.insert(cache_key(run.target_of(file)));
        hashed.insert(cache_key(path_from_utf8(run.game_prefix + file.path)));
    }
    const std::string below = cache_key(path_from_utf8(run.game_prefix));
    std::vector<std::string> stale;
    for (const auto& [key, entry] : run.cache.entries())
        if (key.starts_with(below) && !hashed.contains(key)) stale.push_back(key);
    for (const std::string& key : stale) run.cache.remove(key);
}

void forget_files_gone(Run& run) {
    std::set<std::string> listed;
    for (const ManifestFile& file : run.manifest.files) listed.insert(file.key);
    std::vector<LedgerChange> gone;
    // However many records there are, each folder is listed once.
    platform::CaseLookup lookup(run.fs);
    for (const auto& [key, entry] : run.ledger.records().entries()) {
        if (entry.wrote.empty() && entry.left.empty()) continue;
        if (listed.contains(key) && run.current.contains(key)) continue;  // the look just read it
        if (!lookup.there(run.game, key)) gone.push_back({Kind::Forget, key});
    }
    (void)run.ledger.note(gone);
}

void publish(Run& run, bool up_to_date, const std::string& fingerprint, std::vector<std::string> notes,
             std::string settings_note) {
    run.context.status->update([&](StatusData& data) {
        data.up_to_date = up_to_date;
        data.verified_fingerprint = fingerprint;
        // A folder just brought up to the realm's list is newer news than any earlier poll.
        if (up_to_date) data.polled.reset();
        data.kept_notes = std::move(notes);
        data.settings_note = std::move(settings_note);
    });
    run.context.repaint_now();
}

void write_records(Run& run) {
    if (run.cache.changed()) (void)write_hash_cache(run.context.launcher_folder, run.cache, run.fs);
}

// A kept chunk list is only of use for the copy the launcher left at a listed path: any other (one a kill left
// behind, that of a file since taken back) goes.
void forget_old_chunk_lists(Run& run) {
    std::set<std::string> current;
    for (const ManifestFile& file : run.manifest.files)
        if (const std::string left = run.ledger.left(file.key); !left.empty()) current.insert(ascii_lower(left));
    const auto folder = chunk_lists_folder(run.context.launcher_folder);
    const auto kept = run.fs.list(folder);
    if (!kept) return;
    for (const auto& entry : *kept)
        if (entry.info.is_file() && !current.contains(utf8_of(entry.name))) (void)run.fs.remove(folder / entry.name);
}

}  // namespace

std::string kept_chunk_list_text(std::string_view file_sha256, std::string_view list) {
    return fmt::format("{} {}\n", ascii_lower(file_sha256), sha256_bytes(list)) + std::string(list);
}

std::optional<std::string> read_kept_chunk_list(std::string_view text, std::string_view file_sha256) {
    constexpr std::size_t header = 64 + 1 + 64 + 1;
    if (text.size() < header || text[64] != ' ' || text[header - 1] != '\n') return std::nullopt;
    const std::string_view list = text.substr(header);
    if (!iequals_ascii(text.substr(0, 64), file_sha256) || text.substr(65, 64) != sha256_bytes(list)) return std::nullopt;
    return std::string(list);
}

std::optional<ChunkPlan> plan_by_chunks(JobContext& context, const FolderLedger& ledger, const ManifestFile& file,
                                        const std::filesystem::path& target, const std::optional<std::string>& there) {
    if ((file.chunks.chunks.empty() && !file.chunk_index) || file.owned || !ledger.is_realms(file.key)) return std::nullopt;
    SiteClient& client = context.client();
    if (client.ranges() == RangeSupport::None) return std::nullopt;
    platform::FileSystem& fs = context.files();
    if (const auto info = fs.stat(target); !info || !info->is_file() || info->link) return std::nullopt;
    ChunkPlan plan;
    if (file.chunk_index) {
        // The index is a file of its own, named by its hash in the realm's list: what comes is checked like any.
        const auto bytes = fetch_file_bytes(client, file.chunk_index->sha256, file.chunk_index->size);
        if (!bytes) return std::nullopt;
        plan.comes_down = bytes->size();
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (bytes->size() != file.chunk_index->size || !iequals_ascii(sha256_bytes(text), file.chunk_index->sha256))
            return std::nullopt;
        auto list = parse_chunk_index(text, file.size);
        if (!list) return std::nullopt;
        plan.list = std::move(*list);
        plan.kept_text = std::string(text);
    } else {
        plan.list = file.chunks;
        plan.kept_text = chunk_index_bytes(file.chunks);
    }
    // The list kept for what the launcher last left there spares reading that copy to cut it again, when the copy
    // is still that file and the list is whole; even then it is only a hint, each chunk is checked as it is taken.
    std::optional<ChunkList> hint;
    const auto size = fs.file_size(target);
    if (const std::string left = ledger.left(file.key); !left.empty() && size && there)
        if (const auto kept = fs.read(chunk_list_path(context.launcher_folder, left))) {
            const auto list = same_hash(*there, left) ? read_kept_chunk_list(*kept, left) : std::nullopt;
            // One that does not read, or is not for the copy there, stands as a list that fits nothing, so it goes.
            hint = (list ? parse_chunk_index(*list, *size) : std::nullopt).value_or(ChunkList{0xff, 0, {}});
        }
    plan.held = held_chunks(target, plan.list.shape, hint, fs, context.stop);
    plan.comes_down += bytes_not_held(plan.list, plan.held);
    return plan;
}

std::expected<std::uint64_t, StepFailure> bring_realm_file(JobContext& context, FolderLedger& ledger,
                                                           const ManifestFile& file, const std::string& detail,
                                                           const std::optional<std::filesystem::path>& located,
                                                           std::optional<ChunkPlan>* weighed) {
    const std::filesystem::path& game_folder = ledger.game_folder();
    // A ledger that takes no step holds this one back before anything is looked at: its realm-backup may lead out
    // of the folder.
    if (const auto& held = ledger.held_back())
        return std::unexpected(StepFailure{ledger_failure_text(file.path, *held), true, failure_kind(*held)});
    // Over the player's copy where its name differs only in letter case, as on Windows, never beside it.
    platform::FileSystem& fs = context.files();
    // Where the look found it when it has looked: matching the letter case again would list the folder once more
    // for every file it brings.
    const auto target = located ? *located : fs.existing_case(game_folder, file.path);
    const auto relative = generic_utf8_of(target.lexically_relative(game_folder));
    if (auto made = fs.create_directories(target.parent_path()); !made)
        return std::unexpected(
            StepFailure{fmt::format("{} could not be made ({}).", utf8_of(target.parent_path()), made.error().text),
                        false, failure_kind(made.error())});
    // A file the system cannot look for may be the player's: it is not replaced blindly.
    const auto there = fs.exists(target);
    if (!there)
        return std::unexpected(StepFailure{
            fmt::format("{} was not replaced: it could not be looked at ({}).", file.path, there.error().text)});
    const auto backup = fs.existing_case(game_folder / "realm-backup", relative);
    const auto kept_already = *there ? fs.exists(backup) : std::expected<bool, platform::SystemError>(false);
    if (!kept_already)
        return std::unexpected(
            StepFailure{fmt::format("{} was not replaced: its original could not be kept in realm-backup ({}).",
                                    file.path, kept_already.error().text)});
    // The player's own file (no realm put it there) is kept once before anything replaces it.
    if (*there && !*kept_already && !ledger.is_realms(file.key)) {
        if (auto begun = ledger.begin(file.key, LedgerStep::KeepOriginal); !begun)
            return std::unexpected(StepFailure{ledger_failure_text(file.path, begun.error()), true, failure_kind(begun.error())});
        if (auto kept = keep_original(game_folder, relative, fs, context.stop); !kept) {
            ledger.finish(file.key, {});
            return std::unexpected(
                StepFailure{fmt::format("{} was not replaced: its original could not be kept in realm-backup ({}).",
                                        file.path, kept.error().text),
                            false, failure_kind(kept.error())});
        }
        // A stop while the copy is hashed keeps it, with its hash unknown, as a hash that fails does.
        const auto original = file_hasher(fs, context.stop)(backup);
        ledger.finish(file.key, {{LedgerChange::Kind::Original, file.key, {}, original ? ascii_lower(*original) : "-"}});
        if (context.stopped())
            return std::unexpected(StepFailure{fmt::format("{}: {}", file.path, STOPPED_SHORT)});
    }
    // Written down before the file arrives: after a kill, the ledger finds whether it did by its hash.
    if (auto begun = ledger.begin(file.key, LedgerStep::Place, context.site, file.sha256); !begun)
        return std::unexpected(StepFailure{ledger_failure_text(file.path, begun.error()), true, failure_kind(begun.error())});
    context.progress(Phase::Updating, "Downloading the realm's files", detail, 0);
    const auto part = part_path(target);
    // A realm's own copy of a large file gives what it already holds of the new one; a file of the player's is
    // never read for that.
    std::optional<ChunkPlan> own;
    if (!weighed && *there) own = plan_by_chunks(context, ledger, file, target);
    ChunkPlan* plan = weighed ? (*weighed ? &**weighed : nullptr) : (own ? &*own : nullptr);
    // The index came over the network when the plan was made.
    std::uint64_t came = plan && file.chunk_index ? plan->kept_text.size() : 0;
    std::expected<void, std::string> downloaded;
    bool whole = true, list_wrong = false;
    const std::string left = ledger.left(file.key);
    if (plan) {
        const auto fetched = download_by_chunks(
            context.client(), file.sha256, file.size, plan->list, target, plan->held, part,
            [&](std::uint64_t got, std::uint64_t to_fetch) {
                const double fraction = to_fetch == 0 ? 1.0 : static_cast<double>(got) / static_cast<double>(to_fetch);
                context.meter.at(came + got);
                context.progress(Phase::Updating, "Downloading the realm's files", detail, static_cast<float>(fraction));
            },
            fs, context.stop);
        came += fetched ? *fetched : fetched.error().fetched;
        whole = !fetched && fetched.error().whole_instead;
        list_wrong = !fetched && fetched.error().list_wrong;
        if (!whole && !fetched) downloaded = std::unexpected(fetched.error().text);
        // A kept list seen not to match the copy it was kept for is no use to the next update either.
        if (plan->held.hint_failed && !left.empty()) (void)fs.remove(chunk_list_path(context.launcher_folder, left));
    }
    if (whole) {
        const std::uint64_t before = came;
        // What an earlier attempt left in the .part came then, not now: the count goes on from it, unless the site
        // starts the file over.
        const std::uint64_t resumed = resumable_part(context.client(), fs, part, file.size);
        std::optional<bool> restarted;
        downloaded = download_verified(context.client(), file.sha256, file.size, part, [&](std::uint64_t done) {
            const double fraction = file.size == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(file.size);
            if (!restarted) restarted = done <= resumed;
            came = before + (*restarted ? done : done - resumed);
            context.meter.at(came);
            context.progress(Phase::Updating, "Downloading the realm's files", detail, static_cast<float>(fraction));
        }, fs);
    }
    if (!downloaded) {
        ledger.finish(file.key, {});
        return std::unexpected(StepFailure{fmt::format("{}: {}", file.path, downloaded.error())});
    }
    // The copy there goes with its list; the new copy's list is kept for its next update (unless it was seen not to
    // make it) before it is put in place, so a kill at any moment leaves at most one list for the file.
    if (!left.empty() && !iequals_ascii(left, file.sha256)) (void)fs.remove(chunk_list_path(context.launcher_folder, left));
    if ((!file.chunks.chunks.empty() || file.chunk_index) && !list_wrong) {
        const auto kept = chunk_list_path(context.launcher_folder, file.sha256);
        const std::string text = plan ? plan->kept_text : file.chunk_index ? std::string() : chunk_index_bytes(file.chunks);
        if (!text.empty() && fs.create_directories(kept.parent_path()))
            (void)write_replacing(kept, kept_chunk_list_text(file.sha256, text), fs);
    }
    if (auto placed = place_file(part, target, fs); !placed) {
        ledger.finish(file.key, {});
        return std::unexpected(StepFailure{place_failure_text(placed.error(), file.path), is_in_use(placed.error()),
                                           failure_kind(placed.error())});
    }
    ledger.finish(file.key, {{LedgerChange::Kind::Wrote, file.key, context.site, ascii_lower(file.sha256)}});
    return came;
}

std::vector<std::string> kept_notes(const std::filesystem::path& game_folder, const Manifest& manifest,
                                    const std::map<std::string, std::string>& current_hashes,
                                    platform::FileSystem& fs) {
    std::vector<std::string> notes;
    for (const ManifestFile& file : manifest.files) {
        if (!file.owned) continue;
        const auto beside = fs.existing_case(game_folder, file.path + std::string(BESIDE_SUFFIX));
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

std::string waiting_update_text(std::uint64_t bytes) {
    return fmt::format("An update of {} waits for you: press Update when you want it to come down.", format_size(bytes));
}

std::string no_room_text(std::uint64_t needed, std::uint64_t free) {
    return fmt::format("The update needs {} more free space on the game's drive ({} to bring down and keep, {} free), so "
                       "nothing was changed.",
                       format_size(needed - free), format_size(needed), format_size(free));
}

std::shared_ptr<std::future<LookAhead>> look_ahead(JobContext& context, const std::filesystem::path& game_folder) {
    if (!context.runner) return nullptr;
    auto promise = std::make_shared<std::promise<LookAhead>>();
    auto future = std::make_shared<std::future<LookAhead>>(promise->get_future());
    try {
        // It reads through the job's own file system and ends with the job (Cancel) as with the runner.
        context.runner->start([promise, &fs = context.files(), job = context.stop,
                               launcher_folder = context.launcher_folder,
                               prefix = cache_key(game_folder / std::filesystem::path())](std::stop_token runner) {
            const auto stopped = [&] { return runner.stop_requested() || job.stop_requested(); };
            LookAhead ahead;
            try {
                ahead.cache = read_hash_cache(launcher_folder, fs);
                const StampReader stamp = stamp_reader(fs);
                ahead.stamps.reserve(ahead.cache.size());
                for (const auto& [key, entry] : ahead.cache.entries()) {
                    if (stopped()) break;
                    if (key.starts_with(prefix)) ahead.stamps.emplace(key, stamp(path_from_utf8(key)));
                }
                ahead.read = !stopped();
            } catch (...) {
                ahead = {};  // not used: the check reads for itself
            }
            promise->set_value(std::move(ahead));
        });
    } catch (...) {
        return nullptr;  // no thread to spare: the check reads for itself
    }
    return future;
}

std::expected<std::string, Failure> check_and_update(JobContext& context, const Manifest& manifest,
                                                         const std::filesystem::path& game_folder,
                                                         const CheckSeams& seams) {
    platform::FileSystem& fs = context.files();
    context.client().set_ranges(RangeSupport::Several);  // each check gives the site's ranges a new chance
    if (const auto folder = fs.stat(game_folder); !folder || !folder->is_folder()) {
        take_old_records(context);  // what they said went with the folder
        return std::unexpected(Failure{
            FailureKind::Other,
            fmt::format("The game folder {} is not there any more. Install again to choose it.", utf8_of(game_folder))});
    }

    // The look stops between a file's chunks; so does the ledger's settling of a step a kill left open, which then
    // leaves the step pending, so a stop cannot make it misjudge whose file is there.
    std::optional<LookAhead> ahead;
    if (seams.ahead && seams.ahead->valid())
        if (LookAhead got = seams.ahead->get(); got.read) ahead = std::move(got);
    const FileHasher hasher = seams.hash ? seams.hash : file_hasher(fs, context.stop);
    Run run{context,
            manifest,
            game_folder,
            fs,
            hasher,
            stamp_reader(fs),
            // The running launcher (and its aside copies): a launcher that runs from the game folder must never take
            // itself back.
            context.system.executable,
            ahead ? std::move(ahead->cache) : read_hash_cache(context.launcher_folder, fs),
            seams.plan_only ? FolderLedger::open(game_folder, fs, hasher, FolderLedger::Access::Unlocked)
                            : open_folder_ledger(context, game_folder, hasher),
            {},
            {},
            {}};
    // A stop leaves the folder and its ledger as a kill between two steps would; the worker says it stopped.
    const auto stopped = [&] { return std::unexpected(Failure{FailureKind::Stopped, std::string(STOPPED_SHORT)}); };
    look(run, ahead ? &*ahead : nullptr, seams.every_file);
    if (context.stopped()) return stopped();
    if (seams.every_file) forget_unlisted_hashes(run);
    if (seams.plan_only) {
        std::vector<Action> actions = classify(run);
        weigh(run, actions);
        if (context.stopped()) return stopped();
        return plan_text(run, actions);
    }
    forget_files_gone(run);
    if (run.cache.changed()) (void)write_hash_cache(context.launcher_folder, run.cache, run.fs);
    std::vector<Action> actions = classify(run);

    if (actions.empty()) {
        context.publish([](StatusData& data) { data.waiting_update = 0; });
        const std::string fingerprint = write_realm_files(game_folder, manifest.files, run.fs);
        publish(run, true, fingerprint, kept_notes(game_folder, manifest, run.current, run.fs),
                settings_needing_a_look(game_folder, {}, run.fs));
        const std::string summary = take_back(run);
        write_records(run);
        forget_old_chunk_lists(run);
        return with_summary(fmt::format("Up to date. {} checked against the realm.", file_count(manifest.files.size())),
                            summary);
    }

    // Above the player's threshold an update waits for their click; the check has still looked, and says how much.
    const std::optional<double> ask_above = context.state().ask_above;
    weigh(run, actions);
    if (context.stopped()) {
        write_records(run);
        return stopped();
    }
    if (!seams.approved && ask_above && run.counters.coming_bytes > megabytes_as_bytes(*ask_above)) {
        write_records(run);
        context.publish([&](StatusData& data) {
            data.up_to_date = false;
            data.waiting_update = run.counters.coming_bytes;
        });
        return waiting_update_text(run.counters.coming_bytes);
    }
    context.publish([](StatusData& data) { data.waiting_update = 0; });
    // Nothing starts that the drive cannot hold: a disk that fills mid-way loses nothing, but it is better not begun.
    const auto free = context.system.space->free_bytes(game_folder);
    if (const std::uint64_t needed = room_needed(run, actions); free && *free < needed) {
        write_records(run);
        // An update above the threshold still waits for the player's click: one press brings it once there is room.
        if (ask_above && run.counters.coming_bytes > megabytes_as_bytes(*ask_above))
            context.publish([&](StatusData& data) { data.waiting_update = run.counters.coming_bytes; });
        return std::unexpected(Failure{FailureKind::DiskFull, no_room_text(needed, *free)});
    }
    act(run, actions);
    if (context.stopped()) {
        if (run.cache.changed()) (void)write_hash_cache(context.launcher_folder, run.cache, run.fs);
        return stopped();
    }
    const std::string summary = take_back(run);
    write_records(run);
    const bool clean = run.counters.failures.empty() && !run.counters.cut_short;
    const std::string fingerprint = clean ? write_realm_files(game_folder, manifest.files, run.fs) : std::string();
    forget_old_chunk_lists(run);
    for (const ManifestFile& file : manifest.files)
        if (file.owned) {
            if (auto hash = current_hash(run.cache, run.target_of(file), run.hash, run.stamp)) run.current[file.key] = *hash;
            else run.current.erase(file.key);
        }
    if (run.cache.changed()) (void)write_hash_cache(context.launcher_folder, run.cache, run.fs);
    publish(run, clean, fingerprint, kept_notes(game_folder, manifest, run.current, run.fs),
            settings_needing_a_look(game_folder, run.counters.updated_paths, run.fs));

    const std::string text = with_summary(closing_text(run.counters), summary);
    if (!clean) return std::unexpected(Failure{run.counters.kind, text});
    return text;
}

}  // namespace larkspire
