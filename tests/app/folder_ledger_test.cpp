#include "app/files/folder_ledger.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <functional>

#include "app/files/launcher_files.h"
#include "core/names.h"
#include "net/sha256.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/printers.h"
#include "support/ledger.h"
#include "support/shared_folder.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::Listed;
using testing::read_file;
using Kind = LedgerChange::Kind;

// A hash as the ledger writes one: 64 lowercase hex digits, here all the same digit.
std::string h(char digit) { return std::string(64, digit); }

TEST(Ledger, ItsWholeTextReadsBackAsTheSameLedger) {
    Ledger ledger;
    for (const LedgerChange& change : std::vector<LedgerChange>{
             {Kind::Wrote, "game.exe", "http://live", h('a')},
             {Kind::Wrote, "game.exe", "http://test", h('b')},
             {Kind::Left, "game.exe", {}, h('a')},  // live wrote last: what was left is not the last realm's by name
             {Kind::Original, "game.exe", {}, h('c')},
             {Kind::Seen, "d2gl.ini", "http://live", h('d')},
             {Kind::Wrote, "plugin/x.dll", "http://live"},  // from an older record: no hash known
             {Kind::Begin, "plugin/y.dll", "http://live", h('e'), LedgerStep::Place},
             {Kind::Wrote, "gone.dll", "http://live", h('f')},
             {Kind::Forget, "gone.dll"},
         })
        ledger.apply(change);
    EXPECT_EQ(Ledger::parse(ledger.text()), ledger);
    EXPECT_EQ(ledger.find("game.exe")->left, h('a'));
    EXPECT_EQ(ledger.find("plugin/x.dll")->left, "");
    EXPECT_EQ(ledger.find("gone.dll"), nullptr) << "nothing left to say of it";
    EXPECT_EQ(ledger.find("plugin/y.dll")->pending, (PendingStep{LedgerStep::Place, "http://live", h('e')}));
}

// Each line a folder copied from a friend, unpacked from a download or edited by hand may hold: only a line as
// this build writes it is believed; any other leaves the file at its path the player's.
TEST(Ledger, OnlyALineAsTheLauncherWritesItIsBelieved) {
    const std::string header(LEDGER_HEADER), a = h('a');
    const struct {
        std::string line;
        bool believed;
    } cases[] = {
        {"wrote\tx.dll\tr\t" + a + "\t\n", true},
        {"wrote\tx.dll\tr\t\t\n", true},                         // an older record: no hash known
        {"begin\tx.dll\tr\t\tremove\n", true},
        {"wrote\tx.dll\tr\t" + a + "\t", false},                  // the write was cut off: it never happened
        {"wrote\tx.dll\tr\t" + a + "\n", false},                  // a field short
        {"wrote\tx.dll\tr\t" + a + "\t\textra\n", false},       // a field too many
        {"someday\tx.dll\tr\t" + a + "\t\n", false},             // a later build's kind of line
        {"begin\tx.dll\tr\t" + a + "\tfly\n", false},            // an unknown step
        {"wrote\tx.dll\tr\taa\t\n", false},                      // a hash that is no hash
        {"wrote\tx.dll\tr\t" + std::string(64, 'A') + "\t\n", false},  // not in the form written
        {"wrote\tx.dll\tr\t" + std::string(63, 'a') + "g\t\n", false},
        {"wrote\tx.dll\t\t" + a + "\t\n", false},                // whose
        {"begin\tx.dll\tr\t\tplace\n", false},                   // a file put in place has a hash
        {"done\tx.dll\tr\t\t\n", false},
        {"wrote\tX.DLL\tr\t" + a + "\t\n", false},               // not a key
        {"wrote\t../../../../dev/zero\tr\t" + a + "\t\n", false},
        {"wrote\t/etc/passwd\tr\t" + a + "\t\n", false},
        {"wrote\tdata\\x.dll\tr\t" + a + "\t\n", false},
        {"wrote\tcon.dll\tr\t" + a + "\t\n", false},             // a device on Windows
        {"wrote\trealm-backup/x.dll\tr\t" + a + "\t\n", false},
        {"wrote\t\tr\t" + a + "\t\n", false},
    };
    for (const auto& c : cases) {
        const Ledger ledger = Ledger::parse(header + c.line);
        EXPECT_EQ(!ledger.entries().empty(), c.believed) << c.line;
        if (!c.believed) {
            EXPECT_EQ(ledger.kept_lines().size(), c.line.ends_with('\n') ? 1u : 0u) << "kept as it stands: " << c.line;
        }
    }
    // Whatever comes before, a good line still reads.
    EXPECT_NE(Ledger::parse(std::string("garbage\n\n\0\n", 12) + header + "wrote\tx.dll\tr\t" + a + "\t\n").find("x.dll"), nullptr);
}

