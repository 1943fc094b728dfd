// Killing the launcher in the middle of an update, against nginx serving the realm slowly: every file stays
// whole (old or new), the launcher's own files stay readable, and the next run finishes where it stopped. One large
// archive changes by a little and comes down by its chunks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "core/cache.h"
#include "core/json_reading.h"
#include "net/sha256.h"
#include "realm/publish.h"
#include "support/ledger.h"
#include "support/process.h"
#include "support/realm_site.h"
#include "support/run_command.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::run_command;
using testing::shell_quote;
using testing::TempFolder;

constexpr std::size_t big_size = 8u << 20;
constexpr std::size_t huge_size = 20u << 20;  // large enough to be listed with its chunks
constexpr std::size_t huge_changed = (1u << 20) + 2 * (64u << 10);

std::string huge_archive(int version) {
    std::string huge = testing::pattern_bytes(huge_size, 99);
    if (version == 2) {
        huge.replace(2u << 20, 64u << 10, testing::pattern_bytes(64u << 10, 5));
        huge.insert(10u << 20, testing::pattern_bytes(1u << 20, 6));
        huge.replace(17u << 20, 64u << 10, testing::pattern_bytes(64u << 10, 7));
    }
    return huge;
}

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (run_command("command -v nginx").exit_code != 0) GTEST_SKIP() << "nginx is missing";
        // Two versions of the realm's files; the site's files/ holds both, manifest.json names one.
        for (int version : {1, 2}) {
            const auto game = root / ("source-v" + std::to_string(version));
            std::string big = testing::pattern_bytes(big_size);
            big[0] = static_cast<char>('0' + version);
            write(game / "Data/Big.mpq", big);
            write(game / "Data/Huge.mpq", huge_archive(version));
            write(game / "Game.exe", "MZ version " + std::to_string(version));
            write(game / "Readme.txt", "notes " + std::to_string(version));
            // New in version 2, and listed before the big file: a kill in the middle of the big file falls between
            // putting two files in place.
            if (version == 2) write(game / "Data/Aaa.dll", "realm's new plugin");
            realm::ManifestOptions options;
            options.address = "127.0.0.1";
            options.revision = "v" + std::to_string(version);
            const auto published = realm::publish_folder(game, root / "site", options);
            ASSERT_TRUE(published) << published.error();
            std::filesystem::rename(root / "site/manifest.json", root / ("manifest-v" + std::to_string(version) + ".json"));
        }
        port = testing::free_port();
        start_nginx();
        site = "http://127.0.0.1:" + std::to_string(port);

        // The baseline every kill starts from: version 1 installed.
        use_manifest(1);
        std::filesystem::create_directories(root / "work/game");
        const auto installed = check(root / "work");
        ASSERT_EQ(installed.exit_code, 0) << installed.output;
        std::filesystem::rename(root / "work", root / "base");
    }
    void TearDown() override {
        run_command("nginx -p " + shell_quote(root.path().string()) + " -c nginx.conf -s stop");
    }

    static void write(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void start_nginx(const std::string& file_directives = "limit_rate 4m;") {
        const std::string r = root.path().string();
        write(root / "nginx.conf",
              "user root;\nworker_processes 1;\ndaemon on;\npid " + r + "/nginx.pid;\nerror_log " + r +
                  "/error.log;\nevents {}\nhttp {\n  log_format brief '$request_uri $status $body_bytes_sent';\n  access_log " + r +
                  "/access.log brief;\n  client_body_temp_path " + r + "/tmp;\n  proxy_temp_path " + r +
                  "/tmp;\n  fastcgi_temp_path " + r + "/tmp;\n  uwsgi_temp_path " + r + "/tmp;\n  scgi_temp_path " +
                  r + "/tmp;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                  ";\n    location = /api/launcher/v2/manifest { default_type application/json; alias " + r +
                  "/site/manifest.json; }\n    location /api/launcher/file/ { alias " + r +
                  "/site/files/; " + file_directives + " }\n  }\n}\n");
        std::filesystem::create_directories(root / "tmp");
        const auto started = run_command("nginx -p " + shell_quote(r) + " -c nginx.conf");
        ASSERT_EQ(started.exit_code, 0) << started.output;
        for (int i = 0; i < 100 && !std::filesystem::exists(root / "nginx.pid"); ++i) std::this_thread::sleep_for(20ms);
    }
    void use_manifest(int version) {
        std::filesystem::copy_file(root / ("manifest-v" + std::to_string(version) + ".json"), root / "site/manifest.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<std::string> env(const std::filesystem::path& work) const {
        return {"APPDATA=" + (work / "roaming").string(), "LARKSPIRE_SITE=" + site};
    }
    testing::CommandResult check(const std::filesystem::path& work) const {
        return run_command("env APPDATA=" + shell_quote((work / "roaming").string()) + " LARKSPIRE_SITE=" + site + " " +
                           shell_quote(LARKSPIRE_CLI) + " check --game " + shell_quote((work / "game").string()));
    }
    // A fresh copy of the installed baseline, with the realm now at version 2. Always at the same path, where the
    // baseline was installed: the launcher's records name the game folder they belong to.
    std::filesystem::path fresh_work() {
        const auto work = root / "work";
        std::filesystem::remove_all(work);
        std::filesystem::copy(root / "base", work, std::filesystem::copy_options::recursive);
        use_manifest(2);
        return work;
    }
    // The body bytes nginx sent for one file since the log was last emptied.
    std::uint64_t bytes_sent_for(const std::string& sha256) const {
        std::istringstream log(read_file(root / "access.log"));
        std::uint64_t total = 0;
        std::string uri, status, bytes;
        while (log >> uri >> status >> bytes)
            if (uri.ends_with("/" + sha256)) total += std::stoull(bytes);
        return total;
    }
    void empty_log() const { std::ofstream(root / "access.log", std::ios::trunc); }

    pid_t start_check(const std::filesystem::path& work) const {
        return testing::spawn_quietly({LARKSPIRE_CLI, "check", "--game", (work / "game").string()}, env(work));
    }

    // After a kill: every file is its old or its new content, and the launcher's files read back whole.
    void expect_whole(const std::filesystem::path& work) {
        for (const char* name : {"Data/Big.mpq", "Data/Huge.mpq", "Game.exe", "Readme.txt"}) {
            const std::string now = read_file(work / "game" / name);
            EXPECT_TRUE(now == read_file(root / "source-v1" / name) || now == read_file(root / "source-v2" / name))
                << name << " is neither version";
        }
        // A realm file in place is the realm's in the folder's ledger, or the step that put it there is written
        // down, to be settled by the next run: no later check keeps it as the player's original.
        if (std::filesystem::exists(work / "game/Data/Aaa.dll")) {
            EXPECT_EQ(read_file(work / "game/Data/Aaa.dll"), "realm's new plugin");
            const Ledger ledger = testing::ledger_of(work / "game");
            const LedgerEntry* entry = ledger.find("data/aaa.dll");
            ASSERT_TRUE(entry) << ledger.text();
            EXPECT_TRUE(!entry->wrote.empty() ||
                        (entry->pending && entry->pending->hash == sha256_bytes("realm's new plugin")))
                << ledger.text();
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work / "roaming")) {
            if (entry.path().filename() == "settings.json") {
                EXPECT_TRUE(parse_json_strict(read_file(entry.path()))) << "settings.json does not parse";
            }
            if (entry.path().filename() == "files.txt") {
                const std::string text = read_file(entry.path());
                EXPECT_EQ(HashCache::parse(text).text(), text) << "files.txt has a broken line";
            }
        }
    }
    void expect_finishes(const std::filesystem::path& work) {
        const auto finished = check(work);
        EXPECT_EQ(finished.exit_code, 0) << finished.output;
        EXPECT_EQ(read_file(work / "game/Data/Big.mpq"), read_file(root / "source-v2/Data/Big.mpq"));
        EXPECT_TRUE(read_file(work / "game/Data/Huge.mpq") == huge_archive(2));
        const auto again = check(work);
        EXPECT_TRUE(again.output.ends_with("\nUp to date. 5 files checked against the realm.\n")) << again.output;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work / "game/realm-backup"))
            EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "larkspire-ledger.txt" ||
                        entry.path().filename() == "larkspire.lock")
                << entry.path() << ": no file of the realm's is kept as the player's";
    }

    TempFolder root;
    int port = 0;
    std::string site;
};

