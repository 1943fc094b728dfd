// larkspire-cli: the launcher's work without its window, for players, admins and tests.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <stop_token>
#include <thread>

#include "app/control/controller.h"
#include "app/jobs/launcher_state.h"
#include "app/files/game_folder.h"
#include "app/files/fsops.h"
#include "app/jobs/install_job.h"
#include "app/jobs/logs_job.h"
#include "app/play/launch.h"
#include "app/files/realm_list.h"
#include "app/files/launcher_files.h"
#include "app/models/screens.h"
#include "app/files/startup.h"
#include "app/models/video_page.h"
#include "app/jobs/worker.h"
#include "core/art.h"
#include "core/base.h"
#include "platform/file_system.h"
#include "core/ini.h"
#include "core/install.h"
#include "core/manifest.h"
#include "core/names.h"
#include "core/redact.h"
#include "core/text.h"
#include "guarded_main.h"
#include "net/site_client.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/machine.h"

namespace {

constexpr const char* usage =
    "Usage: larkspire-cli COMMAND\n"
    "\n"
    "Commands:\n"
    "  site        the realm's site address and the launcher's folder for it\n"
    "  manifest    ask the realm's site what is current, and check its file list\n"
    "  check [--full] [--plan] [--game DIR]\n"
    "                              check the game folder against the realm and bring down what changed;\n"
    "                              --full hashes every listed file, trusting no size and time it kept;\n"
    "                              --plan lists what would change (action, file, bytes) and changes nothing;\n"
    "                              --game first records DIR as the realm's installed game folder\n"
    "  play [--wait]               start the game as the Play button does; --wait waits for it to close,\n"
    "                              then checks the files as the launcher does then\n"
    "  logs [--send] [--account A] [--note N] [--dumps]\n"
    "                              gather the logs for the realm's admins and show what was found; --send\n"
    "                              sends them (crash dumps only with --dumps) and prints the link\n"
    "  redact FILE                 FILE's bytes with personal data blanked out, as the logs are sent\n"
    "  realms                      the realms this site offers, the active one marked\n"
    "  art                         refresh the realm's art and pictures, then list what the cache holds\n"
    "  video [--game DIR] ACTION... the video page: show, set SECTION KEY VALUE, preset realm|lighter,\n"
    "                              resolution WxH, display window|fullscreen, save\n"
    "  ini get FILE SECTION KEY          print a setting's value as written\n"
    "  ini set FILE SECTION KEY VALUE    set a setting, adding it (and its section) when missing\n"
    "  ini remove FILE SECTION KEY       remove every line of a setting in its section\n"
    "  ini sections FILE                 list section, key, value and shared comments, one line each\n"
    "\n"
    "check, install, play and art take --limit-rate MB_PER_SECOND: downloads come no faster than that, over\n"
    "the realm's saved setting (the options menu's \"Download speed limit\").\n";

// Every job and wait of this run is a task on this runner; Ctrl+C stops them, and any question to the site a
// command asks itself, and the command then exits with this code after its sentence.
larkspire::Runner& cli_runner() {
    static larkspire::Runner runner;
    return runner;
}
// The command line's one way to the machine: every job, page and file it reads is handed this.
const larkspire::platform::System& cli_system() {
    static const larkspire::platform::System machine = larkspire::platform::this_machine();
    return machine;
}
larkspire::platform::FileSystem& disk() { return *cli_system().files; }
std::stop_source& cli_stop() {
    static std::stop_source stop;
    return stop;
}
constexpr int EXIT_INTERRUPTED = 130;

// A job's outcome as the exit code: 0, or the code of its kind of failure (the README lists them).
int exit_code(const larkspire::Outcome& outcome) {
    if (outcome.tone != larkspire::Tone::Failed) return 0;
    const int code = larkspire::exit_code_of(outcome.kind);
    return code == 0 ? 1 : code;
}

int print_failure(const larkspire::StartupFailure& failure) {
    std::fprintf(stderr, "%s\n%s\n", failure.title.c_str(), failure.line.c_str());
    return 1;
}

struct ThisRealm {
    std::string site;
    std::filesystem::path folder;  // the launcher's folder for the site
};

// The site this build serves and its launcher folder, or the exit code after the start-up failure is printed.
std::expected<ThisRealm, int> this_realm() {
    const auto site = larkspire::resolve_site();
    if (!site) return std::unexpected(print_failure(larkspire::no_site_failure()));
    const auto folder = larkspire::launcher_folder(*site, disk());
    if (!folder) return std::unexpected(print_failure(larkspire::no_folder_failure()));
    return ThisRealm{*site, *folder};
}

int command_site() {
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    std::printf("%s\n%s\n", site.c_str(), larkspire::utf8_of(folder).c_str());
    return 0;
}

int command_manifest() {
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    auto client = larkspire::make_site_client(site, {}, larkspire::realm_trust(folder, disk()));
    const auto heard = larkspire::get_manifest(client);
    if (!heard) {
        std::fprintf(stderr, "%s\n", heard.error().text.c_str());
        return larkspire::exit_code_of(heard.error().kind);
    }
    const larkspire::Manifest& manifest = heard->manifest;
    std::printf("%s: file set %s, %s\n", manifest.realm.c_str(), manifest.revision.c_str(),
                larkspire::file_count(manifest.files.size()).c_str());
    return 0;
}

// The INI engine on a real file: decode, parse, edit, serialise, encode, and replace the file whole.
int command_ini(int argc, char** argv) {
    const std::string_view verb = argc >= 3 ? argv[2] : "";
    const bool shapes_fit = (verb == "get" && argc == 6) || (verb == "set" && argc == 7) ||
                            (verb == "remove" && argc == 6) || (verb == "sections" && argc == 4);
    if (!shapes_fit) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto file = larkspire::path_from_utf8(argv[3]);
    const auto bytes = larkspire::platform::read_if_there(disk(), file);
    if (!bytes && verb != "set") {
        std::fprintf(stderr, "%s could not be read.\n", argv[3]);
        return 1;
    }
    const auto decoded = larkspire::ini::decode(bytes.value_or(""));
    larkspire::IniDocument document = larkspire::ini::parse(decoded.text);

    if (verb == "get") {
        const auto value = larkspire::ini::get(document, argv[4], argv[5]);
        if (!value) return 1;
        std::printf("%s\n", larkspire::ini::encode(*value, decoded.encoding).c_str());
        return 0;
    }
    if (verb == "sections") {
        for (const auto& section : larkspire::ini::sections(document))
            for (const auto& entry : section.entries) {
                std::string comments;
                for (const auto& comment : entry.shared_comments) comments += (comments.empty() ? "" : " / ") + comment;
                const std::string line = section.name + "\t" + entry.key + "\t" + entry.value + "\t" + comments;
                std::printf("%s\n", larkspire::ini::encode(line, decoded.encoding).c_str());
            }
        return 0;
    }
    if (verb == "set" && !larkspire::ini::set(document, argv[4], argv[5], argv[6])) {
        std::fprintf(stderr,
                     "The launcher will not write that name: a key must not be blank, hold \"=\" or start with \";\" "
                     "or \"[\", and a section must not be blank or hold \"]\".\n");
        return 1;
    }
    if (verb == "remove") larkspire::ini::remove(document, argv[4], argv[5]);
    const auto written = larkspire::write_replacing(file, larkspire::ini::encode(larkspire::ini::serialize(document),
                                                                                 decoded.encoding),
                                                    disk());
    if (!written) {
        std::fprintf(stderr, "%s could not be written (%s).\n", argv[3], written.error().text.c_str());
        return 1;
    }
    return 0;
}

// The look at a folder's problems, one line each, as the install page lists them.
void print_problems(const larkspire::BaseCheck& check) {
    for (const auto& line : larkspire::base::problem_lines(check.problems)) std::printf("× %s\n", line.c_str());
}

// The command line's cap on download speed (--limit-rate), in MB/s; none: the realm's saved setting.
std::optional<double>& cli_limit() {
    static std::optional<double> limit;
    return limit;
}

// The launcher's control as the command line uses it: the one realm of this site, on the command line's runner,
// never updating the launcher's own program (the window does that), downloads capped at --limit-rate.
larkspire::ControllerSetup cli_setup(std::function<void(larkspire::SharedStatus&)> on_status = {}, bool watch_games = false) {
    return {.system = cli_system(),
            .repaint = {},
            .on_status = std::move(on_status),
            .updates_itself = false,
            .gl_version = {},
            .started_by_update = false,
            .poll_seconds = 300,
            .window = 0,
            .watch_games = watch_games,
            .download_limit = cli_limit(),
            .open = {},
            .handler = {}};
}

// A job's progress as text lines: at most ten a second, but always a new title. Called on the worker's thread
// only, so what it remembers needs no lock of its own; it reads only the progress, not the whole status (which
// holds the last manifest's text).
struct ProgressLines {
    std::function<void(const larkspire::StatusData&)> on_change;
    std::string last_title;
    std::chrono::steady_clock::time_point last_print = std::chrono::steady_clock::now() - std::chrono::seconds(1);

