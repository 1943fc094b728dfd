// The realm admin's tool and the launcher's command line, run against each other as an admin would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fstream>

#include "core/chunks.h"
#include "core/manifest.h"
#include "net/file_chunks.h"
#include "realm/demo.h"
#include "realm/publish.h"
#include "support/test_system.h"
#include "support/realm_site.h"
#include "support/run_command.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::run_command;
using testing::shell_quote;
using testing::TempFolder;

TEST(Publish, ListsEveryFileAndFillsTheFolderByHash) {
    TempFolder game, out;
    game.write("Game.exe", "MZ game");
    game.write("d2gl.ini", "[Screen]\r\nwindowed=true\r\n");
    game.write("plugin/d2hackmap.cfg", "// cfg");
    game.write("Data/Global/Excel/Weapons.txt", "weapons");

    realm::ManifestOptions options;
    options.realm = "Winterhold";
    options.address = "play.example";
    options.revision = "r7";
    options.owned = {"D2GL.INI", "plugin/*.cfg"};
    options.extra = {{"news", "hello"}};
    const auto published = realm::publish_folder(game.path(), out.path(), options);
    ASSERT_TRUE(published) << published.error();
    EXPECT_EQ(published->listed, 4u);

    const auto manifest = parse_manifest(read_file(out / "manifest.json"));
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->realm, "Winterhold");
    EXPECT_EQ(manifest->news, "hello");
    ASSERT_EQ(manifest->files.size(), 4u);
    for (const auto& file : manifest->files) {
        const auto served = out / "files" / file.sha256;
        EXPECT_EQ(read_file(served), read_file(game / file.path)) << file.path;
        EXPECT_EQ(file.owned, file.key == "d2gl.ini" || file.key == "plugin/d2hackmap.cfg") << file.path;
        EXPECT_EQ(file.group, FileGroup::Realm);
    }
    EXPECT_EQ(manifest->files[0].path, "Data/Global/Excel/Weapons.txt");
}

// The admin edits a file in place after publishing (an editor that writes through the same file): what the site
// serves under the old hash stays that hash's content, also where an older publish had hard-linked it.
// A file of 16 MiB or more is listed with its chunk index, a file of its own served by its hash: each chunk a byte
// range of the file, named by the first bytes of its hash. A smaller one is listed as before.
TEST(Publish, ListsALargeFilesChunkIndex) {
    TempFolder game, out;
    const std::string big = testing::pattern_bytes(CHUNKED_FROM + 12345);
    game.write("d2data.mpq", big);
    game.write("Game.exe", "MZ game");
    realm::ManifestOptions options;
    options.address = "play.example";
    ASSERT_TRUE(realm::publish_folder(game.path(), out.path(), options));
    const auto manifest = parse_manifest(read_file(out / "manifest.json"));
    ASSERT_TRUE(manifest) << manifest.error();
    for (const auto& file : manifest->files) {
        EXPECT_TRUE(file.chunks.chunks.empty()) << "no list in the manifest itself";
        if (file.key == "game.exe") {
            EXPECT_FALSE(file.chunk_index);
            continue;
        }
        ASSERT_TRUE(file.chunk_index);
        const std::string bytes = read_file(out / "files" / file.chunk_index->sha256);
        EXPECT_EQ(sha256_bytes(bytes), file.chunk_index->sha256);
        EXPECT_EQ(bytes.size(), file.chunk_index->size);
        const auto list = parse_chunk_index(bytes, file.size);
        ASSERT_TRUE(list);
        ASSERT_GT(list->chunks.size(), 500u);
        EXPECT_EQ(list->shape, FINE_CHUNKS.id);
        std::size_t at = 0;
        for (const Chunk& chunk : list->chunks) {
            EXPECT_TRUE(hash_matches(*list, chunk, sha256_digest_of(std::string_view(big).substr(at, chunk.size))));
            at += chunk.size;
        }
        EXPECT_EQ(at, big.size());
        EXPECT_EQ(*list, shortened(*file_chunks(game / "d2data.mpq", testing::disk(), FINE_CHUNKS), INDEX_HASH_BYTES))
            << "the launcher cuts a copy the same way";
    }
}

