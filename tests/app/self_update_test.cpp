#include "app/jobs/self_update.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/jobs/worker.h"
#include "net/sha256.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/events.h"
#include "support/fake_platform.h"
#include "support/job_context.h"
#include "support/realm_site.h"
#include "support/run_command.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::shell_quote;
using testing::TempFolder;

class SelfUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        // The realm's current launcher build is the stand-in game: started, it records how.
        new_build = read_file(LARKSPIRE_TEST_GAME);
        const std::string hash = site.add_file(new_build);
        site.publish({.extra = {{"launcher", {{"sha256", hash}, {"size", new_build.size()}}}}});
        exe = folder / "launcher";
    }

    testing::CommandResult run_probe(const std::string& arguments = "") {
        return testing::run_command("LARKSPIRE_SITE=" + shell_quote(site.address()) +
                                    " LARKSPIRE_TEST_GAME_RECORD=" + shell_quote((folder / "record.txt").string()) +
                                    " " + shell_quote(exe.string()) + " " + arguments);
    }

    Manifest manifest() { return *parse_manifest(read_file(site.folder() / "manifest.json")); }

    testing::RealmSite site;
    TempFolder folder, launcher;
    std::string new_build;
    std::filesystem::path exe;
};

TEST_F(SelfUpdateTest, ALauncherReplacesItselfWithTheRealmsBuildAndStartsItWithUpdated) {
    std::filesystem::copy_file(LARKSPIRE_UPDATE_PROBE, exe);
    const std::string old_build = read_file(exe);
    const auto result = run_probe();
    EXPECT_EQ(result.output, "updated\n");
    EXPECT_EQ(read_file(exe), new_build);
    EXPECT_EQ(read_file(folder / "launcher.old"), old_build);
    EXPECT_FALSE(std::filesystem::exists(folder / "launcher.new"));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(folder / "record.txt").find("folder:") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(read_file(folder / "record.txt").find("argument: --updated\n"), std::string::npos);

    // The old build is cleared away when the new one starts.
    clear_aside_copies_of(exe, testing::disk()).join();
    EXPECT_FALSE(std::filesystem::exists(folder / "launcher.old"));
}

TEST_F(SelfUpdateTest, ALauncherStartedByAnUpdateDoesNotUpdateAgain) {
    std::filesystem::copy_file(LARKSPIRE_UPDATE_PROBE, exe);
    const std::string old_build = read_file(exe);
    EXPECT_EQ(run_probe("--updated").output, "nothing to do\n");
    EXPECT_EQ(read_file(exe), old_build);
}

TEST_F(SelfUpdateTest, AFailedSetAsideKeepsTheOldBuildAndAnOldAsideCopyIsReplaced) {
    folder.write("launcher", "the running build");
    folder.write("launcher.old", "an aside copy from before");
    auto status = std::make_shared<SharedStatus>();
    JobContext context = testing::job_context(site, launcher.path(), status);
    testing::RecordingStarter starter;
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_replace = testing::denied;
    context.system.files = &fs;
    context.system.processes = &starter;
    SelfUpdate self{exe, false};
    EXPECT_EQ(update_launcher(context, manifest(), self),
              std::unexpected("The launcher could not set itself aside (Access is denied); is it in a folder only an "
                              "administrator may change?"));
    EXPECT_EQ(read_file(exe), "the running build");
    EXPECT_TRUE(starter.started.empty());
    EXPECT_EQ(testing::events_of<QuitNow>(*status), 0u);

    fs.fail_replace.reset();
    EXPECT_EQ(update_launcher(context, manifest(), self), SelfUpdateResult::Updated);
    EXPECT_EQ(read_file(folder / "launcher.old"), "the running build");
    EXPECT_EQ(read_file(exe), new_build);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].program, exe);
    EXPECT_EQ(starter.started[0].arguments, std::vector<std::string>{"--updated"});
    EXPECT_EQ(testing::events_of<QuitNow>(*status), 1u);
}