    void operator()(larkspire::SharedStatus& status) {
        if (on_change) {
            // A light copy (not the last manifest's text), taken under the lock and looked at outside it.
            const larkspire::StatusData part = status.update([](larkspire::StatusData& data) {
                larkspire::StatusData copy;
                copy.log_summary = data.log_summary;
                copy.logs_link = data.logs_link;
                return copy;
            });
            on_change(part);
        }
        const auto progress = status.update([](larkspire::StatusData& data) {
            return data.busy ? std::optional(data.progress) : std::nullopt;
        });
        if (!progress || progress->title.empty()) return;
        const auto now = std::chrono::steady_clock::now();
        if (progress->title == last_title && now - last_print < std::chrono::milliseconds(100)) return;
        last_title = progress->title;
        last_print = now;
        std::string line = progress->title;
        if (!progress->detail.empty()) line += ": " + progress->detail;
        if (progress->has_fraction) line += " " + std::to_string(static_cast<int>(progress->fraction * 100.0f)) + "%";
        if (const std::string bytes = larkspire::byte_progress_text(*progress); !bytes.empty()) line += " · " + bytes;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
};

// The realm's last outcome as the command's end: its sentence, and the exit code of its kind.
int print_end(const larkspire::StatusData& end, const std::string& stopped) {
    // A folder that is not a complete 1.10f install: what is missing, above the sentence that points at it.
    if (end.folder_look && !end.folder_look->check.complete)
        print_problems(end.folder_look->check);
    const auto& outcome = end.outcome;
    if (cli_runner().stopping()) {
        std::printf("%s\n", outcome.text.empty() ? stopped.c_str() : outcome.text.c_str());
        return EXIT_INTERRUPTED;
    }
    if (!outcome.text.empty()) std::printf("%s\n", outcome.text.c_str());
    return exit_code(outcome);
}

// Runs jobs on the realm's worker as the window does, printing their progress as text lines, then the outcome's
// text of the last. `on_change` sees the logs' summary and link whenever the worker asks for a repaint.
int run_printing(const std::string& site, std::vector<larkspire::Job> jobs,
                 const std::function<void(const larkspire::StatusData&)>& on_change = {}) {
    const std::string stopped = jobs.empty() ? std::string(larkspire::STOPPED_SHORT) : larkspire::stopped_text(jobs.back());
    const bool checks_only = std::ranges::all_of(jobs, [](const larkspire::Job& job) {
        return std::holds_alternative<larkspire::FullCheck>(job) || std::holds_alternative<larkspire::Refresh>(job);
    });
    auto lines = std::make_shared<ProgressLines>();
    lines->on_change = on_change;
    larkspire::Controller control(cli_setup([lines](larkspire::SharedStatus& status) { (*lines)(status); }), cli_runner());
    // The worker makes its connection to the site while the state is read here.
    control.open(site, {.only = site, .first = std::vector<larkspire::Job>{}, .last_heard = !checks_only});
    if (control.empty()) return print_failure(larkspire::no_folder_failure());
    larkspire::RealmContext& realm = control.realm();
    for (auto& job : jobs) control.run(std::move(job));
    control.wait_for_jobs();
    return print_end(realm.status->snapshot(), stopped);
}

// A folder the launcher would record must have a name it can write down: UTF-8 text.
bool refuse_unnamed_folder(const char* text) {
    if (larkspire::is_valid_utf8(text)) return false;
    std::fputs("That folder's name is not Unicode text, so the launcher cannot keep it. Rename the folder, then try "
               "again.\n", stderr);
    return true;
}

std::filesystem::path absolute_path(const char* text) {
    return larkspire::trimmed_folder(larkspire::platform::absolute_path(larkspire::path_from_utf8(text)).lexically_normal());
}

// The realm's full check on the worker, as the window runs it, with its progress as text lines.
int command_check(int argc, char** argv) {
    std::optional<std::filesystem::path> game;
    bool every_file = false, plan_only = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--full" && !every_file) {
            every_file = true;
        } else if (flag == "--plan" && !plan_only) {
            plan_only = true;
        } else if (flag == "--game" && !game && i + 1 < argc) {
            if (refuse_unnamed_folder(argv[++i])) return 1;
            game = absolute_path(argv[i]);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    // The command is the player's own asking: an update above their threshold comes down.
    return run_printing(site, {larkspire::FullCheck{.every_file = every_file, .plan_only = plan_only, .approved = true, .game = game}});
}

// The install page's look at a folder: its problems, or that it is complete and what it has besides.
int command_folder_check(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto folder = absolute_path(argv[2]);
    const larkspire::BaseCheck check = larkspire::check_base_folder(folder, disk());
    if (!check.complete) {
        print_problems(check);
        return 1;
    }
    std::printf("✔ A complete Diablo II 1.10f install.\n");
    const auto listing = larkspire::list_files_below(folder, disk());
    const auto extras = listing ? larkspire::base_extras(*listing) : std::vector<std::string>{};
    if (!extras.empty()) {
        std::string joined;
        for (const auto& extra : extras) joined += (joined.empty() ? "" : ", ") + extra;
        std::printf("It also has files a clean 1.10f does not (%s), and the copy carries them along. A clean install "
                    "works best.\n",
                    joined.c_str());
    }
    return 0;
}

// The realm list's entry for the site (the home realm's default when the list does not have it).
larkspire::KnownRealm entry_of(const larkspire::RealmList& list, const std::string& site) {
    for (const auto& realm : list.realms)
        if (realm.site == site) return realm;
    return {larkspire::RealmKind::Live, larkspire::default_realm_name(larkspire::RealmKind::Live), site};
}

// The install job, with the target the install page would suggest when none is given.
int command_install(int argc, char** argv) {
    larkspire::InstallRequest request;
    std::optional<std::filesystem::path> source, target;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if ((option == "--source" || option == "--target") && i + 1 < argc && refuse_unnamed_folder(argv[i + 1]))
            return 1;
        if (option == "--source" && i + 1 < argc) source = absolute_path(argv[++i]);
        else if (option == "--target" && i + 1 < argc) target = absolute_path(argv[++i]);
        else if (option == "--in-place") request.in_place = true;
        else if (option == "--from-previous") request.from_previous = true;
        else if (option == "--exclude") request.exclude = true;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!source || (request.in_place && request.from_previous)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;

    request.source = *source;
    if (request.in_place) {
        request.target = *source;
    } else {
        // The realm's name as the install page shows it: its manifest's (the site's now, else the last one heard),
        // else the realm list's once the site has been asked.
        larkspire::RealmList list = larkspire::merge_realms(site, larkspire::read_realm_list(folder, disk()), std::nullopt, {});
        auto client = larkspire::make_site_client(site, {}, larkspire::realm_trust(folder, disk()));
        client.stop_when(cli_stop().get_token());
        const auto heard = larkspire::get_manifest(client);
        if (heard) list = larkspire::merge_realms(site, list, heard->manifest.realms, larkspire::installed_sites(list, disk()));
        const auto last = heard ? nullptr : larkspire::last_heard_manifest(larkspire::read_state(folder, disk()));
        const larkspire::KnownRealm entry = entry_of(list, site);
        const auto suggested = larkspire::default_target(
            {source, false, target,
             larkspire::folder_name(larkspire::realm_display_name(entry, heard ? &heard->manifest : last.get())),
             larkspire::platform::environment_variable("LOCALAPPDATA")});
        request.target = suggested ? *suggested : *source;
    }
    return run_printing(site, {larkspire::Install{request}});
}

// Play as the button does, from what the launcher last heard from the realm; with --wait, the wait for the game
// to end and the check that its closing queues.
int command_play(int argc, char** argv) {
    const bool wait = argc == 3 && std::string_view(argv[2]) == "--wait";
    if (argc != 2 && !wait) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto here = this_realm();
    if (!here) return here.error();
    const std::string& site = here->site;

    // Play from what the launcher last heard from the realm, as its last check left it; the game's watcher runs
    // only when the command waits for the game.
    larkspire::Controller control(cli_setup({}, wait), cli_runner());
    control.open(site, {.only = site, .first = std::vector<larkspire::Job>{}, .last_heard = true});
    if (control.empty()) return print_failure(larkspire::no_folder_failure());
    larkspire::RealmContext& realm = control.realm();
    realm.status->update([](larkspire::StatusData& data) {
        if (data.manifest) data.verified_fingerprint = larkspire::file_set_fingerprint(data.manifest->files);
    });
    control.carry_out(larkspire::HomeAction{}, realm.status->snapshot());  // Play
    control.wait_for_jobs();
    const std::size_t checks_before = control.asked_checks;
    (void)control.update();  // the notice Play left for the home page
    const larkspire::PlayWindow& window = control.play;
    if (window.notice) std::printf("%s\n", window.notice->text.c_str());
    if (window.gateway_file_link) std::printf("Get the gateway file: %s\n", window.gateway_file_link->c_str());
    std::fflush(stdout);
    if (control.watched_games() == 0) return window.notice && window.notice->tone == larkspire::Tone::Failed ? 1 : 0;

    control.wait_for_games();
    if (cli_runner().stopping()) {
        std::printf("Stopped waiting; the game goes on by itself.\n");
        return EXIT_INTERRUPTED;
    }
    // The watcher's end asks for the check after the game, which the controller queues at once.
    (void)control.update();
    const bool check = control.asked_checks > checks_before;
    const larkspire::StatusData after = realm.status->snapshot();
    if (!check && after.outcome.tone == larkspire::Tone::Failed) {
        std::printf("%s\n", after.outcome.text.c_str());  // the game never ran
        return exit_code(after.outcome);
    }
    std::printf("The game has closed.\n");
    if (!check) return 0;
    control.wait_for_jobs();
    return print_end(realm.status->snapshot(), larkspire::stopped_text(larkspire::FullCheck{}));
}

// The blanked bytes of a file, as the log package would hold them.
int command_redact(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto bytes = larkspire::platform::read_bytes(disk(), larkspire::path_from_utf8(argv[2]));
    if (!bytes) {
        std::fprintf(stderr, "%s could not be read (%s).\n", argv[2], bytes.error().c_str());
        return 1;
    }
    const std::string blanked = larkspire::redact(*bytes, larkspire::redaction_names());
    std::fwrite(blanked.data(), 1, blanked.size(), stdout);
    return 0;
}

// The send-logs page without its window: gather, show what was found, and with --send, send it.
int command_logs(int argc, char** argv) {
    larkspire::SendLogsRequest request;
    bool send = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--send") send = true;
        else if (option == "--dumps") request.include_dumps = true;
        else if (option == "--account" && i + 1 < argc) request.account = argv[++i];
        else if (option == "--note" && i + 1 < argc) request.note = argv[++i];
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;

    // Printed once, as soon as the gathering has stored its summary (before any sending starts).
    bool shown = false;
    std::string link;
    const auto on_change = [&](const larkspire::StatusData& data) {
        if (!data.logs_link.empty()) link = data.logs_link;
        if (shown || data.log_summary.empty()) return;
        shown = true;
        const larkspire::LogCounts counts = larkspire::count_logs(data.log_summary);
        std::printf("%s\n%s\n", std::string(larkspire::LOGS_INTRO).c_str(), counts.texts_line().c_str());
        if (counts.dumps > 0)
            std::printf("[%c] %s\n%s\n", request.include_dumps ? 'x' : ' ', counts.dumps_label().c_str(),
                        std::string(larkspire::DUMPS_WARNING).c_str());
        for (const auto& item : data.log_summary)
            std::printf("  %-12s %s%s\n", larkspire::format_size(item.size).c_str(), item.name.c_str(),
                        item.dump ? " (crash dump)" : "");
        std::fflush(stdout);
    };
    std::vector<larkspire::Job> jobs{larkspire::GatherLogs{}};
    if (send) jobs.emplace_back(larkspire::SendLogs{request});
    const int code = run_printing(site, std::move(jobs), on_change);
    if (!link.empty()) std::printf("%s\n", link.c_str());
    return code;
}

// The realm list as the window keeps it: merged at start, then with what the site's manifest offers.
int command_realms() {
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    larkspire::RealmList list = larkspire::merge_realms(site, larkspire::read_realm_list(folder, disk()), std::nullopt, {});
    larkspire::write_realm_list(folder, list, disk());

    auto client = larkspire::make_site_client(site, {}, larkspire::realm_trust(folder, disk()));
    const auto heard = larkspire::get_manifest(client);
    if (heard) {
        list = larkspire::merge_realms(site, list, heard->manifest.realms, larkspire::installed_sites(list, disk()));
        larkspire::write_realm_list(folder, list, disk());
    } else {
        std::fprintf(stderr, "%s\n", heard.error().text.c_str());
    }
    for (const auto& realm : list.realms) {
        const bool test = realm.kind == larkspire::RealmKind::Test;
        std::printf("%s %s\t%s\t%s\n", realm.site == list.active ? "*" : " ",
                    larkspire::display_name(realm.name, test).c_str(), test ? "test" : "live", realm.site.c_str());
    }
    return heard ? 0 : 1;
}

// A Refresh on the worker (manifest and art), then what the art cache holds.
int command_art() {
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    larkspire::Controller control(cli_setup(), cli_runner());
    control.open(site, {.only = site, .first = std::vector<larkspire::Job>{larkspire::Refresh{}}, .last_heard = false});
    control.wait_for_jobs();
    const larkspire::Outcome outcome = control.empty() ? larkspire::Outcome{} : control.realm().status->snapshot().outcome;
    if (!outcome.text.empty()) std::printf("%s\n", outcome.text.c_str());

    const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::system_clock::now().time_since_epoch()).count());
    const auto index = larkspire::parse_art_index(
        larkspire::platform::read_if_there(disk(), larkspire::art_path(folder, "index.txt")).value_or(""));
    for (const auto& entry : larkspire::ART_ENTRIES) {
        const auto file = larkspire::art_path(folder, entry.file);
        const auto size = disk().file_size(file);
        const auto record = index.find(std::string(entry.id));
        std::string fresh = "not fetched yet";
        if (record != index.end()) {
            const std::uint64_t until = record->second.fetched + record->second.max_age;
            const bool fresh_now = until > now && record->second.fetched <= now;
            if (!record->second.sha256)
                fresh = fresh_now ? "not on the site; asked again in " + std::to_string(until - now) + " s"
                                  : std::string("not on the site; asked again at the next check");
            else
                fresh = fresh_now ? "fresh for " + std::to_string(until - now) + " s" : std::string("stale");
        }
        std::printf("%-12s %-12s %s\n", std::string(entry.id).c_str(),
                    size ? larkspire::format_size(*size).c_str() : "missing", fresh.c_str());
    }
    if (const auto pictures = disk().list(folder / "pictures"))
        for (const auto& picture : *pictures)
            std::printf("picture %s %s\n", larkspire::utf8_of(picture.name).c_str(),
                        larkspire::format_size(picture.info.size).c_str());
    return exit_code(outcome);
}

