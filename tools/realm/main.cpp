// larkspire-realm: the realm admin's tool: stamp a launcher build, publish a folder, serve a site.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#ifdef _WIN32
#include <conio.h>
#else
#include <termios.h>
#include <unistd.h>
#endif
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "core/delta.h"
#include "net/file_chunks.h"
#include "core/manifest.h"
#include "core/names.h"
#include "core/utc_time.h"
#include "platform/disk_file_system.h"
#include "guarded_main.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "realm/demo.h"
#include "realm/fake_game.h"
#include "realm/publish.h"
#include "realm/authenticode.h"
#include "platform/process.h"
#include "realm/logs_receiver.h"
#include "realm/nginx_conf.h"
#include "realm/server.h"
#include "realm/signing.h"
#include "realm/stamp.h"

namespace {

using larkspire::path_from_utf8;

constexpr const char* usage =
    "Usage: larkspire-realm COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  stamp EXE SITE [--key FILE.pub] [--key NEXT.pub] [--sign-with CERT.pfx]\n"
    "                              write the realm's site address, and the keys its file list is signed\n"
    "                              with, into a built launcher; --sign-with then signs the .exe with\n"
    "                              Authenticode (osslsigncode), the password from LARKSPIRE_SIGN_PASSWORD\n"
    "  keygen FILE [--no-passphrase]\n"
    "                              make a signing key: FILE (secret, keep it offline) and FILE.pub\n"
    "  manifest FOLDER OUT         list every file of FOLDER in OUT/manifest.json and fill OUT/files/\n"
    "      --realm NAME --address HOST[:PORT] --site URL --revision NAME\n"
    "      --exe PATH --args TEXT --owned PATTERN (again for more) --extra FILE.json\n"
    "      --sign FILE --expires DURATION (30d unless given; 12h, 90m, 45s)\n"
    "      --delta-report PREVIOUS_MANIFEST: what a player on that list brings down, file by file\n"
    "  sign OUT --key FILE [--expires DURATION]\n"
    "                              sign OUT/manifest.json again as it is, with a new serial and expiry\n"
    "\n"
    "A key's passphrase comes from LARKSPIRE_KEY_PASSPHRASE, or is asked for.\n"
    "  serve DIR [--port N] [--host ADDRESS] [--cert PEM --key PEM]\n"
    "                              serve DIR/manifest.json, DIR/files/, DIR/art/ and DIR/fonts/\n"
    "  demo DIR [--live-port N] [--test-port N] [--fonts node_modules/@expo-google-fonts]\n"
    "                              make a demo realm's two sites under DIR\n"
    "  nginx-conf SITE --server-name NAME [--listen ADDRESS:PORT] [--logs-to HOST:PORT] [--logs-cap MB]\n"
    "      [--standalone DIR]      print an nginx server block for the site folder (with --standalone, a whole\n"
    "                              nginx.conf whose pid, logs and temporary files are in DIR)\n"
    "  logs-receiver LOGS_FOLDER --listen ADDRESS:PORT --public-url URL [--cap MB] [--print-unit USER]\n"
    "                              take players' log packages (streamed, capped, kept under unguessable\n"
    "                              names) and give each back only by its link; --print-unit prints a systemd\n"
    "                              unit that runs it as USER, instead of running it\n"
    "  fake-game DIR [--archive-bytes N]\n"
    "                              make a fake clean Diablo II 1.10f folder (for tests and demos)\n";

int fail(const std::string& sentence) {
    std::fprintf(stderr, "%s\n", sentence.c_str());
    return 1;
}

// "--name value" pairs after the positional arguments.
struct Flags {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string error;

    static Flags read(int argc, char** argv, int from) {
        Flags flags;
        for (int i = from; i < argc; i += 2) {
            const std::string name = argv[i];
            if (!name.starts_with("--") || i + 1 >= argc) {
                flags.error = "The option " + name + " needs a value.";
                break;
            }
            flags.pairs.emplace_back(name.substr(2), argv[i + 1]);
        }
        return flags;
    }
    std::string get(std::string_view name, std::string fallback = {}) const {
        for (const auto& [key, value] : pairs)
            if (key == name) fallback = value;
        return fallback;
    }
    std::vector<std::string> all(std::string_view name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : pairs)
            if (key == name) values.push_back(value);
        return values;
    }
    std::optional<int> port(std::string_view name, int fallback) const {
        const std::string text = get(name);
        if (text.empty()) return fallback;
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || value < 0 || value > 65535) return std::nullopt;
        return static_cast<int>(value);
    }
};

