// Kills at every step boundary of a check (with a take-back) and of an install: after each kill the folder and its
// ledger agree and the player's files are all there, and the next run ends where an unbroken one would have.
#include <gtest/gtest.h>

#include <map>

#include "app/files/folder_ledger.h"
#include "app/files/launcher_files.h"
#include "core/chunks.h"
#include "net/sha256.h"
#include "support/test_system.h"
#include "support/killing_file_system.h"
#include "support/ledger.h"
#include "support/printers.h"
#include "support/shared_folder.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::Listed;
using testing::read_file;

// Every file below a folder by its relative path, but the ledger, which is compared by what it says, and the lock.
std::map<std::string, std::string> files_below(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_regular_file() && !relative.ends_with(LEDGER_FILE) && !relative.ends_with("realm-backup/larkspire.lock"))
            files[relative] = read_file(entry.path());
    }
    return files;
}

class KillTest : public ::testing::Test, public testing::SharedFolder {
protected:
    void SetUp() override { ASSERT_TRUE(start()); }

    // What the game folders and the launcher folders hold now, and what the ledgers say.
    struct Picture {
        std::map<std::string, std::string> files;
        std::vector<Ledger> ledgers;
        bool operator==(const Picture&) const = default;
    };
    Picture picture() const {
        Picture p{files_below(work.path()), {}};
        for (const auto& folder : folders) p.ledgers.push_back(testing::ledger_of(folder));
        return p;
    }

    static std::string differences(const Picture& now, const Picture& finished) {
        std::string text;
        for (const auto& [path, content] : now.files)
            if (!finished.files.contains(path) || finished.files.at(path) != content) text += "\n  differs or extra: " + path;
        for (const auto& [path, content] : finished.files)
            if (!now.files.contains(path)) text += "\n  missing: " + path;
        for (std::size_t i = 0; i < now.ledgers.size(); ++i)
            if (!(now.ledgers[i] == finished.ledgers[i]))
                text += "\n  ledger now:\n" + now.ledgers[i].text() + "  ledger unbroken:\n" + finished.ledgers[i].text();
        return text;
    }

    void keep_baseline() {
        fs::copy(work.path(), baseline / "work", fs::copy_options::recursive);
        fs::copy(profile.path(), baseline / "profile", fs::copy_options::recursive);
    }
    void back_to_baseline() {
        for (const auto* folder : {&work, &profile}) {
            for (const auto& entry : fs::directory_iterator(folder->path())) fs::remove_all(entry.path());
        }
        fs::copy(baseline / "work", work.path(), fs::copy_options::recursive);
        fs::copy(baseline / "profile", profile.path(), fs::copy_options::recursive);
    }

    // After a kill: the ledger, its steps settled as the next job settles them, agrees with the folder. A file that
    // holds a realm's content is recorded as a realm's (never to be kept as the player's), one that holds the
    // player's is not, and every copy in realm-backup is recorded as the original it is.
    void expect_agreement(const std::string& when) const {
        for (const auto& folder : folders) {
            if (!fs::exists(folder)) continue;
            FolderLedger ledger = FolderLedger::open(folder, testing::disk(), file_hasher(testing::disk()));
            for (const auto& [relative, content] : files_below(folder)) {
                const std::string key = path_key(relative);
                if (relative.ends_with(".part") || relative.ends_with(".launcher-tmp")) {
                    continue;  // not in place yet
                } else if (relative.starts_with("realm-backup/")) {
                    const LedgerEntry* entry = ledger.find(path_key(relative.substr(13)));
                    EXPECT_TRUE(entry && entry->original == sha256_bytes(content)) << when << ": " << relative;
                } else if (realm_contents.contains(content)) {
                    EXPECT_TRUE(ledger.is_realms(key)) << when << ": " << relative << " is the realm's";
                } else if (players.contains(relative)) {
                    EXPECT_FALSE(ledger.is_realms(key)) << when << ": " << relative << " is the player's";
                }
            }
        }
    }

