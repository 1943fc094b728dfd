#include "app/play/launch.h"

#include <fmt/format.h>

#include "app/jobs/launcher_state.h"
#include "app/files/startup.h"
#include "app/files/launcher_files.h"
#include "core/base.h"
#include "core/names.h"
#include "core/play.h"
#include "core/regfile.h"
#include "core/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace larkspire {

namespace {

using platform::Hive;
using platform::RegistryData;

bool render_is_3(const std::expected<std::optional<RegistryData>, platform::SystemError>& value) {
    if (!value || !*value || (*value)->bytes.size() != 4) return false;
    if ((*value)->type == REG_DWORD_TYPE) return dword_of(**value, false) == 3;
    if ((*value)->type == REG_DWORD_BIG_ENDIAN_TYPE) return dword_of(**value, true) == 3;
    return false;
}

std::optional<std::string> string_value(
    const std::expected<std::optional<RegistryData>, platform::SystemError>& value) {
    if (!value || !*value || ((*value)->type != REG_SZ_TYPE && (*value)->type != REG_EXPAND_SZ_TYPE)) return std::nullopt;
    return reg_string_text((*value)->bytes);
}

std::vector<std::string> gateway_lines(platform::Registry& registry) {
    const auto value = registry.read_value(Hive::CurrentUser, GATEWAY_KEY, GATEWAY_VALUE);
    if (!value || !*value || (*value)->type != REG_MULTI_SZ_TYPE) return {};
    return multi_sz_lines((*value)->bytes);
}

// Writes the value unless it already holds the text; true when it holds it afterwards.
bool put_string(platform::Registry& registry, std::string_view key, std::string_view name, const std::string& text) {
    if (string_value(registry.read_value(Hive::CurrentUser, key, name)) == text) return true;
    return registry.write_value(Hive::CurrentUser, key, name, {REG_SZ_TYPE, reg_string_data(text)}).has_value();
}

// Sets the four values the game reads; the names of those Windows would not take.
std::vector<std::string> write_registry(platform::Registry& registry, const std::string& game_dir,
                                        std::string_view address, const std::string& display) {
    std::vector<std::string> failures;
    if (!registry.create_key(Hive::CurrentUser, VIDEO_KEY)) {
        failures.emplace_back("the renderer");
    } else if (!render_is_3(registry.read_value(Hive::CurrentUser, VIDEO_KEY, "Render"))) {
        const std::string three{'\x03', '\0', '\0', '\0'};
        if (!registry.write_value(Hive::CurrentUser, VIDEO_KEY, "Render", {REG_DWORD_TYPE, three}))
            failures.emplace_back("the renderer");
    }

    std::string install_path = game_dir;
    for (char& c : install_path)
        if (c == '/') c = '\\';
    // One separator at the end, whatever the stored folder ended with (a drive's root included).
    while (!install_path.empty() && install_path.back() == '\\') install_path.pop_back();
    install_path += '\\';
    if (!registry.create_key(Hive::CurrentUser, DIABLO_KEY)) {
        failures.emplace_back("the install path");
        if (!address.empty()) failures.emplace_back("the realm's address");
    } else {
        if (!put_string(registry, DIABLO_KEY, "InstallPath", install_path)) failures.emplace_back("the install path");
        if (!address.empty() && !put_string(registry, DIABLO_KEY, "BNETIP", std::string(address)))
            failures.emplace_back("the realm's address");
    }

    if (address.empty()) return failures;
    if (!registry.create_key(Hive::CurrentUser, GATEWAY_KEY)) {
        failures.emplace_back("the gateway list");
        return failures;
    }
    const std::vector<std::string> existing = gateway_lines(registry);
    const std::vector<std::string> wanted = gateway_lines_with(existing, address, display);
    if (wanted != existing &&
        !registry.write_value(Hive::CurrentUser, GATEWAY_KEY, GATEWAY_VALUE, {REG_MULTI_SZ_TYPE, multi_sz_bytes(wanted)}))
        failures.emplace_back("the gateway list");
    return failures;
}

}  // namespace

