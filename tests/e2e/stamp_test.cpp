// The publishing path as a realm admin takes it: stamp a built launcher, then run it.
#include <gtest/gtest.h>

#include <string>

#include "realm/authenticode.h"
#include "realm/stamp.h"
#include "support/windows_build.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::run_command;
using testing::shell_quote;
using testing::TempFolder;

constexpr std::size_t marker_size = 20, field_size = 240;

class StampTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(LARKSPIRE_CLI, cli);
        original = read_file(cli);
    }
    testing::CommandResult stamp(const std::string& site) const {
        return run_command(shell_quote(LARKSPIRE_REALM) + " stamp " + shell_quote(cli.string()) + " " +
                           shell_quote(site));
    }
    testing::CommandResult cli_site(const std::string& env_site) const {
        std::string env = "env -u LARKSPIRE_SITE APPDATA=" + shell_quote((folder / "roaming").string());
        if (!env_site.empty()) env += " LARKSPIRE_SITE=" + shell_quote(env_site);
        return run_command(env + " " + shell_quote(cli.string()) + " site");
    }
    std::size_t field_offset() const {
        const auto markers = realm::find_site_markers(original);
        return markers.size() == 1 ? markers.front() + marker_size : std::string::npos;
    }

    TempFolder folder;
    std::filesystem::path cli = folder / "larkspire-cli";
    std::string original;
};

TEST_F(StampTest, TheBuiltLauncherHasExactlyOneSlot) {
    EXPECT_EQ(realm::find_site_markers(original).size(), 1u);
}

TEST_F(StampTest, AStampedAddressWinsOverTheEnvironmentAndOnlyTheFieldChanges) {
    const auto unstamped = cli_site("http://127.0.0.1:9000/");
    EXPECT_EQ(unstamped.exit_code, 0) << unstamped.output;
    EXPECT_EQ(unstamped.output, "http://127.0.0.1:9000\n" + (folder / "roaming/Larkspire 2/127.0.0.1_9000").string() +
                                    "\n");

    for (const std::string& site : std::initializer_list<std::string>{"https://first.example:81", "https://second.example"}) {
        const auto stamped = stamp(site + "/");
        ASSERT_EQ(stamped.exit_code, 0) << stamped.output;
        const auto run = cli_site("http://127.0.0.1:9000");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), site);

        const std::string now = read_file(cli);
        ASSERT_EQ(now.size(), original.size());
        const std::size_t field = field_offset();
        ASSERT_NE(field, std::string::npos);
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != original[i]) {
                ASSERT_TRUE(i >= field && i < field + field_size) << "byte " << i << " changed";
            }
        }
        EXPECT_EQ(now.substr(field, field_size), site + std::string(field_size - site.size(), '\0'));
    }
    EXPECT_EQ(std::filesystem::status(cli).permissions(), std::filesystem::status(LARKSPIRE_CLI).permissions());
}

TEST_F(StampTest, AFullLengthAddressFillsTheField) {
    const std::string site = "https://" + std::string(field_size - 8, 'a');
    ASSERT_EQ(stamp(site).exit_code, 0);
    const auto run = cli_site("");
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), site);
}

TEST_F(StampTest, RefusesBadAddressesAndFilesWithoutOneSlot) {
    for (const std::string& site : std::initializer_list<std::string>{"ftp://realm.example", "https://realm example", "HTTPS://realm.example",
                                   "http://", "https://" + std::string(field_size - 7, 'a')}) {
        const auto refused = stamp(site);
        EXPECT_EQ(refused.exit_code, 1) << site;
        EXPECT_NE(refused.output.find("is not a site address"), std::string::npos) << refused.output;
    }
    EXPECT_EQ(read_file(cli), original);

    const std::string slot = "@@D2REALM-SITE-URL@@" + std::string(field_size, '\0');
    const std::pair<std::string, std::string> files[] = {
        {"no slot at all", "has no site slot to stamp."},
        {"MZ" + slot + "padding" + slot, "has more than one site slot"},
        {"MZ@@D2REALM-SITE-URL@@short", "has no site slot to stamp."},
    };
    for (const auto& [content, message] : files) {
        const auto file = folder.write("other.exe", content);
        const auto refused = run_command(shell_quote(LARKSPIRE_REALM) + " stamp " + shell_quote(file.string()) +
                                         " https://realm.example");
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.output.find(message), std::string::npos) << refused.output;
        EXPECT_EQ(read_file(file), content);
    }
}

