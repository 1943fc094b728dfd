#include "app/jobs/logs_job.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <thread>
#include <fmt/format.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "app/jobs/worker.h"
#include "core/names.h"
#include "core/utf16.h"
#include "support/test_system.h"
#include "support/job_context.h"
#include "support/printers.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/scoped_environment.h"

namespace larkspire {

namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class LogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
        environment.set("LOCALAPPDATA", (profile / "local").c_str());
        environment.set("ProgramData", (profile / "programdata").c_str());
        environment.set("COMPUTERNAME", "ANN-PC");
        environment.set("USERNAME", "ann");
        environment.set("USERPROFILE", "C:\\Users\\ann");
    }

    // A file with its last-write time `age` seconds in the past.
    fs::path write(const fs::path& file, std::string_view content, int age = 0) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return aged(file, age);
    }
    static fs::path aged(const fs::path& path, int age) {
        testing::set_modified(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }
    void use_game_folder() {
        status->update([&](StatusData& data) { data.state.game_dir = game.path().string(); });
    }
    // The package the last gather kept for sending.
    const LogPackage& package() const {
        static const LogPackage none;
        const LogPackage* kept = context->kept.find<LogPackage>();
        return kept ? *kept : none;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : package()) out.push_back(entry.name);
        return out;
    }
    const LogEntry& entry(std::string_view name) const {
        for (const auto& e : package())
            if (e.name == name) return e;
        throw std::runtime_error("no entry " + std::string(name));
    }

    testing::RealmSite site;
    TempFolder game, launcher, profile;
    testing::ScopedEnvironment environment;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;
};