std::string wine_failure_text(const platform::SystemError& error) {
    if (error.code == platform::ERROR_WRONG_MACHINE)
        return "The game did not start: it is a 32-bit program, and Wine here cannot run those. Install Wine's 32-bit "
               "part (on Debian and Ubuntu, as root: dpkg --add-architecture i386 && apt-get update && apt-get "
               "install wine32:i386), then press Play again.";
    if (error.code == platform::ERROR_WINE_MISSING) {
        const bool i386 = error.text.find(":i386") != std::string::npos;
        return fmt::format("The game did not start: it is a Windows program, and Wine, which runs it here, is not "
                           "installed (no wine on PATH). Install Wine (on Debian and Ubuntu, as root: {}apt-get install "
                           "{}), then press Play again.",
                           i386 ? "dpkg --add-architecture i386 && apt-get update && " : "", error.text);
    }
    if (error.code == platform::ERROR_WINE_PREFIX)
        return fmt::format("The game did not start: Wine cannot use the prefix WINEPREFIX names: {}. Set WINEPREFIX to "
                           "a folder of yours, or unset it for ~/.wine, then press Play again.",
                           error.text);
    return fmt::format("The game did not start: Wine could not run it ({}).", error.text);
}

namespace {

// The gateway file Play offers when it could not write the list itself: for a signed realm made here, with the
// list's address added to the player's own gateways, so no unchecked file from the site goes into the registry;
// else the realm's own, on its site.
std::optional<std::string> gateway_file(const PlayRealm& realm, platform::Registry& registry, std::string_view address,
                                        std::string_view display, platform::FileSystem& fs) {
    if (!realm.signed_lists) return realm.site + "/client-pack/gateway.reg";
    const RegKey key{"HKEY_CURRENT_USER\\" + std::string(GATEWAY_KEY),
                     {{std::string(GATEWAY_VALUE), REG_MULTI_SZ_TYPE,
                       multi_sz_bytes(gateway_lines_with(gateway_lines(registry), address, display))}}};
    const auto file = realm.launcher_folder / "gateway.reg";
    if (!platform::write_replacing(file, reg_file_bytes({key}), fs)) return std::nullopt;
    return utf8_of(file);
}

}  // namespace