TEST_F(ResumeTest, AKilledDownloadResumesAndEveryFileStaysWhole) {
    // First a kill in the middle of the big file, so the next run has a .part to resume.
    const auto work = fresh_work();
    const pid_t pid = start_check(work);
    ASSERT_GT(pid, 0);
    const auto part = work / "game/Data/Big.mpq.part";
    const auto part_size = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(part, ec);
        return ec ? 0 : size;
    };
    for (int i = 0; i < 500 && part_size() < (1u << 20); ++i) std::this_thread::sleep_for(10ms);
    testing::kill_and_reap(pid);
    ASSERT_GE(part_size(), 1u << 20) << "the download never got going";
    expect_whole(work);
    expect_finishes(work);
    EXPECT_NE(read_file(root / "access.log").find(" 206"), std::string::npos) << "nginx saw no resumed request:\n" << read_file(root / "access.log");

    // The large archive came by its chunks: only about what changed in it came down.
    {
        const auto w = fresh_work();
        empty_log();
        expect_finishes(w);
        const std::uint64_t sent = bytes_sent_for(sha256_bytes(huge_archive(2)));
        EXPECT_GT(sent, 0u);
        EXPECT_LE(sent, huge_changed + (2u << 20));
    }

    // Then kills at random moments: in every other round, a moment while the large archive comes by its chunks.
    const char* rounds_text = std::getenv("LARKSPIRE_KILL_ROUNDS");
    const int rounds = rounds_text ? std::atoi(rounds_text) : 6;
    std::mt19937 random(std::random_device{}());
    for (int round = 1; round <= rounds; ++round) {
        const auto w = fresh_work();
        const pid_t child = start_check(w);
        ASSERT_GT(child, 0);
        if (round % 2 == 0) {
            for (int i = 0; i < 1000 && !std::filesystem::exists(w / "game/Data/Huge.mpq.part"); ++i)
                std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 600));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 2500));
        }
        testing::kill_and_reap(child);
        expect_whole(w);
        expect_finishes(w);
        std::filesystem::remove_all(w);
    }
}

// An nginx that gets ranges wrong (refuses them, or takes one or none a request) still brings the update in one
// check, the large archive whole where it must, and the check after is up to date: no failure repeats for ever.
TEST_F(ResumeTest, AnNginxThatGetsRangesWrongStillBringsTheUpdateInOneCheck) {
    const std::pair<const char*, const char*> cases[] = {
        {"416 to every Range", "if ($http_range) { return 416; }"},
        {"500 to every Range", "if ($http_range) { return 500; }"},
        {"no ranges at all", "max_ranges 0;"},
        {"one range a request", "max_ranges 1;"},
    };
    for (const auto& [name, directives] : cases) {
        SCOPED_TRACE(name);
        run_command("nginx -p " + shell_quote(root.path().string()) + " -c nginx.conf -s stop");
        for (int i = 0; i < 100 && std::filesystem::exists(root / "nginx.pid"); ++i) std::this_thread::sleep_for(20ms);
        start_nginx(directives);
        const auto work = fresh_work();
        expect_finishes(work);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace larkspire
