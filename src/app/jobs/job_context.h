// What a realm's jobs run with and report through, and how a job fails. Every job includes this; only the worker
// knows every job.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "app/jobs/status.h"
#include "net/site_client.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace larkspire {

class Runner;

// Values kept by their type, copied with the context like its other members.
class JobKeep {
public:
    template <typename T>
    void put(T value) {
        slots_[std::type_index(typeid(T))] = std::move(value);
    }
    // The value of that type; a new, empty one when none was put.
    template <typename T>
    T& get() {
        std::any& slot = slots_[std::type_index(typeid(T))];
        if (!slot.has_value()) slot = T{};
        return std::any_cast<T&>(slot);
    }
    template <typename T>
    const T* find() const {
        const auto found = slots_.find(std::type_index(typeid(T)));
        return found == slots_.end() ? nullptr : std::any_cast<T>(&found->second);
    }

private:
    std::map<std::type_index, std::any> slots_;
};

// A + b, or the largest count when that does not fit: sizes the site lists may be anything.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// An update's bytes as they come: the files done, the one under way, and the rate over the last few seconds.
class ByteMeter {
public:
    void start(std::uint64_t total);  // 0: not counting
    void at(std::uint64_t in_file);   // how far the file under way is
    void file_done(std::uint64_t size);
    std::uint64_t total() const { return total_; }
    std::uint64_t done() const { return finished_ + current_; }
    double per_second() const;

private:
    std::uint64_t total_ = 0, finished_ = 0, current_ = 0;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples_;
};

// The list this realm's launcher last verified, with the site's ETag for it, for asking whether it changed; none
// when there is no ETag to ask with.
inline std::optional<KnownList> known_list(SharedStatus& status) {
    return status.update([](const StatusData& data) -> std::optional<KnownList> {
        if (!data.state.last_manifest || data.state.last_manifest_etag.empty()) return std::nullopt;
        return KnownList{data.state.last_manifest_etag, data.state.last_manifest};
    });
}

// What a realm's jobs run with, and the one way they report: progress, changes to the shared status, changes to
// the launcher state, and the manifest. Built with designated initialisers; the worker that runs the jobs keeps it.
struct JobContext {
    // The machine every job reaches the game folder, the launcher's files, processes and free space through; tests
    // give one whose parts fail, kill or live in memory.
    platform::System system;
    std::string site{};
    std::filesystem::path launcher_folder{};
    std::shared_ptr<SharedStatus> status{};
    RepaintCallback repaint{};
    bool chosen_realm = false;
    SiteTimeouts timeouts{};
    // How the realm's file list must be signed (no keys: taken unsigned); the launcher's is realm_trust's.
    ManifestTrust trust{};
    // How long a job waits for another job (another launcher, the command line) to let go of a folder it changes.
    std::chrono::milliseconds lock_wait = std::chrono::minutes(2);
    // What one kind of job keeps for a later one (the logs gathered, for sending) or is given only in the launcher
    // itself (its way of replacing itself), held by type so the context knows no job.
    JobKeep kept{};
    platform::FileSystem& files() const { return *system.files; }

    // Asked when the player cancels or the launcher closes: the job stops at its next safe point (between files,
    // between a download's pieces), leaving what a kill there would leave, so the next run goes on from it.
    std::stop_token stop{};
    bool stopped() const { return stop.stop_requested(); }
    // A cap on download speed for this run (MB/s) over the state's own (the command line's --limit-rate); none: the
    // state's.
    std::optional<double> download_limit{};
    // The bytes of the update under way, shown with the progress of its downloads.
    ByteMeter meter{};
    // Where a job may start a task beside itself (the worker's own runner); none: it does everything in turn.
    Runner* runner = nullptr;

    // The realm's site, reached with the timeouts above; made at first use. Its transfers end when the job is
    // asked to stop.
    SiteClient& client();

    // The job's progress; a fraction from 0 to 1 when it knows how far it is.
    void progress(Phase phase, std::string title, std::string detail = {}, std::optional<float> fraction = std::nullopt);
    // Changes the shared status under its lock, then (outside it) asks the window to draw again.
    template <typename Change>
    auto publish(Change&& change) {
        using Result = decltype(change(std::declval<StatusData&>()));
        if constexpr (std::is_void_v<Result>) {
            status->update(std::forward<Change>(change));
            repaint_now();
        } else {
            auto result = status->update(std::forward<Change>(change));
            repaint_now();
            return result;
        }
    }
    void repaint_now() const {
        if (repaint) repaint();
    }
    // A copy of the realm's state, taken under the lock.
    LauncherState state() const;
    // Changes the state under the lock, then (outside it) repaints and saves the copy. A failed save is ignored:
    // the state in memory stays authoritative for the rest of the run.
    void change_state(const std::function<void(LauncherState&)>& change);
    // Asks the site what is current; on success the manifest and its text are kept (`keep`: in the state file
    // too; a plan writes nothing), else the older one is shown.
    std::expected<std::shared_ptr<const Manifest>, Failure> fetch_manifest(bool keep = true);

    std::optional<SiteClient> connection{};  // made by client() at first use

    // The progress last drawn: the window is asked to draw again when what it says changes, and a moving count
    // or gauge at most a few times a second.
    struct Drawn {
        std::chrono::steady_clock::time_point at{};
        Phase phase = Phase::Working;
        std::string title{}, detail{};
    };
    Drawn drawn{};
};

// The one way a job fails: with the sentence the player reads, and what kind of failure it was.
Outcome failed(std::string text, FailureKind kind = FailureKind::Other);
Outcome failed(const Failure& failure);

// What a job says on its way out when it was asked to stop; the worker gives the player the job's own sentence.
inline constexpr std::string_view STOPPED_SHORT = "Stopped.";

inline constexpr const char* INTERNAL_FAULT =
    "Something went wrong inside the launcher. Send logs and tell the realm's admins.";

}  // namespace larkspire