// The passphrase from the environment, or typed at the terminal without being shown.
std::optional<std::string> ask_passphrase(const char* prompt) {
    if (auto given = larkspire::platform::environment_variable("LARKSPIRE_KEY_PASSPHRASE")) return given;
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::string line;
#ifdef _WIN32
    for (int c = _getch(); c != '\r' && c != '\n' && c != EOF; c = _getch()) line += static_cast<char>(c);
#else
    termios old{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (!read) {
        std::fputs("\n", stderr);
        return std::nullopt;
    }
#endif
    std::fputs("\n", stderr);
    return line;
}

std::expected<larkspire::SecretKey, std::string> secret_key(const std::string& file) {
    return larkspire::realm::load_secret_key(path_from_utf8(file), [] { return ask_passphrase("Passphrase: "); });
}

std::expected<std::int64_t, std::string> valid_for(const Flags& flags) {
    const std::string text = flags.get("expires", "30d");
    const auto seconds = larkspire::realm::parse_duration(text);
    if (!seconds)
        return std::unexpected("The expiry " + text + " is not a duration such as 30d, 12h, 90m or 45s.");
    return *seconds;
}

void print_signed(const char* site, std::uint64_t serial, std::int64_t expires) {
    std::printf("%s/manifest.json is signed: serial %llu, expires %s.\n", site,
                static_cast<unsigned long long>(serial), larkspire::utc_time_text(expires).c_str());
}

int command_stamp(const char* exe, const char* site, const Flags& flags) {
    std::vector<larkspire::PublicKey> keys;
    for (const auto& file : flags.all("key")) {
        auto key = larkspire::realm::load_public_key(path_from_utf8(file));
        if (!key) return fail(key.error());
        keys.push_back(*key);
    }
    const auto stamped = larkspire::realm::stamp_site(path_from_utf8(exe), site, keys);
    if (!stamped) return fail(stamped.error());
    if (keys.empty())
        std::printf("%s now serves %s, and takes its file list unsigned.\n", exe, site);
    else
        std::printf("%s now serves %s, and takes only a file list signed with %s.\n", exe, site,
                    keys.size() == 1 ? ("key " + larkspire::key_id_text(keys[0].id)).c_str()
                                     : ("key " + larkspire::key_id_text(keys[0].id) + " or " +
                                        larkspire::key_id_text(keys[1].id))
                                           .c_str());
    if (const std::string certificate = flags.get("sign-with"); !certificate.empty()) {
        const char* password = std::getenv(larkspire::realm::SIGN_PASSWORD_VARIABLE);
        const auto signed_exe = larkspire::realm::sign_authenticode(path_from_utf8(exe), path_from_utf8(certificate),
                                                                    password ? password : "", "Larkspire");
        if (!signed_exe) return fail(signed_exe.error());
        std::printf("%s is signed with %s.\n", exe, certificate.c_str());
    }
    return 0;
}

int command_keygen(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string_view(argv[3]) != "--no-passphrase")) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::optional<std::string> passphrase;
    if (argc == 3) {
        passphrase = ask_passphrase("Passphrase for the new key: ");
        if (!passphrase || passphrase->empty())
            return fail("The key needs a passphrase; give --no-passphrase for a key kept unencrypted.");
        if (!larkspire::platform::environment_variable("LARKSPIRE_KEY_PASSPHRASE")) {
            const auto again = ask_passphrase("The same passphrase again: ");
            if (again != passphrase) return fail("The two passphrases differ; no key was made.");
        }
    }
    const auto key = larkspire::realm::make_key(path_from_utf8(argv[2]), passphrase);
    if (!key) return fail(key.error());
    std::printf("Key %s: the secret key in %s, the public key in %s.pub.\n", larkspire::key_id_text(key->id).c_str(),
                argv[2], argv[2]);
    return 0;
}