void play(PlayWindow& window, const PlayRealm& realm, const PlaySeams& seams) {
    platform::ProcessStarter& starter = *seams.system.processes;
    platform::FileSystem& fs = *seams.system.files;
    window.gateway_file_link.reset();

    const StatusData snapshot = realm.status->snapshot();
    if (!snapshot.manifest) {
        window.notice = Notice{Tone::Failed, "The realm has not answered yet, and the launcher has never heard from it, so it "
                                  "does not know how to start the game."};
        return;
    }
    window.notice.reset();
    const std::string display = display_name(realm.name, realm.test);
    const Manifest& manifest = *snapshot.manifest;
    const LauncherState& state = snapshot.state;
    const std::string address(trim(manifest.address));
    const std::filesystem::path game = path_from_utf8(state.game_dir);
    const LaunchCommand command = launch_command(manifest.start, state.windowed, has_renderer_wrapper(game, fs), game);
    // The registry and the paths the game itself will see: under Wine, its prefix's and its drive's.
    platform::Registry& registry = seams.system.registries->for_game(command.program);
    // What is known to stop the game in Wine before it starts (a prefix Wine cannot use, a 32-bit game on a Wine
    // without its 32-bit part) is said before anything is written into a prefix the game cannot run in. Without
    // Wine the values still go to the file a player can import once Wine is there.
    if (const auto refused = starter.cannot_run(command.program); refused && refused->code != platform::ERROR_WINE_MISSING) {
        window.notice = Notice{Tone::Failed, wine_failure_text(*refused)};
        return;
    }
    const bool wine = starter.runs_through_wine(command.program);
    const std::string install_folder = starter.path_for(game, command.program);

    const std::vector<std::string> failures = write_registry(registry, install_folder, address, display);
    if (!failures.empty()) {
        const std::string refused = registry_failure_text(failures, wine ? "Wine" : "Windows");
        const GatewayReach reach = gateway_reach(gateway_lines(registry), address);
        if (reach.kind == GatewayReach::Kind::AtDefault) {
            window.notice = Notice{Tone::Plain, fmt::format("{} If the game stops at once, send logs.", refused)};
        } else if (reach.kind == GatewayReach::Kind::Elsewhere) {
            window.notice = Notice{
                Tone::Plain, fmt::format("{} On the game's main menu, press the gateway button under Battle.net and "
                                         "pick \"{}\".",
                                         refused, reach.name)};
        } else {
            window.notice =
                Notice{Tone::Failed,
                       wine ? fmt::format("{} The game does not know the realm yet. Import the gateway file into your "
                                          "Wine prefix once (wine regedit gateway.reg), then press Play again.",
                                          refused)
                            : fmt::format("{} The game does not know the realm yet. Open the gateway file once (Windows "
                                          "asks you to confirm), then press Play again.",
                                          refused)};
            window.gateway_file_link = gateway_file(realm, registry, address, display, fs);
            return;
        }
    }

    if (state.in_place) {
        // A realm that starts Game.exe itself has one program to look at and to name.
        const bool only_game = path_key(manifest.start.exe) == "game.exe";
        std::vector<std::string> programs{"Game.exe"};
        if (!only_game) programs.push_back(manifest.start.exe);
        const auto layers = compatibility_settings(registry, game, programs);
        if (!layers.empty()) {
            std::string joined;
            for (const auto& layer : layers) joined += (joined.empty() ? "" : ", ") + layer;
            const std::string advice =
                only_game ? fmt::format(
                                "Windows runs the game with compatibility settings ({}). If it crashes, untick them "
                                "on the Compatibility tab of Game.exe's Properties.",
                                joined)
                          : fmt::format(
                                "Windows runs the game with compatibility settings ({}). If it crashes, untick them "
                                "on the Compatibility tab of Game.exe's and {}'s Properties.",
                                joined, manifest.start.exe);
            if (window.notice) window.notice->text = fmt::format("{} {}", window.notice->text, advice);
            else window.notice = Notice{Tone::Plain, advice};
        }
    }

    auto started = starter.start({command.program, command.arguments, command.folder, command.environment});
    if (!started) {
        const auto& error = started.error();
        // 216 is Windows' own word too (a 64-bit game on a 32-bit Windows): Wine's only where Wine runs the game.
        const bool from_wine =
            platform::is_wine_code(error.code) || (wine && error.code == platform::ERROR_WRONG_MACHINE);
        window.notice = Notice{Tone::Failed, from_wine ? wine_failure_text(error)
                                             : error.elevated_retry || error.code == 0
                                                 ? fmt::format("The game did not start (Windows said {}).", error.code)
                                                 : start_failure_text(error.code)};
        return;
    }

    if (state.played == false)
        change_saved_state(*realm.status, realm.launcher_folder, fs, [](LauncherState& s) {
            s.played = true;
            return true;
        });
    realm.status->update([](StatusData& data) { data.game_running = true; });
    if (realm.repaint) realm.repaint();

    TrayWatch watch;
    watch.status = realm.status;
    watch.realm_name = display;
    watch.start_fingerprint = snapshot.verified_fingerprint;
    watch.site = realm.site;
    watch.trust = realm_trust(realm.launcher_folder, fs);
    watch.window = seams.window;
    watch.process = std::move(*started);
    watch.interval = std::chrono::seconds(poll_interval(platform::environment_variable("LARKSPIRE_TRAY_POLL")));
    watch.game_closed = [status = realm.status, repaint = realm.repaint] {
        status->update([](StatusData& data) { data.game_running = false; });
        status->post(CheckNow{});
        if (repaint) repaint();
    };
    // The game never ran: nothing to check, and the player reads why under the status line.
    watch.game_failed = [status = realm.status, repaint = realm.repaint](const platform::SystemError& error) {
        const std::string text = wine_failure_text(error);
        status->update([&](StatusData& data) {
            data.game_running = false;
            data.outcome = failed(text);
        });
        if (repaint) repaint();
    };
    if (seams.watch) seams.watch(std::move(watch));
}

Task play_task(PlayRealm realm, PlaySeams seams) {
    return {Phase::Starting, "Starting the game", [realm = std::move(realm), seams = std::move(seams)](JobContext&) {
                PlayWindow said;
                play(said, realm, seams);
                realm.status->post(PlayNotice{said.notice, said.gateway_file_link});
                if (realm.repaint) realm.repaint();
                return Outcome{};
            }};
}

}  // namespace larkspire
