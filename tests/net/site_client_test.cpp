#include "net/site_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include <chrono>
#include <thread>

#include "support/realm_site.h"
#include "support/test_system.h"
#include "support/run_command.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;
using realm::ServerFaults;
using testing::pattern_bytes;
using testing::read_file;
using testing::RealmSite;
using testing::TempFolder;

constexpr const char* stopped_tail = "). The next check goes on from where it stopped.";
constexpr const char* mismatch = "A file did not match the realm's record of it, so it was not used.";

class SiteClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.start()); }
    SiteClient client() { return make_site_client(site.address() + "/", {.connect_seconds = 5, .body_seconds = 2,
                                                                          .stall_seconds = 2}); }
    void faults(const ServerFaults& f) { site.server().set_faults(f); }
    std::vector<realm::FileRequest> requests() { return site.server().file_requests(); }

    RealmSite site;
    TempFolder game;
};

TEST_F(SiteClientTest, ManifestTextArrivesWhole) {
    site.set_manifest("{\"format\": 2, \"realm\": \"Caf\xc3\xa9\"}");
    auto c = client();
    EXPECT_EQ(c.site(), site.address());
    EXPECT_EQ(get_manifest_text(c), "{\"format\": 2, \"realm\": \"Caf\xc3\xa9\"}");
    EXPECT_EQ(get_manifest_text(c), "{\"format\": 2, \"realm\": \"Caf\xc3\xa9\"}") << "the client is reusable";
}

TEST_F(SiteClientTest, ManifestFailuresBecomeOneSentence) {
    struct Case {
        const char* what;
        ServerFaults faults;
        std::string manifest;
        std::string message;  // a prefix when it ends with "("
    };
    const std::string big(MANIFEST_LIMIT + 1, ' ');
    const Case cases[] = {
        {"204", {.status = 204}, "{}", "The site answered 204 to /api/launcher/v2/manifest."},
        {"404", {.status = 404}, "{}", "The site answered 404 to /api/launcher/v2/manifest."},
        {"503", {.status = 503}, "{}", "The site answered 503 to /api/launcher/v2/manifest."},
        {"8 MiB + 1", {}, big, "The site's answer could not be read ("},
        {"not UTF-8", {}, "{\"realm\": \"\xff\"}", "The site's answer could not be read (the answer is not UTF-8 text)."},
        {"dropped", {.drop_after = 10}, std::string(1000, ' '), "The site's answer could not be read ("},
        {"slow", {.slow_chunk = 3s}, "{}", "The site's answer could not be read ("},
    };
    for (const auto& c : cases) {
        site.set_manifest(c.manifest);
        faults(c.faults);
        auto sc = client();
        const auto text = get_manifest_text(sc);
        ASSERT_FALSE(text) << c.what;
        if (c.message.ends_with("(")) EXPECT_TRUE(text.error().starts_with(c.message)) << c.what << ": " << text.error();
        else EXPECT_EQ(text.error(), c.message) << c.what;
    }
    // Exactly the limit is still read.
    site.set_manifest(std::string(MANIFEST_LIMIT, ' '));
    faults({});
    auto sc = client();
    const auto text = get_manifest_text(sc);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->size(), MANIFEST_LIMIT);
}

TEST(SiteClientTransport, FailuresBeforeAStatusAreTold) {
    // A port nobody listens on: bind one, note it, close it.
    int port = 0;
    {
        RealmSite probe;
        ASSERT_TRUE(probe.start());
        port = probe.server().port();
    }
    auto refused = make_site_client("http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(get_manifest_text(refused),
              std::unexpected(std::string(
                  "The site did not answer. It may be down for a moment, or a firewall is in the way.")));

    struct Case {
        CURLcode code;
        const char* message;
    };
    const Case cases[] = {
        {CURLE_OPERATION_TIMEDOUT, "The site took too long to answer."},
        {CURLE_COULDNT_RESOLVE_HOST, "The site's address could not be found. Check the internet connection."},
        {CURLE_COULDNT_CONNECT, "The site did not answer. It may be down for a moment, or a firewall is in the way."},
        {CURLE_PEER_FAILED_VERIFICATION,
         "The secure connection to the site failed. Check that the computer's date and time are right."},
        {CURLE_SSL_CONNECT_ERROR,
         "The secure connection to the site failed. Check that the computer's date and time are right."},
        {CURLE_SEND_ERROR, "The site could not be reached (Failed sending data to the peer)."},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_transport_error(c.code, ""), c.message) << c.code;
    EXPECT_EQ(describe_transport_error(CURLE_GOT_NOTHING, "Empty reply from server"),
              "The site could not be reached (Empty reply from server).");
}