    // Nothing of the player's is lost: each of their own files is where it was, or in realm-backup.
    void expect_players_files(const std::string& when) const {
        for (const auto& [relative, content] : players)
            EXPECT_TRUE(read_file(game() / relative) == content ||
                        read_file(game() / "realm-backup" / relative) == content)
                << when << ": " << relative;
    }

    // Kills the job before each change it makes to the disk in turn, and after each kill runs it again whole.
    void kill_at_every_step(const std::function<Outcome(platform::FileSystem*)>& job,
                            const std::function<void(const std::string& when)>& after_kill = {}) {
        keep_baseline();
        ASSERT_NE(job(nullptr).tone, Tone::Failed);
        const Picture finished = picture();
        int kills = 0;
        for (int n = 1; n < 1000; ++n) {
            back_to_baseline();
            const bool killed = testing::killed_at(n, testing::disk(), [&](platform::FileSystem& dying) { (void)job(&dying); });
            if (!killed) break;
            ++kills;
            const std::string when = "killed before change " + std::to_string(n);
            expect_players_files(when);
            expect_agreement(when);
            if (after_kill) after_kill(when);
            const Outcome again = job(nullptr);
            EXPECT_NE(again.tone, Tone::Failed) << when << ": " << again.text;
            const Picture now = picture();
            EXPECT_TRUE(now == finished) << when << ": the next run did not end where an unbroken one does"
                                         << differences(now, finished);
            if (HasFailure()) return;
        }
        EXPECT_GT(kills, 10) << "the job changes the disk at every step";
    }

    void realm_sends(testing::TestRealm& realm, const testing::Publication& published) {
        for (const auto& file : published.files) realm_contents.insert(file.content);
        for (const auto& file : published.taken_back) realm_contents.insert(file.content);
        realm.site.publish(published);
    }
    void player_has(const std::string& relative, const std::string& content) {
        testing::write_file(game() / relative, content);
        players[relative] = content;
    }

    testing::TempFolder baseline;
    std::vector<fs::path> folders{game()};
    std::set<std::string> realm_contents;
    std::map<std::string, std::string> players;  // relative path -> the player's own file, before any realm's
};