int command_sign(const char* site, const Flags& flags) {
    const std::string key_file = flags.get("key");
    if (key_file.empty()) return fail("Give the secret key with --key FILE.");
    const auto seconds = valid_for(flags);
    if (!seconds) return fail(seconds.error());
    const auto key = secret_key(key_file);
    if (!key) return fail(key.error());
    const auto list = larkspire::realm::sign_again(path_from_utf8(site), *key, *seconds);
    if (!list) return fail(list.error());
    print_signed(site, list->serial, list->expires);
    return 0;
}

int command_manifest(const char* folder, const char* out, const Flags& flags) {
    larkspire::realm::ManifestOptions options;
    options.realm = flags.get("realm", options.realm);
    options.address = flags.get("address");
    options.site = flags.get("site");
    options.revision = flags.get("revision");
    options.exe = flags.get("exe", options.exe);
    options.args = flags.get("args");
    options.owned = flags.all("owned");
    if (const std::string extra = flags.get("extra"); !extra.empty()) {
        std::ifstream in(path_from_utf8(extra), std::ios::binary);
        options.extra = nlohmann::json::parse(in, nullptr, false);
        if (options.extra.is_discarded() || !options.extra.is_object())
            return fail("The file " + extra + " does not hold a JSON object.");
    }
    if (const std::string key_file = flags.get("sign"); !key_file.empty()) {
        const auto seconds = valid_for(flags);
        if (!seconds) return fail(seconds.error());
        auto key = secret_key(key_file);
        if (!key) return fail(key.error());
        options.sign_with = *key;
        options.valid_for = *seconds;
    }
    // The list players have now, read before this one may replace it in the same folder.
    std::optional<larkspire::Manifest> previous;
    if (const std::string file = flags.get("delta-report"); !file.empty()) {
        const auto text = larkspire::platform::read_bytes(larkspire::platform::disk_file_system(), path_from_utf8(file));
        if (!text) return fail("The previous list " + file + " could not be read (" + text.error() + ").");
        auto parsed = larkspire::parse_manifest(*text);
        if (!parsed) return fail("The previous list " + file + " could not be used: " + parsed.error());
        previous = std::move(*parsed);
    }
    const auto published = larkspire::realm::publish_folder(path_from_utf8(folder), path_from_utf8(out), options);
    if (!published) return fail(published.error());
    for (const auto& path : published->left_out)
        std::printf(larkspire::is_players_settings_path(path)
                        ? "Left out %s: players keep their own settings there, and the launcher would skip it.\n"
                        : "Left out %s: the launcher keeps its own records there, and would skip it.\n",
                    path.c_str());
    std::printf("%s: %s listed in %s/manifest.json\n", options.realm.c_str(),
                larkspire::file_count(published->listed).c_str(), out);
    if (published->serial) print_signed(out, *published->serial, published->expires);
    if (previous) {
        const auto listed = larkspire::parse_manifest(
            larkspire::platform::read_bytes(larkspire::platform::disk_file_system(), path_from_utf8(out) / "manifest.json").value_or(""));
        if (!listed) return fail("The new list could not be read back: " + listed.error());
        std::uint64_t down = 0, total = 0;
        // A file's chunk index is in the site's folder by its hash, beside the files (an older one too, while the
        // folder keeps it).
        const auto site_files = path_from_utf8(out) / "files";
        // A file with no index of its own (listed before it reached the size that gets one) is cut as a launcher
        // cuts its copy when the newer one has an index.
        const auto chunks_of = [&](const larkspire::ManifestFile& file) -> std::optional<larkspire::ChunkList> {
            auto& fs = larkspire::platform::disk_file_system();
            if (file.chunk_index) {
                const auto bytes = larkspire::platform::read_bytes(fs, site_files / file.chunk_index->sha256);
                if (!bytes) return std::nullopt;
                return larkspire::parse_chunk_index(*bytes, file.size);
            }
            auto cut = larkspire::file_chunks(site_files / file.sha256, fs, larkspire::FINE_CHUNKS);
            if (!cut) return file.chunks.chunks.empty() ? std::nullopt : std::optional(file.chunks);
            return larkspire::shortened(std::move(*cut), larkspire::INDEX_HASH_BYTES);
        };
        for (const auto& line : larkspire::delta_report(*previous, *listed, chunks_of)) {
            std::printf("%s: %s of %s comes down\n", line.path.c_str(), larkspire::format_size(line.comes_down).c_str(),
                        larkspire::format_size(line.size).c_str());
            down += line.comes_down;
            total += line.size;
        }
        std::printf("A player on the previous list brings down %s for %s of changed files.\n",
                    larkspire::format_size(down).c_str(), larkspire::format_size(total).c_str());
    }
    return 0;
}