TEST_F(SiteClientTest, NoStatusInTimeIsATimeOutButASlowBodyIsAStoppedDownload) {
    site.set_manifest("{}");
    const std::string hash = site.add_file("x");
    faults({.slow_status = 3s});
    auto c = client();
    EXPECT_EQ(get_manifest_text(c), std::unexpected(std::string("The site took too long to answer.")));

    // The status came, then no byte of the body before the time-out.
    faults({.slow_chunk = 3s});
    auto d = client();
    const auto result = download_verified(d, hash, 1, game / "x.part", {}, testing::disk());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("The download stopped (")) << result.error();
}

// A question the launcher stops ends at once, whether it waits for the status or for the body, and once stopped the
// client asks nothing more.
TEST_F(SiteClientTest, AStopEndsAQuestionAtOnceAndNoneStartsAfter) {
    site.set_manifest("{}");
    const std::string hash = site.add_file(pattern_bytes(1u << 20));
    for (const ServerFaults& slow : {ServerFaults{.slow_status = 3s}, ServerFaults{.slow_chunk = 3s}}) {
        faults(slow);
        auto c = make_site_client(site.address(), {.connect_seconds = 30, .body_seconds = 30, .stall_seconds = 30});
        std::stop_source stop;
        c.stop_when(stop.get_token());
        std::jthread asker([&] {
            std::this_thread::sleep_for(300ms);
            stop.request_stop();
        });
        const auto began = std::chrono::steady_clock::now();
        const auto result = download_verified(c, hash, 1u << 20, game / "x.part", {}, testing::disk());
        EXPECT_LT(std::chrono::steady_clock::now() - began, 1500ms);
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find("stopped by the launcher"), std::string::npos) << result.error();
        asker.join();
        EXPECT_FALSE(get_manifest_text(c)) << "nothing starts once stopped";
    }
}

// On Windows the same case runs under wine against a Linux-side server (e2e/wine_test.cpp).
#ifndef _WIN32
TEST(SiteClientTls, AnUntrustedCertificateIsATlsFailure) {
    TempFolder pki;
    const std::string make =
        "cd " + testing::shell_quote(pki.path().string()) +
        " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test-CA -keyout ca.key -out ca.pem"
        " && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout site.key -out site.csr"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
        " && openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf"
        " -out site.pem";
    const auto made = testing::run_command(make);
    ASSERT_EQ(made.exit_code, 0) << made.output;

    RealmSite site({.certificate = pki / "site.pem", .key = pki / "site.key"});
    ASSERT_TRUE(site.start());
    site.set_manifest("{}");
    auto c = make_site_client(site.address());
    EXPECT_EQ(get_manifest_text(c),
              std::unexpected(std::string(
                  "The secure connection to the site failed. Check that the computer's date and time are right.")));

    // The same server does answer a client that trusts the test CA: the failure was trust, not the server.
    const auto curl = testing::run_command("curl -sS --cacert " + (pki / "ca.pem").string() + " " + site.address() +
                                           "/api/launcher/v2/manifest");
    EXPECT_EQ(curl.output, "{}");
}
#endif

TEST_F(SiteClientTest, DownloadVerifiedBringsTheFileAndReportsProgress) {
    const std::string content = pattern_bytes(1'000'000);
    const std::string hash = site.add_file(content);
    const auto part = part_path(game / "Patch_D2.mpq");
    EXPECT_EQ(part.filename(), "Patch_D2.mpq.part");

    std::vector<std::uint64_t> seen;
    auto c = client();
    const auto result = download_verified(c, hash, content.size(), part, [&](std::uint64_t n) { seen.push_back(n); }, testing::disk());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_file(part), content);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), content.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(requests().back().range, "");
}

