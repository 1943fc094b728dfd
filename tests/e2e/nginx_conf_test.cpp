// The nginx configuration larkspire-realm writes, run by nginx in front of a published site: its headers, Range,
// what it refuses, and the logs upload it passes to the receiver with a cap and a rate.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "realm/logs_receiver.h"
#include "realm/publish.h"
#include "realm/server.h"
#include "support/process.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;
using testing::run_command;
using testing::shell_quote;

class NginxConfTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (run_command("command -v nginx && command -v curl").exit_code != 0) GTEST_SKIP() << "nginx or curl is missing";
        // nginx's workers run as another user: the folders on the way are theirs to read.
        ::chmod(root.path().c_str(), 0755);
        root.write("realm/Game.exe", "MZ game");
        root.write("realm/Data/Big.mpq", testing::pattern_bytes(300'000));
        realm::ManifestOptions options;
        options.address = "127.0.0.1";
        ASSERT_TRUE(realm::publish_folder(root / "realm", root / "site", options));
        run_command("chmod -R a+rX " + shell_quote(root.path().string()));
        port = testing::free_port();
        site = "http://127.0.0.1:" + std::to_string(port);
        receiver.emplace(root / "receiver/logs", realm::ReceiverOptions{.public_url = site});
        ASSERT_TRUE(receiver->start());
        const auto made = run_command(shell_quote(LARKSPIRE_REALM) + " nginx-conf " + shell_quote((root / "site").string()) +
                                      " --server-name realm.example --listen 127.0.0.1:" + std::to_string(port) +
                                      " --logs-to " + receiver->address().substr(7) + " --logs-cap 1 --standalone " +
                                      shell_quote((root / "run").string()) + " > " + shell_quote((root / "nginx.conf").string()));
        ASSERT_EQ(made.exit_code, 0) << made.output;
        std::filesystem::create_directories(root / "run");
        const auto started = run_command("nginx -c " + shell_quote((root / "nginx.conf").string()));
        ASSERT_EQ(started.exit_code, 0) << started.output;
        for (int i = 0; i < 100 && !std::filesystem::exists(root / "run/nginx.pid"); ++i) std::this_thread::sleep_for(20ms);
        running = true;
    }
    void TearDown() override {
        if (running) run_command("nginx -c " + shell_quote((root / "nginx.conf").string()) + " -s stop");
    }

    // The status line and headers of an answer (curl -D), lower-cased names kept as sent.
    std::string head(const std::string& path, const std::string& more = "") const {
        return run_command("curl -s -o /dev/null -D - " + more + " " + shell_quote(site + path)).output;
    }
    static int status_of(const std::string& headers) {
        return headers.size() > 12 ? std::atoi(headers.substr(9, 3).c_str()) : 0;
    }

    testing::TempFolder root;
    std::optional<realm::LogsReceiver> receiver;
    int port = 0;
    std::string site;
    bool running = false;
};