TEST_F(LogsTest, GathersTheNewestLogsOnceEachBlankedWithTheReportLast) {
    use_game_folder();
    for (int day = 1; day <= 4; ++day) write(game / ("D209120" + std::to_string(day) + ".txt"), "day", day == 2 ? 1 : 10 + day);
    write(game / "d2loader.log", "loader on ANN-PC at 192.168.0.7\r\n", 1);
    write(game / "BnetLog.txt", "bnet", 2);
    write(game / "Error.log", "upper", 3);
    // Two names that differ only in case are two files only where the file system tells them apart.
    const bool two_files = !fs::exists(game / "ERROR.LOG");
    if (two_files) write(game / "error.log", "lower", 4);
    write(game / "plugin/d2gl.log", "C:\\Users\\ann\\Games", 1);
#ifndef _WIN32  // a name that is not UTF-8 (only a POSIX file system keeps one): left out, the rest still go
    write(game / "caf\xE9.log", "not named", 1);
#endif
    write(game / "notes.txt", "not a log", 1);
    status->update([](StatusData& data) { data.logs_link = "https://old.example/link"; });

    EXPECT_EQ(gather_logs(*context), Outcome{});
    std::vector<std::string> expected{"game/D2091202.txt", "game/D2091201.txt", "game/D2091203.txt",
                                      "game/d2loader.log", "game/BnetLog.txt", "game/Error.log",
                                      "game/error.log~2", "game/plugin/d2gl.log", "launcher.txt"};
    if (!two_files) expected.erase(expected.begin() + 6);
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(entry("game/d2loader.log").content, "loader on [computer] at [local address]\r\n");
    EXPECT_EQ(entry("game/plugin/d2gl.log").content, "C:\\Users\\[user]\\Games");
    const std::string& report = entry("launcher.txt").content;
    EXPECT_NE(report.find(fmt::format("\r\nOther files in this upload: {}\r\n", expected.size() - 1)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\n1.10f check: Game.exe is not in this folder."), std::string::npos) << report;

    const StatusData after = status->snapshot();
    EXPECT_EQ(after.logs_link, "");
    ASSERT_EQ(after.log_summary.size(), expected.size());
    EXPECT_EQ(after.log_summary[3], (LogSummaryItem{"game/d2loader.log", 41, false}));
}

TEST_F(LogsTest, TakesWindowsReportsAndDumpsWithTheirLimitsAndKeepsTextsWithinTheBudget) {
    const fs::path archive = profile / "local/Microsoft/Windows/WER/ReportArchive";
    const fs::path queue = profile / "programdata/Microsoft/Windows/WER/ReportQueue";
    const std::string wer = le_bytes_of(u"Version=1\r\nNsAppName=Game.exe\r\n") + "\x41";  // an odd byte at the end
    write(archive / path_from_utf8("AppCrash_Game.exe_\xC3\xA9t\xC3\xA9/Report.wer"), wer, 5);
    write(archive / path_from_utf8("AppCrash_Game.exe_\xC3\xA9t\xC3\xA9/memory.hdmp"), "dump", 5);
    write(queue / "AppHang_Diablo II.exe_1/Report.wer", le_bytes_of(u"hang"), 1);
    write(queue / "AppCrash_Notepad.exe_1/Report.wer", le_bytes_of(u"not ours"), 1);
    for (int i = 0; i < 3; ++i) write(archive / ("AppCrash_Game.exe_old" + std::to_string(i) + "/Report.wer"), "old", 100 + i);
    // Report folders are newest by their own time: the two new ones, then the newest old one.
    aged(archive / path_from_utf8("AppCrash_Game.exe_\xC3\xA9t\xC3\xA9"), 5);
    aged(queue / "AppHang_Diablo II.exe_1", 1);
    aged(queue / "AppCrash_Notepad.exe_1", 0);
    for (int i = 0; i < 3; ++i) aged(archive / ("AppCrash_Game.exe_old" + std::to_string(i)), 100 + i);
    const fs::path dumps = profile / "local/CrashDumps";
    write(dumps / "Game.exe.1.dmp", "small dump", 1);
    write(dumps / "Game.exe.2.dmp", "");
    fs::resize_file(dumps / "Game.exe.2.dmp", 16u << 20);
    aged(dumps / "Game.exe.2.dmp", 2);
    write(dumps / "Game.exe.3.dmp", "");
    fs::resize_file(dumps / "Game.exe.3.dmp", 20u << 20);
    aged(dumps / "Game.exe.3.dmp", 3);
    write(dumps / "other.exe.4.dmp", "not ours", 1);

    EXPECT_EQ(gather_logs(*context), Outcome{});
    EXPECT_EQ(names(), (std::vector<std::string>{"crash/AppHang_Diablo II.exe_1/Report.wer.txt",
                                                 "crash/AppCrash_Game.exe__t_/Report.wer.txt",
                                                 "crash/AppCrash_Game.exe__t_/memory.hdmp",
                                                 "crash/AppCrash_Game.exe_old0/Report.wer.txt", "crash/Game.exe.1.dmp",
                                                 "crash/Game.exe.2.dmp", "launcher.txt"}));
    EXPECT_EQ(entry("crash/AppCrash_Game.exe__t_/Report.wer.txt").content,
              "Version=1\r\nNsAppName=Game.exe\r\n\xEF\xBF\xBD");
    EXPECT_TRUE(entry("crash/Game.exe.2.dmp").dump);
    EXPECT_EQ(entry("crash/Game.exe.2.dmp").size, 16u << 20);
    const std::string& report = entry("launcher.txt").content;
    EXPECT_NE(report.find("\r\n1.10f check: no game folder yet\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nOther files in this upload: 3\r\n"), std::string::npos) << report;

    // Texts: 25 logs read to their last 1 MiB each; the budget of 22 MiB takes 22 of them.
    use_game_folder();
    for (int i = 0; i < 25; ++i) write(game / ("big" + std::to_string(i) + ".log"), std::string((1 << 20) + 10, 'x'), i);
    EXPECT_EQ(gather_logs(*context), Outcome{});
    std::uint64_t texts = 0, bytes = 0;
    for (const auto& e : package())
        if (!e.dump && e.name != "launcher.txt") ++texts, bytes += e.content.size();
    EXPECT_LE(bytes, 22u << 20);
    EXPECT_EQ(texts, 22u) << "the game's logs come first and fill the budget; nothing after them fits";
}

TEST_F(LogsTest, PacksAnArchiveStandardReadersOpenWithDumpsOnlyWhenAsked) {
    const LogPackage package{{"game/D2091201.txt", false, std::string(100000, 'a'), {}, 0},
                             {"crash/Game.exe.1.dmp", true, {}, write(profile / "d.dmp", "dump bytes"), 10},
                             {"launcher.txt", false, "report\r\n", {}, 0}};
    for (const bool dumps : {false, true}) {
        const auto zipped = pack_logs(package, dumps, testing::disk());
        ASSERT_TRUE(zipped) << zipped.error();
        write(profile / "logs.zip", *zipped);
#ifndef _WIN32  // the standard readers at hand: Info-ZIP and Python's zipfile
        const auto test = testing::run_command("unzip -t " + testing::shell_quote((profile / "logs.zip").string()));
        EXPECT_EQ(test.exit_code, 0) << test.output;
        const auto listing = testing::run_command(
            "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
            "print(\";\".join(f\"{i.filename}:{i.compress_type}:{len(z.read(i))}\" for i in z.infolist()))' " +
            testing::shell_quote((profile / "logs.zip").string()));
        EXPECT_EQ(listing.output, dumps ? "game/D2091201.txt:8:100000;crash/Game.exe.1.dmp:0:10;launcher.txt:8:8\n"
                                        : "game/D2091201.txt:8:100000;launcher.txt:8:8\n");
#endif
    }
    fs::remove(profile / "d.dmp");
    const auto missing = pack_logs(package, true, testing::disk());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("crash/Game.exe.1.dmp: ")) << missing.error();
    EXPECT_TRUE(pack_logs(package, false, testing::disk()));
}

// A site that answers log uploads as it is told, and remembers what it was sent.
class UploadSite {
public:
    int status = 200;
    std::string body = R"({"url": "https://winter.example/logs/1"})";
    std::string account, note, type, received;

    UploadSite() {
        server_.Post("/api/launcher/logs", [this](const httplib::Request& request, httplib::Response& response) {
            account = request.get_header_value("X-Account");
            note = request.get_header_value("X-Note");
            type = request.get_header_value("Content-Type");
            received = request.body;
            response.status = status;
            response.set_content(body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UploadSite() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

#ifndef _WIN32
// The request as it goes out on the wire: the test server's library drops a header with no value when it reads one.
std::string one_raw_request(const std::function<void(int port)>& send) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener, 1);
    std::string request;
    std::thread server([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[65536];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string answer = R"({"url": "https://winter.example/logs/1"})";
        const std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(answer.size()) + "\r\n\r\n" + answer;
        (void)::write(connection, reply.data(), reply.size());
        ::shutdown(connection, SHUT_WR);
        while (::read(connection, buffer, sizeof buffer) > 0) {}
        ::close(connection);
    });
    send(ntohs(address.sin_port));
    server.join();
    ::close(listener);
    return request;
}

TEST_F(LogsTest, AnEmptyAccountAndAnEmptyNoteAreSentAsEmptyHeaders) {
    const std::string request = one_raw_request([&](int port) {
        JobContext sender{.system = testing::test_system(),
                          .site = "http://127.0.0.1:" + std::to_string(port),
                          .launcher_folder = launcher.path(),
                          .status = status,
                          .chosen_realm = true,
                          .timeouts = {.connect_seconds = 5, .body_seconds = 5}};
        sender.kept.put(LogPackage{{"launcher.txt", false, "report\r\n", {}, 0}});
        EXPECT_EQ(send_logs(sender, {"", "", false}).tone, Tone::Success);
    });
    EXPECT_NE(request.find("\r\nX-Account:\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nX-Note:\r\n"), std::string::npos) << request;
}
#endif

TEST_F(LogsTest, SendsThePackageAndReadsTheSitesAnswer) {
    UploadSite upload;
    JobContext sender{.system = testing::test_system(),
                      .site = upload.address(),
                      .launcher_folder = launcher.path(),
                      .status = status,
                      .chosen_realm = true,
                      .timeouts = {.connect_seconds = 5, .body_seconds = 5}};
    sender.kept.put(LogPackage{{"launcher.txt", false, "report\r\n", {}, 0}});
    status->update([](StatusData& data) { data.log_summary = {{"launcher.txt", 8, false}}; });

    const SendLogsRequest request{"", "It crashed\nin Act II \xC3\xA9", false};
    EXPECT_EQ(send_logs(sender, request),
              (Outcome{Tone::Success, "The logs were sent. Share the link with the realm's admins."}));
    // The test server decodes the %XX forms again: what arrives is the note as written, line break and all.
    EXPECT_EQ(upload.account, "");
    EXPECT_EQ(upload.note, request.note);
    EXPECT_EQ(upload.type, "application/octet-stream");
    EXPECT_TRUE(upload.received.starts_with("PK"));
    EXPECT_EQ(status->snapshot().logs_link, "https://winter.example/logs/1");
    EXPECT_TRUE(status->snapshot().log_summary.empty());

    const std::tuple<int, std::string, std::string> refusals[] = {
        {200, R"({"url": "", "error": "quota"})", "The site did not keep the logs. quota"},
        {413, R"({"error": "Too large for this realm."})", "The site did not keep the logs. Too large for this realm."},
        {200, "not json", "The site did not keep the logs. "},
        {500, R"(["url"])", "The site did not keep the logs. "},
    };
    for (const auto& [code, answer, text] : refusals) {
        upload.status = code;
        upload.body = answer;
        EXPECT_EQ(send_logs(sender, request), failed(text, FailureKind::SiteRefused)) << answer;
    }
    EXPECT_FALSE(sender.kept.get<LogPackage>().empty()) << "a failed send keeps the package";
}

}  // namespace
}  // namespace larkspire
