#include "app/models/screens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "app/jobs/check.h"
#include "app/jobs/launcher_state.h"
#include "core/names.h"
#include "core/play.h"

namespace larkspire {

bool update_is_out(const StatusData& snapshot, const std::optional<PollResult>& poll, std::string_view site) {
    return poll && poll->site == site && snapshot.state.installed && !snapshot.game_running && !snapshot.busy &&
           poll->fingerprint != snapshot.verified_fingerprint;
}

HomeStatus home_status(const StatusData& snapshot, const std::optional<PollResult>& poll, std::string_view site) {
    // Under the line, the last failure's own sentence: the line alone never says why, and an update that is out
    // but did not come (no room on the drive) says why it did not.
    const std::string why = snapshot.outcome.tone == Tone::Failed ? snapshot.outcome.text : std::string();
    // An update the check found above the player's threshold: its size, and the button that brings it.
    if (snapshot.waiting_update > 0 && snapshot.state.installed && !snapshot.game_running && !snapshot.busy)
        return {"An update is out", Colour::Amber, why.empty() ? waiting_update_text(snapshot.waiting_update) : why};
    if (update_is_out(snapshot, poll, site)) {
        const std::string sent =
            poll->revision.empty() ? std::string("new files") : fmt::format("patch {}", poll->revision);
        return {"An update is out", Colour::Amber,
                why.empty() ? fmt::format("The realm has sent {} since the last check. Check for updates brings them down.", sent)
                            : why};
    }
    if (snapshot.game_running) return {"The game is running", Colour::Muted, "The launcher checks the files when it closes."};
    if (snapshot.busy) {
        const Progress& p = snapshot.progress;
        return {p.detail.empty() ? p.title : fmt::format("{}: {}", p.title, p.detail), Colour::Amber, {}};
    }
    if (!snapshot.state.installed) return {"Not installed on this computer", Colour::Muted, why};
    if (snapshot.up_to_date) return {"Up to date", Colour::Green, {}};
    if (!why.empty()) return {"The last check did not finish", Colour::Red, why};
    return {"Not checked against the realm yet", Colour::Muted, {}};
}

std::string_view busy_caption(Phase phase) {
    switch (phase) {
    case Phase::Checking: return "CHECKING";
    case Phase::Updating: return "UPDATING";
    case Phase::Installing: return "INSTALLING";
    case Phase::Starting: return "STARTING";
    case Phase::Waiting: return "WAITING";
    case Phase::Working: break;
    }
    return "WORKING";
}

std::string main_button_caption(const StatusData& snapshot) {
    if (snapshot.busy) {
        const std::string caption(busy_caption(snapshot.progress.phase));
        if (!snapshot.progress.has_fraction) return caption;
        const float fraction = std::clamp(snapshot.progress.fraction, 0.0f, 1.0f);
        return fmt::format("{} {}%", caption, static_cast<int>(fraction * 100));
    }
    return snapshot.state.installed ? "PLAY" : "INSTALL";
}

std::string byte_progress_text(const Progress& progress, std::chrono::steady_clock::time_point now) {
    if (progress.bytes_total == 0) return {};
    std::string text = fmt::format("{} of {}", format_size(progress.bytes_done), format_size(progress.bytes_total));
    const bool stalled = progress.counted != std::chrono::steady_clock::time_point{} &&
                         now - progress.counted > std::chrono::seconds(2) && progress.bytes_done < progress.bytes_total;
    if (stalled) return text + " · 0.0 MB/s";
    if (progress.bytes_per_second > 0) {
        const double left = static_cast<double>(progress.bytes_total - std::min(progress.bytes_done, progress.bytes_total)) /
                            progress.bytes_per_second;
        const auto seconds = static_cast<long long>(std::ceil(left));
        // MB as format_size writes them (2^20 bytes), so that the figures add up.
        text += fmt::format(" · {:.1f} MB/s · {}", progress.bytes_per_second / 1048576,
                            seconds < 90 ? fmt::format("{} s left", seconds)
                                         : fmt::format("{} min left", (seconds + 30) / 60));
    }
    return text;
}

bool can_cancel(const StatusData& snapshot) {
    const Phase phase = snapshot.progress.phase;
    return snapshot.busy && (phase == Phase::Checking || phase == Phase::Updating || phase == Phase::Installing ||
                             phase == Phase::Waiting);
}

bool install_waits_for_site(const StatusData& snapshot) {
    return !snapshot.state.installed && !snapshot.busy && !snapshot.site_answered;
}

OptionsMenu options_menu(bool busy, bool game_running, bool installed) {
    if (busy) return {false, false, false, installed, false};
    if (game_running) return {false, installed, true, installed, false};
    return {installed, installed, true, installed, true};
}

std::string realm_state_line(const StatusData& snapshot, bool update_out) {
    std::string word;
    if (snapshot.game_running) {
        word = "Playing";
    } else if (snapshot.busy) {
        const std::string_view caption = busy_caption(snapshot.progress.phase);
        word = caption.substr(0, 1);
        for (const char c : caption.substr(1)) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (update_out) {
        word = "An update is out";
    } else if (snapshot.up_to_date) {
        word = "Up to date";
    } else {
        word = snapshot.state.installed ? "Installed" : "Not installed";
    }
    if (snapshot.manifest && snapshot.manifest->home.patch)
        return fmt::format("{} · Patch {}", word, snapshot.manifest->home.patch->version);
    return word;
}

std::vector<NavigationItem> navigation_items(std::string_view site, const std::optional<PatchNote>& patch) {
    std::vector<NavigationItem> items{{"HOME", {}}};
    if (patch && !patch->url.empty()) items.push_back({"PATCH NOTES", patch->url});
    items.push_back({"COMPENDIUM", fmt::format("{}/compendium", site)});
    items.push_back({"LADDER", fmt::format("{}/ladder", site)});
    items.push_back({"REALM SITE", std::string(site)});
    return items;
}

std::vector<PlayerNote> player_notes(const NoteSources& sources) {
    std::vector<PlayerNote> notes;
    const StatusData& snapshot = *sources.snapshot;
    if (snapshot.manifest) {
        const auto& announcements = snapshot.manifest->announcements;
        for (std::size_t i = 0; i < announcements.size() && i < 2; ++i)
            notes.push_back({announcements[i].text, announcements[i].warn ? Colour::Amber : Colour::Gold, {}, {}});
    }
    if (sources.notice && *sources.notice) {
        const Notice& notice = **sources.notice;
        const Colour colour = notice.tone == Tone::Success ? Colour::Green : notice.tone == Tone::Failed ? Colour::Red : Colour::Gold;
        PlayerNote note{notice.text, colour, {}, {}};
        if (!sources.gateway_file_link.empty()) note.link_text = "Get the gateway file", note.link = sources.gateway_file_link;
        notes.push_back(std::move(note));
    }
    if (!snapshot.kept_notes.empty()) {
        std::string joined;
        for (const auto& kept : snapshot.kept_notes) joined += (joined.empty() ? "" : "\n") + kept;
        notes.push_back({joined, Colour::Amber, {}, {}});
    }
    if (!snapshot.settings_note.empty()) notes.push_back({snapshot.settings_note, Colour::Amber, {}, {}});
    if (sources.low_gl)
        notes.push_back(
            {fmt::format("This computer offers OpenGL {}; the game's renderer needs 3.3 or later. Update the "
                         "graphics card's driver from its maker's site.",
                         *sources.low_gl),
             Colour::Amber,
             {},
             {}});
    if (snapshot.state.installed && snapshot.state.played == false)
        notes.push_back({sources.test_realm ? "The game logs in with an account from the site. Your live account works "
                                              "here with its live password; an account made on the PTR's site is for "
                                              "the PTR only."
                                            : "The game logs in with an account from the site. Make one there before you "
                                              "press Play, if you have not yet.",
                         Colour::Gold, "Make an account", account_page(sources.site)});
    return notes;
}

std::optional<std::string> listed_pick(std::string_view list, std::size_t call) {
    std::size_t index = 0;
    while (true) {
        const auto end = list.find(';');
        const std::string_view piece = list.substr(0, end);
        if (index == call) return piece.empty() ? std::nullopt : std::optional<std::string>(piece);
        if (end == std::string_view::npos) return std::nullopt;
        list.remove_prefix(end + 1);
        ++index;
    }
}

LogCounts count_logs(const std::vector<LogSummaryItem>& summary) {
    LogCounts counts;
    for (const auto& item : summary) {
        (item.dump ? counts.dumps : counts.texts) += 1;
        (item.dump ? counts.dump_bytes : counts.text_bytes) += item.size;
    }
    return counts;
}

std::string LogCounts::texts_line() const {
    return fmt::format("{} file{}, {} of text", texts, texts == 1 ? "" : "s", format_size(text_bytes));
}

std::string LogCounts::dumps_label() const {
    return fmt::format("Include {} crash dump{} ({})", dumps, dumps == 1 ? "" : "s", format_size(dump_bytes));
}

std::string realm_display_name(const KnownRealm& entry, const Manifest* manifest) {
    const std::string& name = manifest && !manifest->realm.empty() ? manifest->realm : entry.name;
    return display_name(name, entry.kind == RealmKind::Test);
}

std::string download_limit_text(std::optional<double> limit) {
    if (!limit) return "off";
    return fmt::format("{} MB/s", *limit);
}

void remember_choice(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                     std::optional<double> LauncherState::*setting, std::optional<double> value) {
    change_saved_state(status, launcher_folder, fs, [&](LauncherState& state) {
        if (state.*setting == value) return false;
        state.*setting = value;
        return true;
    });
}

std::string ask_above_text(std::optional<double> megabytes) {
    if (!megabytes) return "never";
    return format_size(megabytes_as_bytes(*megabytes));
}

std::string update_button_label(std::uint64_t bytes) { return "Update: " + format_size(bytes); }

}  // namespace larkspire