TEST_F(NginxConfTest, TheListIsAskedAgainAndFilesAreKeptForGoodWithRange) {
    const std::string manifest = head("/api/launcher/v2/manifest");
    EXPECT_EQ(status_of(manifest), 200) << manifest;
    EXPECT_NE(manifest.find("Cache-Control: no-cache"), std::string::npos) << manifest;
    const std::size_t etag = manifest.find("ETag: ");
    ASSERT_NE(etag, std::string::npos) << manifest;
    const std::string tag = manifest.substr(etag + 6, manifest.find('\r', etag) - etag - 6);
    EXPECT_EQ(status_of(head("/api/launcher/v2/manifest", "-H " + shell_quote("If-None-Match: " + tag))), 304);

    const std::string hash = sha256_bytes(testing::pattern_bytes(300'000));
    const std::string file = head("/api/launcher/file/" + hash);
    EXPECT_EQ(status_of(file), 200) << file;
    EXPECT_NE(file.find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos) << file;
    const std::string part = head("/api/launcher/file/" + hash, "-H 'Range: bytes=10-19'");
    EXPECT_EQ(status_of(part), 206) << part;
    EXPECT_NE(part.find("Content-Range: bytes 10-19/300000"), std::string::npos) << part;

    // The launcher itself, through nginx: the realm's files come down and check.
    std::filesystem::create_directories(root / "game");
    const auto checked = run_command("env APPDATA=" + shell_quote((root / "roaming").string()) + " LARKSPIRE_SITE=" + site +
                                     " " + shell_quote(LARKSPIRE_CLI) + " check --game " + shell_quote((root / "game").string()));
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_TRUE(checked.output.ends_with("\nUpdated 2 files (293 KB) from the realm.\n")) << checked.output;
}

TEST_F(NginxConfTest, NothingElseAnswers) {
    const std::string hash = sha256_bytes("MZ game");
    for (const std::string& path : std::vector<std::string>{"/", "/manifest.json", "/files/", "/files/" + hash, "/api/launcher/file/",
                                   "/api/launcher/file/" + hash + "x", "/art/", "/art/../manifest.json",
                                   "/api/launcher/file/../../manifest.json", "/logs/"})
        EXPECT_EQ(status_of(head(path)), 404) << path;
    EXPECT_EQ(status_of(head("/api/launcher/v2/manifest", "-X DELETE")), 403);
    EXPECT_EQ(status_of(head("/api/launcher/file/" + hash, "-X POST -d x")), 403);
}

TEST_F(NginxConfTest, TheLogsUploadGoesToTheReceiverCappedAndRated) {
    root.write("small.zip", "PK small package");
    const std::string sent = run_command("curl -s -X POST --data-binary @" + shell_quote((root / "small.zip").string()) + " " +
                                         shell_quote(site + "/api/launcher/logs")).output;
    EXPECT_NE(sent.find(site + "/logs/"), std::string::npos) << sent;
    int stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "receiver/logs")) {
        EXPECT_EQ(testing::read_file(entry.path()), "PK small package");
        ++stored;
    }
    EXPECT_EQ(stored, 1);

    root.write("big.zip", std::string(2u << 20, 'x'));  // above the 1 MB cap
    EXPECT_EQ(status_of(head("/api/launcher/logs", "-X POST --data-binary @" + shell_quote((root / "big.zip").string()))), 413);

    int refused = 0;
    for (int i = 0; i < 10; ++i)
        if (status_of(head("/api/launcher/logs", "-X POST --data-binary @" + shell_quote((root / "small.zip").string()))) == 429)
            ++refused;
    EXPECT_GT(refused, 0) << "one address cannot upload without end";
}

// Every value goes into the configuration only when nginx cannot read anything in it as syntax.
TEST(NginxConf, RefusesValuesThatWouldChangeWhatItSays) {
    const std::string tool = shell_quote(LARKSPIRE_REALM) + " nginx-conf ";
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/site --server-name 'a.example; include /etc/passwd'", "is not a server name nginx can take as it is."},
        {"'/srv/$host' --server-name a.example", "cannot be the site folder here"},
        {"'/srv/si\"te' --server-name a.example", "cannot be the site folder here"},
        {"/srv/site --server-name a.example --listen '80 default_server'", "is not an address and port to listen on."},
        {"/srv/site --server-name a.example --logs-to 'h:1;'", "is not the logs receiver's address and port."},
        {"/srv/site --server-name a.example --logs-cap 0", "The logs cap must be from 1 to 4096 MB."},
        {"/srv/site", "Name the server: --server-name realm.example."},
    };
    for (const auto& [arguments, sentence] : cases) {
        const auto run = run_command(tool + arguments);
        EXPECT_EQ(run.exit_code, 1) << arguments;
        EXPECT_NE(run.output.find(sentence), std::string::npos) << arguments << "\n" << run.output;
    }
    const auto fine = run_command(tool + "/srv/site --server-name realm.example");
    EXPECT_EQ(fine.exit_code, 0) << fine.output;
    EXPECT_NE(fine.output.find("location = /api/launcher/logs { return 404; }"), std::string::npos)
        << "without a receiver, uploads are refused";
}

// A small run of bench/load-site: launchers fetching every file with a resume and uploads all at once, through the
// generated configuration, lose nothing and keep the receiver's memory low. (The full run is the bench's.)
TEST(LoadSite, ASmallRunLosesNothing) {
    if (run_command("command -v nginx && command -v python3").exit_code != 0) GTEST_SKIP() << "nginx or python3 is missing";
    const auto run = run_command("env LAUNCHERS=20 FILES=5 UPLOADS=10 UPLOAD_MB=1 LARKSPIRE_TOOLS=" +
                                 shell_quote(std::filesystem::path(LARKSPIRE_REALM).parent_path().string()) + " " +
                                 shell_quote(std::string(LARKSPIRE_SOURCE) + "/bench/load-site"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("nothing was lost"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace larkspire