volatile std::sig_atomic_t stop_requested = 0;

// Until Ctrl+C or a TERM: the handler only sets a flag, since stopping a server is not safe inside a signal handler.
void wait_for_a_stop() {
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stop_requested = 1; });
    std::signal(SIGTERM, [](int) { stop_requested = 1; });
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int command_serve(const char* folder, const Flags& flags) {
    larkspire::realm::ServerOptions options;
    options.host = flags.get("host", options.host);
    const auto port = flags.port("port", 8470);
    if (!port) return fail("The port must be a number from 0 to 65535.");
    options.port = *port;
    options.certificate = path_from_utf8(flags.get("cert"));
    options.key = path_from_utf8(flags.get("key"));
    larkspire::realm::RealmServer server(path_from_utf8(folder), options);
    const auto started = server.start();
    if (!started) return fail(started.error());
    std::printf("Serving %s at %s\n", folder, server.address().c_str());
    wait_for_a_stop();
    server.stop();
    return 0;
}

int command_demo(const char* folder, const Flags& flags) {
    const auto live = flags.port("live-port", 8470), test = flags.port("test-port", 8471);
    if (!live || !test) return fail("The port must be a number from 0 to 65535.");
    const auto demo =
        larkspire::realm::make_demo_realm(path_from_utf8(folder), *live, *test, path_from_utf8(flags.get("fonts")));
    if (!demo) return fail(demo.error());
    std::printf("Demo realm: live site in %s, test site in %s\n", larkspire::utf8_of(demo->live_site).c_str(),
                larkspire::utf8_of(demo->test_site).c_str());
    return 0;
}

int command_nginx_conf(const char* site, const Flags& flags) {
    std::error_code ec;
    larkspire::realm::NginxOptions options;
    options.site = std::filesystem::absolute(path_from_utf8(site), ec).lexically_normal();
    options.server_name = flags.get("server-name");
    if (options.server_name.empty()) return fail("Name the server: --server-name realm.example.");
    options.listen = flags.get("listen", options.listen);
    if (const std::string to = flags.get("logs-to"); !to.empty()) options.logs_to = to;
    const std::string cap = flags.get("logs-cap", std::to_string(options.logs_cap_mb));
    char* end = nullptr;
    options.logs_cap_mb = std::strtoull(cap.c_str(), &end, 10);
    if (cap.empty() || *end != '\0') return fail("The logs cap must be a number of MB.");
    const std::string standalone = flags.get("standalone");
    const auto config = standalone.empty()
                            ? larkspire::realm::nginx_server_config(options)
                            : larkspire::realm::nginx_standalone_config(
                                  options, std::filesystem::absolute(path_from_utf8(standalone), ec).lexically_normal());
    if (!config) return fail(config.error());
    std::fputs(config->c_str(), stdout);
    return 0;
}