TEST(Ledger, ANewerBuildsLedgerIsReadAndItsLinesKept) {
    const std::string a = h('a');
    const std::string lines = "wrote\tx.dll\tr\t" + a + "\t\nsomeday\tx.dll\tr\t" + a + "\tmore\n";
    const Ledger newer = Ledger::parse("larkspire ledger 2\n" + lines);
    EXPECT_TRUE(newer.newer());
    EXPECT_NE(newer.find("x.dll"), nullptr) << "what this build understands is still read";
    EXPECT_TRUE(Ledger::parse("larkspire ledger 99999999999999999999999\n").newer());
    EXPECT_FALSE(Ledger::parse(std::string(LEDGER_HEADER) + lines).newer());
    // Written again whole, the lines this build does not know stay.
    const Ledger older = Ledger::parse(std::string(LEDGER_HEADER) + lines);
    EXPECT_NE(older.text().find("someday\tx.dll"), std::string::npos) << older.text();
}

TEST(Ledger, AChangeWithATabOrLineBreakIsNeverWritten) {
    EXPECT_EQ(Ledger::line({Kind::Wrote, "a\tb.dll", "r", h('a')}), "");
    EXPECT_EQ(Ledger::line({Kind::Wrote, "a.dll", "r\n", h('a')}), "");
    EXPECT_EQ(Ledger::line({Kind::Wrote, "../a.dll", "r", h('a')}), "");
    EXPECT_EQ(Ledger::line({Kind::Wrote, "a.dll", "r", std::string(64, 'A')}), "wrote\ta.dll\tr\t" + h('a') + "\t\n");
}

TEST(FolderLedger, AnAppendAfterALineCutOffStartsALineOfItsOwn) {
    testing::TempFolder game;
    game.write(std::string(LEDGER_FILE), std::string(LEDGER_HEADER) + "wrote\ta.dll\tr\t" + h('a') + "\t\nwrote\tb.d");
    auto ledger = FolderLedger::open(game.path(), testing::disk(), file_hasher(testing::disk()));
    ASSERT_TRUE(ledger.note({{Kind::Wrote, "c.dll", "r", h('c')}}));
    EXPECT_EQ(testing::realm_keys(game.path()), (std::set<std::string>{"a.dll", "c.dll"}));
}

class SharedFolderTest : public ::testing::Test, public testing::SharedFolder {
protected:
    void SetUp() override { ASSERT_TRUE(start()); }
    std::string original(const std::string& name) const { return read_file(game() / name); }
};

// Story: two realms, a live and a test one, on the player's own folder.
TEST_F(SharedFolderTest, OneRealmsFileIsNeverKeptAsThePlayersAndBothWithdrawingLeavesTheOriginal) {
    for (const bool player_had_one : {false, true}) {
        SCOPED_TRACE(player_had_one ? "the player had a plugin of that name" : "the player had none");
        fs::remove_all(game() / "plugin");
        fs::remove_all(game() / "realm-backup");
        if (player_had_one) testing::write_file(game() / "plugin/p.dll", "player's p");
        live.site.publish({.files = {{"plugin/p.dll", "live p"}}});
        test.site.publish({.files = {{"plugin/p.dll", "test p"}}});
        ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
        ASSERT_EQ(test.install_in_place(game()).tone, Tone::Success);
        EXPECT_EQ(read_file(game() / "plugin/p.dll"), "test p");
        if (player_had_one) EXPECT_EQ(read_file(game() / "realm-backup/plugin/p.dll"), "player's p");
        else EXPECT_FALSE(fs::exists(game() / "realm-backup/plugin/p.dll")) << "the live realm's file is not the player's";

        // Both withdraw it: the first leaves it to the other, the second takes it out.
        live.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"plugin/p.dll", "live p"}}});
        test.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"plugin/p.dll", "test p"}}});
        ASSERT_NE(live.check().tone, Tone::Failed);
        EXPECT_EQ(read_file(game() / "plugin/p.dll"), "test p") << "the test realm still sent it";
        ASSERT_NE(test.check().tone, Tone::Failed);
        if (player_had_one) EXPECT_EQ(read_file(game() / "plugin/p.dll"), "player's p");
        else EXPECT_FALSE(fs::exists(game() / "plugin/p.dll"));
    }
}

