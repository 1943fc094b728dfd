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

TEST(Ledger, ItsWholeTextReadsBackAsTheSameLedger) {
    Ledger ledger;
    for (const LedgerChange& change : std::vector<LedgerChange>{
             {Kind::Wrote, "game.exe", "http://live", "aa"},
             {Kind::Wrote, "game.exe", "http://test", "bb"},
             {Kind::Left, "game.exe", {}, "aa"},  // live wrote last: what was left is not the last realm's by name
             {Kind::Original, "game.exe", {}, "cc"},
             {Kind::Seen, "d2gl.ini", "http://live", "dd"},
             {Kind::Wrote, "plugin/x.dll", "http://live"},  // from an older record: no hash known
             {Kind::Begin, "plugin/y.dll", "http://live", "ee", LedgerStep::Place},
             {Kind::Wrote, "gone.dll", "http://live", "ff"},
             {Kind::Forget, "gone.dll"},
         })
        ledger.apply(change);
    EXPECT_EQ(Ledger::parse(ledger.text()), ledger);
    EXPECT_EQ(ledger.find("game.exe")->left, "aa");
    EXPECT_EQ(ledger.find("plugin/x.dll")->left, "");
    EXPECT_EQ(ledger.find("gone.dll"), nullptr) << "nothing left to say of it";
    EXPECT_EQ(ledger.find("plugin/y.dll")->pending, (PendingStep{LedgerStep::Place, "http://live", "ee"}));
}

TEST(Ledger, ALineCutOffOrUnknownIsSkipped) {
    const std::string header(LEDGER_HEADER);
    const struct {
        std::string text;
        bool knows_x;
    } cases[] = {
        {header + "wrote\tx.dll\tr\taa\t\n", true},
        {header + "wrote\tx.dll\tr\taa\t", false},          // the write was cut off: it never happened
        {header + "wrote\tx.dll\tr\taa\n", false},          // a field short
        {header + "someday\tx.dll\tr\taa\t\n", false},      // a later build's kind of line
        {header + "begin\tx.dll\tr\taa\tfly\n", false},     // an unknown step
        {"garbage\n\n\0\n" + header + "wrote\tx.dll\tr\taa\t\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Ledger::parse(c.text).find("x.dll") != nullptr, c.knows_x) << c.text;
}

TEST(Ledger, AChangeWithATabOrLineBreakIsNeverWritten) {
    EXPECT_EQ(Ledger::line({Kind::Wrote, "a\tb.dll", "r", "aa"}), "");
    EXPECT_EQ(Ledger::line({Kind::Wrote, "a.dll", "r\n", "aa"}), "");
}

TEST(FolderLedger, AnAppendAfterALineCutOffStartsALineOfItsOwn) {
    testing::TempFolder game;
    game.write(std::string(LEDGER_FILE), std::string(LEDGER_HEADER) + "wrote\ta.dll\tr\taa\t\nwrote\tb.d");
    auto ledger = FolderLedger::open(game.path(), testing::disk(), file_hasher(testing::disk()));
    ASSERT_TRUE(ledger.note({{Kind::Wrote, "c.dll", "r", "cc"}}));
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