TEST_F(KillTest, ACheckThatReplacesMergesAndTakesBack) {
    player_has("Game.exe", read_file(game() / "Game.exe"));
    player_has("D2gfx.dll", read_file(game() / "D2gfx.dll"));
    realm_sends(live, {.files = {{"Game.exe", "realm game 1"}, {"D2gfx.dll", "realm gfx"},
                                 {"plugin/old.dll", "realm old"}, {"d2mod.ini", "[Main]\r\na=1\r\n", true}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    player_has("Patch.mpq", "player's patch");
    testing::write_file(game() / "d2mod.ini", "[Main]\r\na=2\r\n");

    realm_sends(live, {.files = {{"Game.exe", "realm game 2"}, {"Patch.mpq", "realm patch"},
                                 {"plugin/new.dll", "realm new"}, {"d2mod.ini", "[Main]\r\na=1\r\n[New]\r\nb=1\r\n", true}},
                       .taken_back = {{"D2gfx.dll", "realm gfx"}, {"plugin/old.dll", "realm old"}}});
    kill_at_every_step([&](platform::FileSystem* fs) { return live.run(FullCheck{}, fs); });
    EXPECT_TRUE(read_file(game() / "D2gfx.dll") == players["D2gfx.dll"]);
    EXPECT_EQ(read_file(game() / "realm-backup/Patch.mpq"), "player's patch");
    EXPECT_EQ(read_file(game() / "d2mod.ini"), "[Main]\r\na=2\r\n\r\n[New]\r\nb=1\r\n");
}

TEST_F(KillTest, ATakeBackThatRestoresRemovesAndKeeps) {
    player_has("D2gfx.dll", read_file(game() / "D2gfx.dll"));
    realm_sends(live, {.files = {{"D2gfx.dll", "realm gfx"}, {"plugin/a.dll", "realm a"}, {"plugin/b.dll", "realm b"},
                                 {"plugin/c.dll", "realm c"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    testing::write_file(game() / "plugin/c.dll", "changed here");
    realm_sends(live, {.files = {{"Game.exe", "realm game"}},
                       .taken_back = {{"D2gfx.dll", "realm gfx"}, {"plugin/a.dll", "realm a"},
                                      {"plugin/b.dll", "realm b"}, {"plugin/c.dll", "realm c"}}});
    kill_at_every_step([&](platform::FileSystem* fs) { return live.run(FullCheck{}, fs); });
    EXPECT_TRUE(read_file(game() / "D2gfx.dll") == players["D2gfx.dll"]);
    EXPECT_FALSE(fs::exists(game() / "plugin/a.dll"));
    EXPECT_EQ(read_file(game() / "plugin/c.dll"), "changed here");
}

TEST_F(KillTest, AnInstallIntoANewFolder) {
    const fs::path copy = work / "Realm copy";
    folders.push_back(copy);
    player_has("Game.exe", read_file(game() / "Game.exe"));
    realm_sends(live, {.files = {{"Game.exe", "realm game"}, {"plugin/x.dll", "realm x"}, {"d2gl.ini", "[a]\r\n", true}}});
    kill_at_every_step([&](platform::FileSystem* fs) {
        return live.run(Install{{game(), copy, 0, false, false, false}}, fs);
    });
    EXPECT_TRUE(read_file(copy / "realm-backup/Game.exe") == players["Game.exe"]);
    EXPECT_TRUE(read_file(game() / "Game.exe") == players["Game.exe"]) << "the 1.10f folder is left alone";
}

// A large archive that changes by a little comes by its chunks, from the copy already there and the site.
TEST_F(KillTest, AnUpdateByChunks) {
    const std::string v1 = testing::pattern_bytes(CHUNKED_FROM + (1u << 20), 3);
    std::string v2 = v1;
    v2.replace(5u << 20, 64u << 10, testing::pattern_bytes(64u << 10, 4));
    v2.insert(12u << 20, testing::pattern_bytes(300u << 10, 5));
    realm_sends(live, {.files = {{"Game.exe", "realm game"}, {"d2data.mpq", v1}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    realm_sends(live, {.files = {{"Game.exe", "realm game"}, {"d2data.mpq", v2}}});
    // Whatever the moment, at most one chunk list is kept for the file.
    const auto lists = [&] {
        std::size_t n = 0;
        const auto folder = chunk_lists_folder(live.launcher);
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file();
        return n;
    };
    kill_at_every_step([&](platform::FileSystem* fs) { return live.run(FullCheck{}, fs); },
                       [&](const std::string& when) { EXPECT_LE(lists(), 1u) << when; });
    EXPECT_TRUE(read_file(game() / "d2data.mpq") == v2);
    EXPECT_EQ(lists(), 1u);
}

// Story: the launcher is killed right after it put one of the player's originals back.
TEST_F(KillTest, AFileRestoredJustBeforeAKillIsThePlayers) {
    const std::string own = read_file(game() / "D2gfx.dll");
    live.site.publish({.files = {{"D2gfx.dll", "realm gfx"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    live.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"D2gfx.dll", "realm gfx"}}});
    ASSERT_TRUE(testing::killed_at(0, testing::disk(), [&](platform::FileSystem& dying) { (void)live.run(FullCheck{}, &dying); },
                                   "realm-backup/D2gfx.dll"));
    ASSERT_TRUE(read_file(game() / "D2gfx.dll") == own);

    ASSERT_NE(live.check().tone, Tone::Failed);  // the check that finishes the job
    EXPECT_TRUE(read_file(game() / "D2gfx.dll") == own);
    live.site.publish({.files = {{"Game.exe", "realm game"}, {"D2gfx.dll", "realm gfx 2"}}});
    ASSERT_NE(live.check().tone, Tone::Failed);
    EXPECT_TRUE(read_file(game() / "realm-backup/D2gfx.dll") == own) << "kept before the realm's replaced it";
    live.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"D2gfx.dll", "realm gfx 2"}}});
    ASSERT_NE(live.check().tone, Tone::Failed);
    EXPECT_TRUE(read_file(game() / "D2gfx.dll") == own) << "put back, not deleted";
}

}  // namespace
}  // namespace larkspire