std::string control_text(const larkspire::SettingControl& control) {
    using Kind = larkspire::SettingControl::Kind;
    switch (control.kind) {
        case Kind::Toggle: return "toggle";
        case Kind::WholeRange:
            return "whole " + std::to_string(control.whole_min) + ".." + std::to_string(control.whole_max);
        case Kind::DecimalRange: {
            char text[96];
            std::snprintf(text, sizeof text, "decimal %g..%g", control.decimal_min, control.decimal_max);
            return text;
        }
        case Kind::Choice: {
            std::string text = "choice";
            for (const auto& option : control.options) text += " " + option.value + "=" + option.label;
            return text;
        }
        case Kind::FreeText: return "text";
    }
    return "text";
}

// The video page without its window: its actions in order as its controls would, then what it shows.
int command_video(int argc, char** argv) {
    int next = 2;
    std::optional<std::filesystem::path> game;
    if (argc >= 4 && std::string_view(argv[2]) == "--game") {
        game = larkspire::path_from_utf8(argv[3]);
        next = 4;
    }
    const auto here = this_realm();
    if (!here) return here.error();
    const auto& [site, folder] = *here;
    larkspire::LauncherState state = larkspire::read_state(folder, disk());
    if (!game) game = larkspire::path_from_utf8(state.game_dir);

    larkspire::VideoPage page = larkspire::VideoPage::load(*game, state.windowed, disk());
    bool saved_ok = true;
    bool failed = false;  // a failure printed on the way: the command says so with its exit code too
    for (int i = next; i < argc; ++i) {
        const std::string_view action = argv[i];
        const auto need = [&](int count) { return i + count < argc; };
        if (action == "show") continue;
        if (action == "set" && need(3)) {
            if (!page.set(argv[i + 1], argv[i + 2], argv[i + 3])) {
                std::fprintf(stderr, "The launcher will not write that name.\n");
                failed = true;
            }
            i += 3;
        } else if (action == "preset" && need(1) && std::string_view(argv[i + 1]) == "realm") {
            if (page.preset_realm() == larkspire::RendererSettings::RealmPreset::NeedsRealmCopy) {
                // A plain d2gl.ini: the realm's own copy is fetched and put in place by the worker's job, then
                // the page reads the file again.
                auto status = std::make_shared<larkspire::SharedStatus>();
                larkspire::LauncherState job_state = state;
                job_state.game_dir = larkspire::utf8_of(*game);
                status->update([&](larkspire::StatusData& data) { data.state = job_state; });
                const auto outcome = larkspire::run_jobs_now({.system = cli_system(),
         .site = site,
                                                              .launcher_folder = folder,
                                                              .status = status,
                                                              .chosen_realm = true,
                                                              .trust = larkspire::realm_trust(folder, disk()),
         .download_limit = cli_limit()},
                                                             {larkspire::TakeRealmCopy{std::string(larkspire::RENDERER_FILE)}},
                                                             &cli_runner());
                if (outcome.tone == larkspire::Tone::Failed) {
                    std::fprintf(stderr, "%s\n", outcome.text.c_str());
                    failed = true;
                } else page = larkspire::VideoPage::load(*game, page.resolution().windowed(), disk());
            }
            ++i;
        } else if (action == "preset" && need(1) && std::string_view(argv[i + 1]) == "lighter") {
            page.preset_lighter();
            ++i;
        } else if (action == "resolution" && need(1)) {
            page.choose_resolution(argv[++i]);
        } else if (action == "display" && need(1) && (std::string_view(argv[i + 1]) == "window" ||
                                                       std::string_view(argv[i + 1]) == "fullscreen")) {
            page.set_windowed(std::string_view(argv[++i]) == "window");
        } else if (action == "save") {
            saved_ok = page.save(disk());
            if (saved_ok) {
                larkspire::SharedStatus status;
                status.update([&](larkspire::StatusData& data) { data.state = state; });
                larkspire::remember_window_choice(status, folder, page.resolution().windowed(), disk());
                state = status.snapshot().state;
            }
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    for (const auto& row : page.renderer().rows()) {
        std::printf("[%s] %s = %s\t%s%s%s\n", row.section.c_str(), row.key.c_str(), row.value.c_str(),
                    control_text(row.control).c_str(), row.locked ? "\tlocked" : "",
                    row.outside_usual_range ? "\toutside its usual range" : "");
    }
    const auto& resolution = page.resolution();
    std::string list;
    for (const auto& choice : resolution.choices()) list += (list.empty() ? "" : ", ") + choice;
    std::printf("Resolution: %s (%s; %s)\n", resolution.current_resolution().c_str(),
                resolution.mechanism() == larkspire::ResolutionMechanism::FreeRes ? "SGD2FreeRes" : "Resolution.dll",
                list.empty() ? std::string(larkspire::NO_FREERES_TEXT).c_str() : list.c_str());
    std::printf("Display: %s\n", resolution.windowed() ? "In a window" : "Fullscreen");
    if (!page.message().text.empty()) std::printf("%s\n", page.message().text.c_str());
    return saved_ok && !failed && !page.message().error ? 0 : 1;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    // --limit-rate MB/s, for the commands that download: it holds for this run over the saved setting.
    std::vector<char*> rest(argv, argv + argc);
    for (std::size_t i = 2; i < rest.size(); ++i) {
        if (std::string_view(rest[i]) != "--limit-rate") continue;
        // Each way of getting it wrong gets its sentence, not the whole usage screen.
        const bool downloads = command == "check" || command == "install" || command == "play" || command == "art";
        if (!downloads) {
            std::fputs("--limit-rate goes with check, install, play or art.\n", stderr);
            return 2;
        }
        if (cli_limit()) {
            std::fputs("--limit-rate is given twice: give it once.\n", stderr);
            return 2;
        }
        char* end = nullptr;
        const char* word = i + 1 < rest.size() ? rest[i + 1] : "";
        const double limit = *word != '\0' ? std::strtod(word, &end) : 0;
        if (end == nullptr || *end != '\0' || !(limit > 0) || limit > 1e6) {
            std::fprintf(stderr,
                         "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5%s%s%s.\n",
                         *word ? " (not \"" : "", word, *word ? "\")" : "");
            return 2;
        }
        cli_limit() = limit;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    if (command == "site" && argc == 2) return command_site();
    if (command == "manifest" && argc == 2) return command_manifest();
    if (command == "ini") return command_ini(argc, argv);
    if (command == "check") return command_check(argc, argv);
    if (command == "folder-check") return command_folder_check(argc, argv);
    if (command == "install") return command_install(argc, argv);
    if (command == "play") return command_play(argc, argv);
    if (command == "redact") return command_redact(argc, argv);
    if (command == "logs") return command_logs(argc, argv);
    if (command == "realms" && argc == 2) return command_realms();
    if (command == "art" && argc == 2) return command_art();
    if (command == "video") return command_video(argc, argv);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return larkspire::guarded_main("The launcher", [&] {
        larkspire::platform::on_interrupt([] {
            cli_stop().request_stop();
            cli_runner().stop();
        });
        return larkspire::platform::with_utf8_arguments(argc, argv, run);
    });
}