// Story: the player deletes the game folder after an install, puts Diablo II there again and installs again.
TEST_F(SharedFolderTest, AFolderMadeAgainHoldsThePlayersFilesNotTheOldRecords) {
    live.site.publish({.files = {{"Game.exe", "realm game"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    // Records an older build kept for itself, for this folder: they must go with it too.
    ASSERT_TRUE(write_written_set(live.launcher, game(), {"game.exe", "fog.dll"}, testing::disk()));

    fs::remove_all(game());
    EXPECT_EQ(live.check().text,
              fmt::format("The game folder {} is not there any more. Install again to choose it.", utf8_of(game())));
    EXPECT_FALSE(fs::exists(live.launcher / "written.txt"));

    for (const bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "in place" : "as a copy");
        fs::remove_all(game());
        fs::remove_all(work / "copy");
        ASSERT_TRUE(make_game(game()));
        const std::string own_game = original("Game.exe");
        const auto folder = in_place ? game() : work / "copy";
        ASSERT_EQ((in_place ? live.install_in_place(game()) : live.install_copy(game(), folder)).tone, Tone::Success);
        EXPECT_TRUE(read_file(folder / "realm-backup/Game.exe") == own_game);

        // Taken back: the player's own Game.exe comes back, it is not deleted.
        live.site.publish({.files = {{"Patch_D2.mpq", "realm patch"}}, .taken_back = {{"Game.exe", "realm game"}}});
        ASSERT_NE(live.check().tone, Tone::Failed);
        EXPECT_TRUE(read_file(folder / "Game.exe") == own_game);
        live.site.publish({.files = {{"Game.exe", "realm game"}}});
        fs::remove_all(game());
        live.run(FullCheck{});
    }
}

// Story: A, then Install again into B, then Install again back in A.
TEST_F(SharedFolderTest, BackInAFolderItsRealmFilesAreStillTheRealms) {
    const std::string own_game = original("Game.exe");
    live.site.publish({.files = {{"Game.exe", "realm game"}, {"plugin/x.dll", "realm x"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    ASSERT_EQ(live.install_copy(game(), work / "B").tone, Tone::Success);
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);

    live.site.publish({.files = {{"Game.exe", "realm game 2"}, {"plugin/x.dll", "realm x 2"}}});
    ASSERT_EQ(live.check().tone, Tone::Success);
    EXPECT_TRUE(read_file(game() / "realm-backup/Game.exe") == own_game);
    EXPECT_FALSE(fs::exists(game() / "realm-backup/plugin/x.dll")) << "the realm's own file is not kept as yours";
    live.site.publish({.files = {{"Game.exe", "realm game 2"}},
                       .taken_back = {{"plugin/x.dll", "realm x"}, {"plugin/x.dll", "realm x 2"}}});
    ASSERT_NE(live.check().tone, Tone::Failed);
    EXPECT_FALSE(fs::exists(game() / "plugin/x.dll")) << "the withdrawn plugin is gone";
}

// Story: a take-back kept a file the player changed; it is the player's from then on.
TEST_F(SharedFolderTest, AFileKeptSinceChangedHereIsThePlayersWhenTheRealmSendsItAgain) {
    live.site.publish({.files = {{"plugin/x.dll", "realm x"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    testing::write_file(game() / "plugin/x.dll", "changed here");
    live.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"plugin/x.dll", "realm x"}}});
    EXPECT_NE(live.check().text.find("1 file the realm took back was kept, since it was changed here."),
              std::string::npos);

    live.site.publish({.files = {{"Game.exe", "realm game"}, {"plugin/x.dll", "realm x 2"}}});
    ASSERT_NE(live.check().tone, Tone::Failed);
    EXPECT_EQ(read_file(game() / "realm-backup/plugin/x.dll"), "changed here");
    live.site.publish({.files = {{"Game.exe", "realm game"}}, .taken_back = {{"plugin/x.dll", "realm x 2"}}});
    ASSERT_NE(live.check().tone, Tone::Failed);
    EXPECT_EQ(read_file(game() / "plugin/x.dll"), "changed here");
}

// Story: the ledger cannot be written (the disk is full, the file cannot be opened): nothing goes in place.
TEST_F(SharedFolderTest, AFileGoesInPlaceOnlyAfterItsRecordIsSaved) {
    live.site.publish({.files = {{"Game.exe", "realm game"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    const auto ledger = game() / std::string(LEDGER_FILE);
    const std::string ledger_before = read_file(ledger);
    const auto held_aside = work / "ledger aside";

    testing::FailingFileSystem full{testing::disk()};
    full.fail_append = testing::disk_full;
    const struct {
        const char* name;
        platform::FileSystem* fs;
        std::function<void()> prepare, undo;
    } cases[] = {
        {"the disk is full", &full, [] {}, [] {}},
        {"the ledger cannot be opened", nullptr,
         [&] {
             fs::rename(ledger, held_aside);
             fs::create_directories(ledger);  // a folder where the file goes
         },
         [&] {
             fs::remove_all(ledger);
             fs::rename(held_aside, ledger);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        live.site.publish({.files = {{"Game.exe", "realm game 2"}, {"Patch_D2.mpq", "patch"}, {"plugin/x.dll", "x"}}});
        c.prepare();
        const Outcome outcome = live.run(FullCheck{}, c.fs);
        c.undo();
        EXPECT_EQ(outcome.tone, Tone::Failed);
        EXPECT_TRUE(outcome.text.starts_with(
            "Game.exe was left as it is: the launcher could not write its record of the game folder ("))
            << outcome.text;
        EXPECT_TRUE(outcome.text.ends_with(" 0 of 3 files came down.")) << outcome.text;
        EXPECT_EQ(read_file(game() / "Game.exe"), "realm game");
        EXPECT_FALSE(fs::exists(game() / "Patch_D2.mpq"));
        EXPECT_EQ(read_file(ledger), ledger_before);
    }

    // Once there is room, the realm's old file is not taken for the player's original.
    ASSERT_EQ(live.check().tone, Tone::Success);
    EXPECT_EQ(read_file(game() / "Game.exe"), "realm game 2");
    EXPECT_NE(read_file(game() / "realm-backup/Game.exe"), "realm game");
}

// The game holds one file open; every other file can be replaced.
class HeldFile : public testing::FailingFileSystem {
public:
    explicit HeldFile(std::string name) : FailingFileSystem(testing::disk()), name_(std::move(name)) {}
    std::expected<void, platform::SystemError> replace(const fs::path& from, const fs::path& to) override {
        if (to.filename().string().starts_with(name_)) return std::unexpected(testing::in_use);
        return FailingFileSystem::replace(from, to);
    }

private:
    std::string name_;
};

// Story: the game holds a settings file open; whatever the action, the run ends there.
TEST_F(SharedFolderTest, AFileInUseEndsTheRunWhateverTheAction) {
    live.site.publish({.files = {{"d2mod.ini", "[Main]\r\na=1\r\n", true}, {"plugin/x.cfg", "realm cfg", true},
                                 {"Patch_D2.mpq", "patch"}}});
    ASSERT_EQ(live.install_in_place(game()).tone, Tone::Success);
    testing::write_file(game() / "d2mod.ini", "[Main]\r\na=2\r\n");
    testing::write_file(game() / "plugin/x.cfg", "player cfg");
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "a settings merge" : "keep-yours");
        const Listed ini{"d2mod.ini", "[Main]\r\na=1\r\n[New]\r\nb=1\r\n", true};
        const Listed cfg{"plugin/x.cfg", "realm cfg 2", true};
        live.site.publish({.files = {merge ? ini : cfg, {"Patch_D2.mpq", "patch 2"}}});
        HeldFile held(merge ? "d2mod.ini" : "x.cfg");
        const Outcome outcome = live.run(FullCheck{}, &held);
        EXPECT_EQ(outcome.tone, Tone::Failed);
        EXPECT_TRUE(outcome.text.ends_with(" 0 of 2 files came down.")) << outcome.text;
        EXPECT_EQ(read_file(game() / "Patch_D2.mpq"), "patch") << "nothing after it is replaced while the game runs";
    }
}

}  // namespace
}  // namespace larkspire