// Bytes another job added to the same .part (two launchers on one folder) are never taken as the realm's file.
// On Windows the .part is held open without write sharing, so no other job can add to it while it comes down.
#ifndef _WIN32
TEST_F(SiteClientTest, APartThatGrewBeyondItsListedSizeIsNotUsed) {
    const std::string content = pattern_bytes(300'000);
    const std::string hash = site.add_file(content);
    const auto part = part_path(game / "Patch_D2.mpq");
    auto c = client();
    const auto result = download_verified(c, hash, content.size(), part, [&](std::uint64_t done) {
        if (done == content.size()) std::ofstream(part, std::ios::binary | std::ios::app) << "another job's bytes";
    }, testing::disk());
    EXPECT_EQ(result, std::unexpected(std::string("A file did not match the realm's record of it, so it was not used.")));
    EXPECT_FALSE(std::filesystem::exists(part));
}
#endif

TEST_F(SiteClientTest, AStoppedDownloadKeepsItsPartAndTheNextResumesIt) {
    const std::string content = pattern_bytes(600'000);
    const std::string hash = site.add_file(content);
    const auto part = part_path(game / "file.bin");

    faults({.drop_after = 250'000});
    auto c = client();
    const auto stopped = download_verified(c, hash, content.size(), part, {}, testing::disk());
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().starts_with("The download stopped (")) << stopped.error();
    EXPECT_TRUE(stopped.error().ends_with(stopped_tail)) << stopped.error();
    const std::string kept = read_file(part);
    ASSERT_GT(kept.size(), 0u);
    ASSERT_LT(kept.size(), content.size());
    EXPECT_EQ(kept, content.substr(0, kept.size()));

    faults({});
    const auto resumed = download_verified(c, hash, content.size(), part, {}, testing::disk());
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(read_file(part), content);
    EXPECT_EQ(requests().back().range, "bytes=" + std::to_string(kept.size()) + "-");
}

// A site that answers a resume with the whole file, or with a range from elsewhere in it: the file starts over,
// and nothing it sent lands after the .part's bytes.
TEST_F(SiteClientTest, ASiteThatIgnoresRangeStartsTheFileOver) {
    const std::string content = pattern_bytes(300'000);
    const std::string hash = site.add_file(content);
    for (const auto& [name, fault] : {std::pair{"200", realm::ServerFaults{.ignore_range = true}},
                                      {"another range", realm::ServerFaults{.shift_range = true}}}) {
        const auto part = game.write("file.bin.part", content.substr(0, 1000));
        faults(fault);
        const std::size_t before = requests().size();
        auto c = client();
        ASSERT_TRUE(download_verified(c, hash, content.size(), part, {}, testing::disk())) << name;
        EXPECT_EQ(read_file(part), content) << name;
        EXPECT_EQ(requests()[before].range, "bytes=1000-") << name;
    }
}

TEST_F(SiteClientTest, WrongPartsAndWrongBodiesNeverLeaveAPartThatPasses) {
    const std::string content = pattern_bytes(70'000);
    const std::string hash = site.add_file(content);
    const auto part = game / "file.bin.part";
    struct Case {
        const char* what;
        ServerFaults faults;
        std::string existing_part;  // empty: none
        std::uint64_t size;
        std::string message;
    };
    const Case cases[] = {
        {"wrong bytes", {.wrong_bytes = true}, "", content.size(), mismatch},
        {"one byte longer", {.extra_bytes = 1}, "", content.size(), mismatch},
        {"one byte shorter than listed", {}, "", content.size() + 1, mismatch},
        {"a corrupt prefix", {}, std::string(1000, 'z'), content.size(), mismatch},
        {"206 without Range", {.partial_without_range = true}, "", content.size(),
         "The site answered 206 for a file it listed."},
        {"404", {.status = 404}, "", content.size(), "The site answered 404 for a file it listed."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(part);
        if (!c.existing_part.empty()) game.write("file.bin.part", c.existing_part);
        faults(c.faults);
        auto sc = client();
        const auto result = download_verified(sc, hash, c.size, part, {}, testing::disk());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.message) << c.what;
        if (c.message == mismatch) {
            EXPECT_FALSE(std::filesystem::exists(part)) << c.what;
        }
    }
}

TEST_F(SiteClientTest, APartAsLargeAsTheFileIsFetchedAgainFromTheStart) {
    const std::string content = pattern_bytes(5000);
    const std::string hash = site.add_file(content);
    for (const std::string& existing : {std::string(5000, 'z'), std::string(6000, 'z')}) {
        const auto part = game.write("file.bin.part", existing);
        auto c = client();
        ASSERT_TRUE(download_verified(c, hash, content.size(), part, {}, testing::disk()));
        EXPECT_EQ(read_file(part), content);
        EXPECT_EQ(requests().back().range, "") << "no Range for a part of " << existing.size();
    }
}

TEST_F(SiteClientTest, AnEmptyFileDeletesAnyPartAndComesWhole) {
    const std::string hash = site.add_file("");
    const auto part = game.write("empty.txt.part", "left over");
    auto c = client();
    ASSERT_TRUE(download_verified(c, hash, 0, part, {}, testing::disk()));
    EXPECT_EQ(std::filesystem::file_size(part), 0u);
}

// A listed 21-byte file served as endless data: nothing past the listed size is taken, a resumed part included,
// and the part is gone.
TEST_F(SiteClientTest, AFileServedPastItsListedSizeIsTakenNoFurtherThanThatSize) {
    const std::string content = "twenty-one bytes here";
    const std::string hash = site.add_file(content);
    faults({.extra_bytes = 300ull << 20});
    const auto part = game / "small.txt.part";
    for (const std::string& existing : {std::string(), content.substr(0, 10)}) {
        if (!existing.empty()) game.write("small.txt.part", existing);
        std::uint64_t most = 0;
        auto c = client();
        const auto result = download_verified(c, hash, content.size(), part, [&](std::uint64_t in_part) {
            most = std::max(most, in_part);
        }, testing::disk());
        EXPECT_EQ(result, std::unexpected(std::string(mismatch))) << existing.size();
        EXPECT_LE(most, content.size()) << existing.size();
        EXPECT_FALSE(std::filesystem::exists(part)) << existing.size();
    }
    auto c = client();
    EXPECT_EQ(fetch_file_bytes(c, hash, content.size()), std::unexpected(std::string(mismatch)));
}

TEST_F(SiteClientTest, APartThatCannotBeWrittenIsTold) {
    const std::string hash = site.add_file("abc");
    const auto part = game / "no-such-folder" / "file.bin.part";
    auto c = client();
    const auto result = download_verified(c, hash, 3, part, {}, testing::disk());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(part.string() + " could not be written (")) << result.error();
    EXPECT_EQ(result.error().find("could not be written ()"), std::string::npos) << "the system's words are given";
}

TEST_F(SiteClientTest, FetchFileBytesGivesTheBodyOrWhyItStopped) {
    const std::string content = pattern_bytes(100'000);
    const std::string hash = site.add_file(content);
    auto c = client();
    const auto bytes = fetch_file_bytes(c, hash, content.size());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);

    faults({.drop_after = 5000});
    const auto stopped = fetch_file_bytes(c, hash, content.size());
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().starts_with("The download stopped (")) << stopped.error();
    EXPECT_TRUE(stopped.error().ends_with(").")) << stopped.error();
}

// A POST is cut off by a stall while it sends, never by its length; the answer then has the body time-out.
// Linux only: the code is the same on Windows, and megabytes trickling through wine's sockets for seconds make
// the wine processes running beside it hang on their way out.
#ifndef _WIN32
TEST(SiteClientUpload, ASlowUplinkIsNotCutOffButAStallOrALateAnswerIs) {
    struct Case {
        const char* name;
        std::chrono::milliseconds pause_per_piece;  // the site reads 128 KiB, then waits this long
        std::chrono::milliseconds before_reading;   // and waits this long before reading at all
        std::chrono::milliseconds before_answer;    // and this long after the last byte
        bool answered;
    };
    const Case cases[] = {
        {"read slowly for twice the time-out", 60ms, 0ms, 0ms, true},
        {"stopped reading", 0ms, 3s, 0ms, false},
        {"answered late", 0ms, 0ms, 3s, false},
    };
    const std::string body = pattern_bytes(8u << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Server server;
        std::size_t got = 0;
        server.Post("/api/launcher/logs", [&](const httplib::Request&, httplib::Response& response,
                                              const httplib::ContentReader& reader) {
            std::this_thread::sleep_for(c.before_reading);
            std::size_t since_pause = 0;
            reader([&](const char*, std::size_t n) {
                got += n;
                since_pause += n;
                if (since_pause >= (128u << 10)) {
                    since_pause = 0;
                    std::this_thread::sleep_for(c.pause_per_piece);
                }
                return true;
            });
            std::this_thread::sleep_for(c.before_answer);
            response.set_content("{}", "application/json");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);

        auto client = make_site_client("http://127.0.0.1:" + std::to_string(port), {.connect_seconds = 5, .body_seconds = 2});
        const auto started = std::chrono::steady_clock::now();
        const auto answer = post_site_path(client, "/api/launcher/logs", {}, body, 1 << 20);
        if (c.answered) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(answer->status, 200);
            EXPECT_EQ(got, body.size());
            EXPECT_GT(std::chrono::steady_clock::now() - started, 2s) << "the case took less than the time-out";
        } else {
            EXPECT_EQ(answer, std::unexpected(std::string("The site took too long to answer.")));
        }
        server.stop();
        thread.join();
    }
}
#endif

// A site that will not go on from an offset (416, 5xx) while it serves whole files is asked for the file whole at
// once, and for no range again from that client: a resumed download never fails the same way for ever.
TEST_F(SiteClientTest, ASiteThatRefusesToGoOnServesTheFileWholeAndIsNotAskedForARangeAgain) {
    const std::string content = pattern_bytes(300'000);
    const std::string hash = site.add_file(content);
    for (const int status : {416, 500, 503}) {
        const auto part = game.write("file.bin.part", content.substr(0, 1000));
        faults({.range_status = status});
        const std::size_t before = requests().size();
        auto c = client();
        ASSERT_TRUE(download_verified(c, hash, content.size(), part, {}, testing::disk())) << status;
        EXPECT_EQ(read_file(part), content) << status;
        ASSERT_EQ(requests().size(), before + 2) << status;
        EXPECT_EQ(requests()[before + 1].range, "") << status;
        EXPECT_EQ(c.ranges(), RangeSupport::None) << status;
        // The next .part of that client starts over rather than asking again.
        game.write("file.bin.part", content.substr(0, 1000));
        ASSERT_TRUE(download_verified(c, hash, content.size(), part, {}, testing::disk())) << status;
        EXPECT_EQ(requests().back().range, "") << status;
        EXPECT_EQ(requests().size(), before + 3) << status;
    }
}

// The manifest is asked for with the ETag of the list last taken; a 304 is that list again, read and checked as if
// it had come. An ETag that could change the request is never sent.
TEST_F(SiteClientTest, TheManifestIsAskedForOnlyWhenItChanged) {
    site.publish({.files = {{"Game.exe", "v1"}}});
    auto c = client();
    const auto first = get_manifest(c);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_FALSE(first->unchanged);
    ASSERT_FALSE(first->etag.empty());
    const KnownList known{first->etag, first->text};
    const auto again = get_manifest(c, &known);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_TRUE(again->unchanged);
    EXPECT_EQ(again->text, first->text);
    EXPECT_EQ(again->manifest.files[0].sha256, first->manifest.files[0].sha256);
    EXPECT_EQ(site.server().unchanged_manifests(), 1u);
    // A list that changed comes whole, with its own tag.
    site.publish({.files = {{"Game.exe", "v2"}}});
    const auto changed = get_manifest(c, &known);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->unchanged);
    EXPECT_NE(changed->etag, first->etag);
    EXPECT_EQ(changed->manifest.files[0].sha256, sha256_bytes(std::string_view("v2")));
    // A kept text that does not read is not taken for the site's: the list is asked for again whole.
    const KnownList damaged{changed->etag, "{not json"};
    const auto fresh = get_manifest(c, &damaged);
    ASSERT_TRUE(fresh) << fresh.error().text;
    EXPECT_FALSE(fresh->unchanged);
    EXPECT_EQ(fresh->text, changed->text);

    for (const std::string& etag : {std::string("\"a\"\r\nX-Evil: 1"), std::string("\"a\" b"), std::string(300, 'e'),
                                   std::string(), std::string("\"caf\xc3\xa9\"")})
        EXPECT_FALSE(is_sendable_etag(etag)) << etag;
    EXPECT_TRUE(is_sendable_etag("W/\"5f3a-1\""));
    const std::uint64_t unchanged = site.server().unchanged_manifests();
    const KnownList hostile{"\"x\"\r\nRange: bytes=0-1", changed->text};
    const auto plain = get_manifest(c, &hostile);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->unchanged);
    EXPECT_EQ(site.server().unchanged_manifests(), unchanged);
}

}  // namespace
}  // namespace larkspire