int command_logs_receiver(const char* folder, const Flags& flags) {
    larkspire::realm::ReceiverOptions options;
    const std::string listen = flags.get("listen");
    const std::size_t colon = listen.rfind(':');
    char* end = nullptr;
    const long port = colon == std::string::npos ? -1 : std::strtol(listen.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || colon == 0 || *end != '\0' || port < 1 || port > 65535)
        return fail("Give the address and port to listen on: --listen 127.0.0.1:8480.");
    options.host = listen.substr(0, colon);
    options.port = static_cast<int>(port);
    options.public_url = flags.get("public-url");
    if (!options.public_url.starts_with("https://") && !options.public_url.starts_with("http://"))
        return fail("Give the site's address that the links start with: --public-url https://realm.example.");
    const std::string cap = flags.get("cap", "64");
    const unsigned long long megabytes = std::strtoull(cap.c_str(), &end, 10);
    if (cap.empty() || *end != '\0' || megabytes == 0 || megabytes > 4096) return fail("The cap must be from 1 to 4096 MB.");
    options.cap_bytes = megabytes << 20;
    if (const std::string user = flags.get("print-unit"); !user.empty()) {
        const auto self = larkspire::platform::running_executable();
        std::error_code ec;
        const auto logs = std::filesystem::absolute(path_from_utf8(folder), ec).lexically_normal();
        const auto safe = [](std::string_view text) {
            return !text.empty() && text.find_first_of(" \t\n\"'\\$%;") == std::string_view::npos;
        };
        const std::string exe = self ? larkspire::utf8_of(*self) : "/usr/local/bin/larkspire-realm";
        if (!safe(user) || !safe(exe) || !safe(larkspire::utf8_of(logs)) || !safe(options.public_url) || !safe(listen))
            return fail("The unit's user, paths and address must be plain: no spaces, quotes, $, % or ;.");
        std::printf("# /etc/systemd/system/larkspire-logs.service: the realm's logs receiver, behind nginx.\n"
                    "[Unit]\nDescription=Larkspire logs receiver\nAfter=network.target\n\n"
                    "[Service]\nUser=%s\nExecStart=%s logs-receiver %s --listen %s --public-url %s --cap %llu\n"
                    "Restart=on-failure\nNoNewPrivileges=yes\nProtectSystem=strict\nReadWritePaths=%s\n"
                    "PrivateTmp=yes\n\n[Install]\nWantedBy=multi-user.target\n",
                    user.c_str(), exe.c_str(), larkspire::utf8_of(logs).c_str(), listen.c_str(),
                    options.public_url.c_str(), megabytes, larkspire::utf8_of(logs).c_str());
        return 0;
    }
    larkspire::realm::LogsReceiver receiver(path_from_utf8(folder), options);
    const auto started = receiver.start();
    if (!started) return fail(started.error());
    std::printf("Taking log packages into %s at %s\n", folder, receiver.address().c_str());
    wait_for_a_stop();
    receiver.stop();
    return 0;
}

int command_fake_game(const char* folder, const Flags& flags) {
    larkspire::realm::FakeGameOptions options;
    const std::string bytes = flags.get("archive-bytes", "4096");
    char* end = nullptr;
    const unsigned long long size = std::strtoull(bytes.c_str(), &end, 10);
    if (bytes.empty() || *end != '\0' || size == 0) return fail("The archive size must be a number of bytes above 0.");
    options.archive_bytes = size;
    if (auto made = larkspire::realm::make_fake_game(path_from_utf8(folder), options); !made) return fail(made.error());
    std::printf("A fake clean 1.10f folder in %s\n", folder);
    return 0;
}

int run(int argc, char** argv) {
    const std::string_view command = argc >= 2 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (command == "keygen") return command_keygen(argc, argv);
    const int positional = command == "manifest" || command == "stamp" ? 2 : 1;
    if ((command == "manifest" || command == "stamp" || command == "sign" || command == "serve" ||
         command == "demo" || command == "fake-game" || command == "nginx-conf" || command == "logs-receiver") &&
        argc >= 2 + positional) {
        const Flags flags = Flags::read(argc, argv, 2 + positional);
        if (!flags.error.empty()) return fail(flags.error);
        if (command == "stamp") return command_stamp(argv[2], argv[3], flags);
        if (command == "sign") return command_sign(argv[2], flags);
        if (command == "manifest") return command_manifest(argv[2], argv[3], flags);
        if (command == "serve") return command_serve(argv[2], flags);
        if (command == "fake-game") return command_fake_game(argv[2], flags);
        if (command == "nginx-conf") return command_nginx_conf(argv[2], flags);
        if (command == "logs-receiver") return command_logs_receiver(argv[2], flags);
        return command_demo(argv[2], flags);
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return larkspire::guarded_main("The realm tool",
                                   [&] { return larkspire::platform::with_utf8_arguments(argc, argv, run); });
}