TEST_F(StampTest, WithoutAnyAddressTheLauncherSaysWhereToGetOne) {
    const auto run = cli_site("");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output,
              "This launcher does not know its realm\n"
              "Download it again from the realm's site: the copy there knows where to look.\n");
}

TEST_F(StampTest, WithoutAProfileFolderTheLauncherSaysSo) {
    folder.write("roaming", "a file where the profile folder should be");
    const auto run = cli_site("http://127.0.0.1:9000");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output,
              "This launcher does not know its realm\n"
              "The launcher could not make its folder in your profile (%APPDATA%).\n");
}

// A realm admin signs the stamped Windows build with Authenticode (a certificate of their own here): the signature
// verifies with osslsigncode, the stamped site is still where the build reads it, and a signed build is never
// stamped again, which would leave a broken signature. A wrong password leaves the stamped build unsigned.
TEST(StampSigned, TheStampedBuildIsSignedAndASignedOneIsNotStampedAgain) {
    const std::filesystem::path built = testing::windows_build() / "dist/larkspire-cli.exe";
    if (const auto why = testing::without_windows_build("dist/larkspire-cli.exe"); !why.empty()) GTEST_SKIP() << why;
    if (run_command("command -v osslsigncode && command -v openssl").exit_code != 0)
        GTEST_SKIP() << "osslsigncode or openssl is not installed";
    TempFolder folder;
    const std::string f = folder.path().string();
    ASSERT_EQ(run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Test Realm' -keyout " +
                          shell_quote(f + "/key.pem") + " -out " + shell_quote(f + "/cert.pem"))
                  .exit_code,
              0);
    ASSERT_EQ(run_command("openssl pkcs12 -export -in " + shell_quote(f + "/cert.pem") + " -inkey " +
                          shell_quote(f + "/key.pem") + " -out " + shell_quote(f + "/cert.pfx") + " -passout pass:s3cret")
                  .exit_code,
              0);
    const auto exe = folder / "larkspire-cli.exe";
    const auto stamp = [&](const std::string& password, const std::string& more) {
        return run_command("env LARKSPIRE_SIGN_PASSWORD=" + password + " " + shell_quote(LARKSPIRE_REALM) + " stamp " +
                           shell_quote(exe.string()) + " https://realm.example" + more);
    };
    const std::string sign = " --sign-with " + shell_quote(f + "/cert.pfx");

    std::filesystem::copy_file(built, exe);
    EXPECT_FALSE(realm::has_authenticode_signature(read_file(exe)));
    EXPECT_FALSE(realm::has_authenticode_signature(read_file(LARKSPIRE_CLI))) << "not a PE file";
    auto run = stamp("s3cret", sign);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto verified = run_command("osslsigncode verify -CAfile " + shell_quote(f + "/cert.pem") + " -in " +
                                      shell_quote(exe.string()));
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    const std::string signed_bytes = read_file(exe);
    EXPECT_TRUE(realm::has_authenticode_signature(signed_bytes));
    const auto markers = realm::find_site_markers(signed_bytes);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(signed_bytes.substr(markers.front() + marker_size, 21), "https://realm.example");

    run = stamp("s3cret", "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("is signed, and stamping it would break its signature."), std::string::npos) << run.output;
    EXPECT_TRUE(read_file(exe) == signed_bytes);

    std::filesystem::remove(exe);
    std::filesystem::copy_file(built, exe);
    run = stamp("wrong", sign);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("was not signed ("), std::string::npos) << run.output;
    EXPECT_FALSE(realm::has_authenticode_signature(read_file(exe)));
    EXPECT_FALSE(std::filesystem::exists(folder / "larkspire-cli.exe.sign-tmp"));
}

}  // namespace
}  // namespace larkspire