TEST_F(SelfUpdateTest, ALauncherThatIsAlreadyTheRealmsBuildDoesNothingQuietly) {
    folder.write("launcher", new_build);
    auto status = std::make_shared<SharedStatus>();
    JobContext context = testing::job_context(site, launcher.path(), status);
    testing::RecordingStarter starter;
    context.system.processes = &starter;
    EXPECT_EQ(update_launcher(context, manifest(), {exe, false}), SelfUpdateResult::Nothing);
    EXPECT_EQ(status->snapshot().progress.title, "");
    EXPECT_TRUE(starter.started.empty());

    testing::RecordingStarter failing;
    failing.fail = platform::StartError{{2, "No such file or directory"}, false};
    folder.write("launcher", "an older build");
    context.system.processes = &failing;
    EXPECT_EQ(update_launcher(context, manifest(), {exe, false}),
              std::unexpected("The updated launcher did not start (No such file or directory). Start it again."));
}

// A build's bytes with its slots: the site field, then the key field.
std::string build_with(const std::string& site, const std::vector<PublicKey>& keys) {
    std::string bytes = "MZ code " + site_slot_marker() + site + std::string(SITE_FIELD_SIZE - site.size(), '\0');
    bytes += " more code " + key_slot_marker();
    std::string field(KEY_FIELD_SIZE, '\0');
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto key = public_key_bytes(keys[i]);
        field.replace(i * PUBLIC_KEY_BYTES, PUBLIC_KEY_BYTES, reinterpret_cast<const char*>(key.data()), key.size());
    }
    return bytes + field + " the end";
}

TEST(NewBuild, IsTakenOnlyWithTheSameSiteAndOneOfTheKeysThisBuildTrusts) {
    const PublicKey current{{1, 1, 1, 1, 1, 1, 1, 1}, {1}}, next{{2, 2, 2, 2, 2, 2, 2, 2}, {2}},
        stranger{{3, 3, 3, 3, 3, 3, 3, 3}, {3}};
    const std::string site = "https://realm.example";
    const BuildSlots signed_build{site, {current}}, unsigned_build{site, {}};
    const struct {
        const char* what;
        BuildSlots running;
        std::string bytes;
        std::optional<std::string> refusal;  // its start
    } cases[] = {
        {"the same site and key", signed_build, build_with(site, {current}), std::nullopt},
        {"the next key beside it", signed_build, build_with(site, {next, current}), std::nullopt},
        {"keys added to an unsigned realm's build", unsigned_build, build_with(site, {current}), std::nullopt},
        {"another site", signed_build, build_with("https://elsewhere.example", {current}),
         "The realm's new launcher serves another site (https://elsewhere.example)"},
        {"no site at all", unsigned_build, build_with("", {}), "The realm's new launcher serves another site (none)"},
        {"another key only", signed_build, build_with(site, {stranger}),
         "The realm's new launcher trusts none of the realm's keys"},
        {"back to unsigned", signed_build, build_with(site, {}), "The realm's new launcher takes unsigned file lists"},
        {"no slot", unsigned_build, "MZ a program of some other kind",
         "The realm's new launcher was not taken: it has no site slot."},
        {"two site slots", unsigned_build, build_with(site, {}) + build_with(site, {}),
         "The realm's new launcher was not taken: it has more than one site slot."},
    };
    for (const auto& c : cases) {
        const auto refused = refuse_new_build(c.bytes, c.running);
        EXPECT_EQ(refused.has_value(), c.refusal.has_value()) << c.what << ": " << refused.value_or("taken");
        if (refused && c.refusal) {
            EXPECT_TRUE(refused->starts_with(*c.refusal)) << c.what << ": " << *refused;
        }
    }
}

TEST_F(SelfUpdateTest, ABuildForAnotherSiteIsNotTakenAndTheRunningOneStays) {
    folder.write("launcher", "the running build");
    auto status = std::make_shared<SharedStatus>();
    JobContext context = testing::job_context(site, launcher.path(), status);
    testing::RecordingStarter starter;
    context.system.processes = &starter;
    SelfUpdate self{exe, false, BuildSlots{"https://realm.example", {}}};
    const auto result = update_launcher(context, manifest(), self);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The realm's new launcher serves another site (none), so it was not taken. Tell the "
                              "realm's admins.");
    EXPECT_EQ(read_file(exe), "the running build");
    EXPECT_FALSE(std::filesystem::exists(folder / "launcher.new"));
    EXPECT_TRUE(starter.started.empty());
}

}  // namespace
}  // namespace larkspire