// The admin sees before publishing what each changed file will cost a player on the list they have now.
TEST(RealmTool, TheDeltaReportSaysWhatComesDownFileByFile) {
    TempFolder game, out;
    const std::string big = testing::pattern_bytes(CHUNKED_FROM + 1000);
    game.write("d2data.mpq", big);
    game.write("Game.exe", "MZ v1");
    // Under the size that gets an index, then over it: a launcher cuts its older copy all the same.
    const std::string grown = testing::pattern_bytes(CHUNKED_FROM - (1u << 20), 8);
    game.write("patch_d2.mpq", grown);
    const std::string tool = shell_quote(LARKSPIRE_REALM) + " manifest " + shell_quote(game.path().string()) + " " +
                             shell_quote(out.path().string()) + " --address play.example";
    ASSERT_EQ(run_command(tool).exit_code, 0);
    std::filesystem::copy_file(out / "manifest.json", game.path().parent_path() / "previous.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::string changed = big;
    changed.replace(5u << 20, 4, "edit");
    game.write("d2data.mpq", changed);
    game.write("patch_d2.mpq", grown + testing::pattern_bytes(2u << 20, 9));
    game.write("Game.exe", "MZ v2");
    const auto run = run_command(tool + " --delta-report " + shell_quote((game.path().parent_path() / "previous.json").string()));
    std::filesystem::remove(game.path().parent_path() / "previous.json");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Game.exe: 1 KB of 1 KB comes down\n"), std::string::npos) << run.output;
    // One 4-byte edit in 16 MiB: the chunk around it, a few hundred KB.
    const std::size_t line = run.output.find("d2data.mpq: ");
    ASSERT_NE(line, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" KB of 17 MB comes down\n", line), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("patch_d2.mpq: 3 MB of 17 MB comes down\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("A player on the previous list brings down "), std::string::npos) << run.output;
}

TEST(Publish, EditingTheFolderAfterwardsNeverChangesWhatWasServed) {
    TempFolder game, out;
    game.write("Game.exe", "MZ game");
    game.write("d2gl.ini", "[Screen]\r\n");
    const std::string ini_hash = sha256_bytes(std::string_view("[Screen]\r\n"));
    std::filesystem::create_directories(out / "files");
    std::filesystem::create_hard_link(game / "d2gl.ini", out / "files" / ini_hash);  // an older build's publish
    realm::ManifestOptions options;
    options.address = "play.example";
    ASSERT_TRUE(realm::publish_folder(game.path(), out.path(), options));
    for (const char* name : {"Game.exe", "d2gl.ini"}) {
        const std::string before = read_file(game / name);
        std::ofstream(game / name, std::ios::binary | std::ios::trunc) << "edited in place";
        EXPECT_EQ(read_file(out / "files" / sha256_bytes(before)), before) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "files" / (ini_hash + ".tmp")));
}

TEST(Publish, RefusesWhatTheLauncherWouldRefuse) {
    TempFolder game, out;
    game.write("Game.exe", "MZ");
    realm::ManifestOptions options;
    EXPECT_FALSE(realm::publish_folder(game.path(), out.path(), options)) << "no address";
    options.address = "play.example";
    game.write("bad?.txt", "x");
    const auto refused = realm::publish_folder(game.path(), out.path(), options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "bad?.txt has a name the launcher will not write, so it cannot be listed.");
}

TEST(Publish, LeavesOutTheLaunchersOwnRecordsAndSaysSo) {
    TempFolder game, out;
    game.write("Game.exe", "MZ");
    game.write("RealmFiles.txt", "records");
    game.write("realm-backup/Game.exe", "the player's");
    game.write("Settings/Backup/d2gl.ini", "old");
    game.write("settings/d2gl.ini", "the player's own");
    realm::ManifestOptions options;
    options.address = "play.example";
    const auto published = realm::publish_folder(game.path(), out.path(), options);
    ASSERT_TRUE(published) << published.error();
    EXPECT_EQ(published->listed, 1u);
    EXPECT_EQ(published->left_out,
              (std::vector<std::string>{"RealmFiles.txt", "Settings/Backup/d2gl.ini", "realm-backup/Game.exe",
                                        "settings/d2gl.ini"}));

    const auto run = testing::run_command(std::string(LARKSPIRE_REALM) + " manifest " + game.path().string() + " " +
                                          out.path().string() + " --realm Winter --address play.example");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Left out realm-backup/Game.exe: the launcher keeps its own records there, and would "
                              "skip it.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Left out settings/d2gl.ini: players keep their own settings there, and the launcher "
                              "would skip it.\n"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("Winter: 1 file listed in " + out.path().string() + "/manifest.json\n")) << run.output;
}

