// What the window's screens say and offer, worked out from one frame's snapshot: the home status line, the busy
// button, the options menu, the realm list's state lines and the notes meant for the player. No drawing here.
#pragma once

#include "platform/file_system.h"

#include <filesystem>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/status.h"
#include "core/home.h"

namespace larkspire {

enum class Screen : std::uint8_t { Home = 0, Install = 1, Video = 2, SendLogs = 3 };

enum class Colour : std::uint8_t { Muted, Amber, Green, Red, Gold, Parchment };

struct HomeStatus {
    std::string text;
    Colour colour = Colour::Muted;
    std::string hint;
    bool operator==(const HomeStatus&) const = default;
};

// The quiet poll saw files the last completed check did not, and nothing runs that would make that moot.
bool update_is_out(const StatusData& snapshot, const std::optional<PollResult>& poll, std::string_view site);

HomeStatus home_status(const StatusData& snapshot, const std::optional<PollResult>& poll, std::string_view site);

// The busy main button's caption for the job's phase.
std::string_view busy_caption(Phase phase);
// An update's bytes for the busy caption, "48 MB of 312 MB · 6.1 MB/s · 45 s left" (the rate and time once known),
// or nothing when the job does not count bytes.
// How far an update is in bytes, how fast they come and how long is left; a line that sent nothing for two
// seconds comes at 0.0 MB/s, with no time left said.
std::string byte_progress_text(const Progress& progress,
                               std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The main button's words: the busy caption (with the whole percent when the job gives one), else PLAY or INSTALL.
std::string main_button_caption(const StatusData& snapshot);

// A check, an update or an install can be stopped: the busy button offers it.
bool can_cancel(const StatusData& snapshot);
inline constexpr std::string_view CANCEL_CAPTION = "CANCEL";

// Nothing installed and the site not heard from: INSTALL waits (disabled) until the site answers.
bool install_waits_for_site(const StatusData& snapshot);

// Which of the options menu's five entries carry their action.
struct OptionsMenu {
    bool check_files = false, video = false, send_logs = false, open_folder = false, install_again = false;
    bool operator==(const OptionsMenu&) const = default;
};
OptionsMenu options_menu(bool busy, bool game_running, bool installed);

// A realm's line in the realm list: its state word, and its patch when it has one.
std::string realm_state_line(const StatusData& snapshot, bool update_out);

// The realm's name as the window and the command line show it (and name its install folder after): what its
// manifest calls it, else the realm list's name, as a display name.
std::string realm_display_name(const KnownRealm& entry, const Manifest* manifest);

// The options menu's download speed limits, in MB/s, beside Off; a value saved some other way is shown too.
inline constexpr std::array<double, 6> DOWNLOAD_LIMIT_CHOICES = {1, 2, 5, 10, 20, 50};
// "5 MB/s", "2.5 MB/s", or "off".
std::string download_limit_text(std::optional<double> limit);
// A choice of the options menu kept in the realm's state file (the download limit, the threshold for asking); a
// job reads it at its next request or check.
void remember_choice(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                     std::optional<double> LauncherState::*setting, std::optional<double> value);

// The options menu's thresholds above which an update waits for a click, in MB, beside Never ask.
inline constexpr std::array<double, 4> ASK_ABOVE_CHOICES = {100, 500, 1024, 5120};
// "500 MB", "1.0 GB", or "never".
std::string ask_above_text(std::optional<double> megabytes);
// The button of an update that waits: "Update: 312 MB".
std::string update_button_label(std::uint64_t bytes);

// A home-page action the player triggered, carried out after the page is drawn.
struct HomeAction {
    enum class Kind : std::uint8_t {
        Play, Install, CheckForUpdates, VerifyEveryFile, VideoOptions, SendLogs, OpenGameFolder, OpenLink, ChooseRealm,
        Cancel, LimitDownloads, AskAbove, ApproveUpdate
    };
    Kind kind = Kind::Play;
    std::string link;        // OpenLink
    std::size_t realm = 0;   // ChooseRealm
    std::optional<double> limit{};  // LimitDownloads, AskAbove (MB): none is off
};

struct NavigationItem {
    std::string label;
    std::string link;  // empty: this page
};
std::vector<NavigationItem> navigation_items(std::string_view site, const std::optional<PatchNote>& patch);

// One note of the "For you" panel, with its link when it has one.
struct PlayerNote {
    std::string text;
    Colour colour = Colour::Gold;
    std::string link_text;
    std::string link;
    bool operator==(const PlayerNote&) const = default;
};

struct NoteSources {
    const StatusData* snapshot = nullptr;
    const std::optional<Notice>* notice = nullptr;
    std::string gateway_file_link;
    std::optional<std::string> low_gl;  // the short OpenGL version when below 3.3
    std::string site;
    bool test_realm = false;
};
std::vector<PlayerNote> player_notes(const NoteSources& sources);

// What the send-logs page and the command line both say about the gathered logs.
inline constexpr std::string_view LOGS_INTRO =
    "These go to the realm's admins. Your computer's name, your Windows user name and private network addresses are "
    "blanked out first.";
inline constexpr std::string_view DUMPS_WARNING = "Dumps can hold more than the logs show and cannot be blanked out.";
struct LogCounts {
    std::size_t texts = 0, dumps = 0;
    std::uint64_t text_bytes = 0, dump_bytes = 0;
    std::string texts_line() const;   // "3 files, 12 KB of text"
    std::string dumps_label() const;  // "Include 1 crash dump (2.0 MB)"
};
LogCounts count_logs(const std::vector<LogSummaryItem>& summary);

// What the video page and the command line say when SGD2FreeRes has nothing to offer.
inline constexpr std::string_view NO_FREERES_TEXT =
    "SGD2FreeResolution.json is not in the game folder, so the resolution can't be set here.";

// The folder the n-th pick (counting from 0) answers when LARKSPIRE_PICK lists them; nothing means cancelled.
std::optional<std::string> listed_pick(std::string_view list, std::size_t call);

}  // namespace larkspire
