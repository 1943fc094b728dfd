// What a realm's worker tells the window: one SharedStatus per realm context, behind one lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/failure.h"
#include "core/base.h"
#include "core/manifest.h"
#include "core/state.h"

namespace larkspire {

// How a closing line or a notice reads: plain advice, good news, or the thing did not happen. The window draws
// each in its colour (parchment or gold, green, red) and the command line's exit code follows it.
enum class Tone : std::uint8_t { Plain = 0, Success = 1, Failed = 2 };

struct Outcome {
    Tone tone = Tone::Plain;
    std::string text;  // empty: no closing line
    // A failed outcome's kind, and, when a fault inside the launcher ended the job, what the job was doing.
    FailureKind kind = FailureKind::None;
    std::string doing{};

    bool operator==(const Outcome&) const = default;
};

// What kind of work a job is doing, for the busy button's caption.
// Waiting: for another job (another launcher, the command line) to let go of a folder; a stop ends it.
enum class Phase : std::uint8_t { Working, Checking, Updating, Installing, Starting, Waiting };

struct Progress {
    std::string title;
    std::string detail;
    float fraction = 0;
    bool has_fraction = false;
    Phase phase = Phase::Working;
    // While an update brings files down: how far it is in bytes, and how fast they came over the last seconds.
    std::uint64_t bytes_done = 0, bytes_total = 0;
    double bytes_per_second = 0;
    std::chrono::steady_clock::time_point counted{};  // when those were counted; a line that stalls counts no more
};

// The install page's look at a candidate 1.10f folder.
struct FolderLook {
    std::string folder;
    BaseCheck check;
    std::vector<std::string> extras;

    bool operator==(const FolderLook&) const = default;
};

// One file of the gathered logs, as the send-logs page lists it.
struct LogSummaryItem {
    std::string name;
    std::uint64_t size = 0;
    bool dump = false;
    bool operator==(const LogSummaryItem&) const = default;
};

// What the quiet poll found: the site asked, the fingerprint of the realm's files, the manifest's revision.
struct PollResult {
    std::string site;
    std::string fingerprint;
    std::string revision;
    bool operator==(const PollResult&) const = default;
};

// The members the window reads; a copy of them is one frame's snapshot.
// A sentence for the window that is not a job's outcome (Play's, chiefly).
struct Notice {
    Tone tone = Tone::Plain;
    std::string text;
    bool operator==(const Notice&) const = default;
};

// Asks the window to draw again; called from any thread.
using RepaintCallback = std::function<void()>;

// Said after the site's failure while nothing is installed: the window asks the site again by itself.
inline constexpr std::string_view INSTALL_WAITS_FOR_SITE =
    "Installing needs the realm's site: INSTALL comes back once it answers.";

// What the window is told, as against the state it reads: each is handled once, at the start of the next frame.
struct QuitNow {};  // the launcher's new build has taken over
struct CheckNow {};  // the game closed, or a site that had not answered does now
struct FileChanged {  // a file of the game folder came down that a page may be showing
    std::string key;  // its path key
};
struct PlayNotice {  // Play's word for the home page, in place of the last
    std::optional<Notice> notice;
    std::optional<std::string> gateway_file_link;
};
using WindowEvent = std::variant<QuitNow, CheckNow, FileChanged, PlayNotice>;

struct StatusData {
    bool busy = false;
    bool up_to_date = false;
    // The bytes of an update that waits for the player's click (above their threshold); 0: none waits.
    std::uint64_t waiting_update = 0;
    bool game_running = false;
    Progress progress;
    Outcome outcome;
    std::shared_ptr<const Manifest> manifest;  // shared read-only, so a snapshot is cheap
    LauncherState state;
    std::string verified_fingerprint;
    std::vector<std::string> kept_notes;
    std::string settings_note;
    std::optional<FolderLook> folder_look;
    std::string logs_link;
    std::vector<LogSummaryItem> log_summary;
    std::string gl_version;
    std::uint64_t art_generation = 0;
    std::uint64_t picture_generation = 0;
    std::optional<PollResult> polled;  // the quiet poll's last answer for this realm
    bool site_answered = false;        // the last ask of the site (a check's or the poll's) had its answer
};

class SharedStatus {
public:
    StatusData snapshot() const {
        std::lock_guard lock(mutex_);
        return data_;
    }

    // Runs a short change under the lock; never do I/O or take another lock inside.
    template <typename Change>
    auto update(Change&& change) {
        std::lock_guard lock(mutex_);
        return change(data_);
    }

    // Tells the window; the caller then asks for a repaint so the frame that handles it comes.
    void post(WindowEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // What was posted since the last call, oldest first.
    std::vector<WindowEvent> take_events() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    mutable std::mutex mutex_;
    StatusData data_;
    std::vector<WindowEvent> events_;
};

}  // namespace larkspire
