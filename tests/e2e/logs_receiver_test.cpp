// The logs receiver as the internet meets it: packages streamed to names nobody can guess, a cap, a full disk that
// leaves nothing behind, and no way to list what it holds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <set>

#include "realm/logs_receiver.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::run_command;
using testing::shell_quote;

struct Receiving {
    explicit Receiving(const std::filesystem::path& folder, std::uint64_t cap = 64ull << 20)
        : receiver(folder, {.public_url = "https://realm.example/", .cap_bytes = cap}) {}
    bool start() { return receiver.start().has_value(); }
    httplib::Client client() const {
        httplib::Client c(receiver.address());
        c.set_read_timeout(30, 0);
        return c;
    }
    realm::LogsReceiver receiver;
};

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(LogsReceiver, StreamsEachPackageToANameOfItsOwnAndGivesItBackOnlyByThatName) {
    testing::TempFolder folder;
    Receiving r(folder / "logs");
    ASSERT_TRUE(r.start());
    auto http = r.client();
    const std::string package = testing::pattern_bytes(5u << 20);
    std::set<std::string> links;
    for (int i = 0; i < 2; ++i) {
        const auto sent = http.Post("/api/launcher/logs", package, "application/octet-stream");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 200) << sent->body;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(sent->body, match, std::regex(R"re(\{"url": "https://realm\.example/logs/([0-9a-f]{32}\.zip)"\})re")))
            << sent->body;
        links.insert(match[1]);
        const auto back = http.Get("/logs/" + match[1].str());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->status, 200);
        EXPECT_TRUE(back->body == package);
    }
    EXPECT_EQ(links.size(), 2u) << "each package a name of its own";
    EXPECT_EQ(names_in(folder / "logs").size(), 2u) << "nothing else is left there";
    for (const std::string path : {"/logs/", "/logs", "/logs/0123456789abcdef0123456789abcdef.zip", "/logs/../logs",
                                   "/", "/api/launcher/logs"}) {
        const auto got = http.Get(path);
        ASSERT_TRUE(got) << path;
        EXPECT_EQ(got->status, 404) << path;
    }
}

// Refused as soon as the length or the bytes so far pass the cap, before the rest comes (curl, as the launcher's
// own libcurl does, reads an answer that comes while it still sends).
TEST(LogsReceiver, APackageAboveTheCapIsRefusedAndNothingIsKept) {
    testing::TempFolder folder;
    Receiving r(folder / "logs", 1u << 20);
    ASSERT_TRUE(r.start());
    folder.write("big.zip", std::string(2u << 20, 'x'));
    for (const std::string how : {"", "-H 'Transfer-Encoding: chunked' "}) {
        const auto said = run_command("curl -s -w '\n%{http_code}' " + how + "--data-binary @" +
                                      shell_quote((folder / "big.zip").string()) + " " + r.receiver.address() +
                                      "/api/launcher/logs");
        EXPECT_TRUE(said.output.ends_with("\n413")) << how << said.output;
        EXPECT_TRUE(said.output.starts_with(R"({"error": "The package is larger than the realm takes."})")) << said.output;
    }
    EXPECT_TRUE(names_in(folder / "logs").empty());
}

#ifndef _WIN32
TEST(LogsReceiver, AFullDiskSaysSoAndLeavesNoPartOfThePackage) {
    testing::TempFolder folder;
    const auto logs = folder / "logs";
    const auto disk = testing::SmallDisk::mount(logs, "1m");
    if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here";
    Receiving r(logs);
    ASSERT_TRUE(r.start());
    auto http = r.client();
    const auto said = http.Post("/api/launcher/logs", std::string(3u << 20, 'x'), "application/octet-stream");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->status, realm::DISK_FULL_STATUS);
    EXPECT_EQ(said->body, std::string(R"({"error": ")") + realm::DISK_FULL_TEXT + "\"}");
    EXPECT_TRUE(names_in(logs).empty()) << "no partial file";
    const auto small = http.Post("/api/launcher/logs", "PK small", "application/octet-stream");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200) << "the room the refused one took is free again";
}
#endif

}  // namespace
}  // namespace larkspire