TEST(Publish, PatternsMatchLikeWindowsNames) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*.ini", "d2gl.ini", true},      {"*.ini", "plugin/a.INI", true}, {"plugin/*", "plugin/x.cfg", true},
        {"d2gl.ini", "D2GL.INI", true},   {"?.txt", "a.txt", true},        {"?.txt", "ab.txt", false},
        {"*.ini", "d2gl.ini.bak", false}, {"*", "", true},                  {"a*b*c", "aXbYc", true},
    };
    for (const auto& [pattern, path, expected] : cases)
        EXPECT_EQ(realm::matches_pattern(pattern, path), expected) << pattern << " ~ " << path;
}

TEST(RealmServer, ServesArtWithCachingAndStoresLogs) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    site.folder().write("art/classic/panel.png", "PNG bytes");
    site.folder().write("fonts/formal.ttf", "TTF bytes");

    httplib::Client http("127.0.0.1", site.server().port());
    const auto art = http.Get("/art/classic/panel.png");
    ASSERT_TRUE(art);
    EXPECT_EQ(art->status, 200);
    EXPECT_EQ(art->body, "PNG bytes");
    EXPECT_EQ(art->get_header_value("Content-Type"), "image/png");
    EXPECT_FALSE(art->get_header_value("Cache-Control").empty());
    EXPECT_EQ(http.Get("/fonts/formal.ttf")->body, "TTF bytes");
    EXPECT_EQ(http.Get("/art/missing.png")->status, 404);
    EXPECT_EQ(http.Get("/art/classic/..%2F..%2Fmanifest.json")->status, 404);
    EXPECT_EQ(http.Get("/api/launcher/file/not-a-hash")->status, 404);

    const auto upload = http.Post("/api/launcher/logs", "PK zip bytes", "application/zip");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    const auto answer = nlohmann::json::parse(upload->body);
    EXPECT_TRUE(answer["url"].get<std::string>().starts_with(site.address() + "/logs/"));
    int stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(site.folder() / "logs")) {
        EXPECT_EQ(read_file(entry.path()), "PK zip bytes");
        ++stored;
    }
    EXPECT_EQ(stored, 1);
}

// A second site on a port one already listens on would get half the requests: it refuses instead.
TEST(RealmServer, RefusesAPortThatIsTaken) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    const std::string port = std::to_string(site.server().port());
    const auto second = testing::run_command("timeout 10 " + shell_quote(LARKSPIRE_REALM) + " serve " +
                                             shell_quote(site.folder().path().string()) + " --port " + port);
    EXPECT_NE(second.exit_code, 0);
    EXPECT_NE(second.output.find("The site could not listen on 127.0.0.1 port " + port +
                                 ": another program may be using that port. Stop it, or choose another port with --port."),
              std::string::npos)
        << second.output;
}

class CliManifestTest : public ::testing::Test {
protected:
    testing::CommandResult cli(const std::string& site) const {
        return run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) +
                           " LARKSPIRE_SITE=" + shell_quote(site) + " " + shell_quote(LARKSPIRE_CLI) + " manifest");
    }
    TempFolder folder;
};

TEST_F(CliManifestTest, TheDemoRealmsAreCurrentAndTheirListsValid) {
    const auto demo = realm::make_demo_realm(folder / "demo", 1, 2);
    ASSERT_TRUE(demo) << demo.error();
    for (const auto& [site_folder, name] : {std::pair{demo->live_site, "Winterhold: file set 2026-12-live, 5 files"},
                                            std::pair{demo->test_site, "Winterhold PTR: file set 2026-12-ptr, 5 files"}}) {
        realm::RealmServer server(site_folder, {});
        ASSERT_TRUE(server.start());
        const auto run = cli(server.address());
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(run.output, std::string(name) + "\n");

        const auto manifest = parse_manifest(read_file(site_folder / "manifest.json"));
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->realms.size(), 2u);
        EXPECT_FALSE(manifest->announcements.empty());
        EXPECT_EQ(manifest->home.cards.size(), 3u);
        const auto ini = std::find_if(manifest->files.begin(), manifest->files.end(),
                                      [](const ManifestFile& f) { return f.key == "d2gl.ini"; });
        ASSERT_NE(ini, manifest->files.end());
        EXPECT_TRUE(ini->owned);
        EXPECT_TRUE(read_file(site_folder / "files" / ini->sha256).starts_with("[Schema]"));
    }
    // The two sites differ by the one file the test realm changed.
    EXPECT_NE(read_file(demo->live_site / "manifest.json"), read_file(demo->test_site / "manifest.json"));
}

// A failure is one sentence, and the exit code says its kind (the README's table): a site that cannot be reached,
// one that answers wrongly, a list that does not read.
TEST_F(CliManifestTest, AFailureIsOneSentenceAndItsKindIsTheExitCode) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    site.set_manifest(R"({"format": 3})");
    auto run = cli(site.address());
    EXPECT_EQ(run.exit_code, 4) << "the site refused: its list does not read";
    EXPECT_EQ(run.output,
              "The realm's file list is in format 3, and this launcher reads format 2. Download the launcher again "
              "from the realm's site.\n");

    site.server().set_faults({.status = 500});
    run = cli(site.address());
    EXPECT_EQ(run.exit_code, 4) << "the site refused";
    EXPECT_EQ(run.output, "The site answered 500 to /api/launcher/v2/manifest.\n");

    // Nothing listens on port 1.
    run = cli("http://127.0.0.1:1");
    EXPECT_EQ(run.exit_code, 3) << "the network: " << run.output;
    EXPECT_EQ(run.output, "The site did not answer. It may be down for a moment, or a firewall is in the way.\n");

    run = run_command(shell_quote(LARKSPIRE_CLI) + " no-such-command");
    EXPECT_EQ(run.exit_code, 2) << "a command it does not know";
}

}  // namespace
}  // namespace larkspire
