#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "support/scoped_environment.h"

namespace larkspire::platform {
namespace {

// Sets variables for one test and puts the old values back afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    void set(const char* name, const char* value) { environment_.set(name, value); }

private:
    testing::ScopedEnvironment environment_;
};

TEST_F(EnvironmentTest, ProfileFoldersPreferTheWindowsVariables) {
    set("APPDATA", "/profiles/roaming");
    set("LOCALAPPDATA", "/profiles/local");
    set("XDG_CONFIG_HOME", "/xdg/config");
    set("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(roaming_profile_folder(), std::filesystem::path("/profiles/roaming"));
    EXPECT_EQ(local_profile_folder(), std::filesystem::path("/profiles/local"));
}

TEST_F(EnvironmentTest, ProfileFoldersFallBackToTheXdgFolders) {
    set("APPDATA", nullptr);
    set("LOCALAPPDATA", "");
    set("XDG_CONFIG_HOME", "/xdg/config");
    set("XDG_DATA_HOME", "/xdg/data");
    set("HOME", "/home/player");
    EXPECT_EQ(roaming_profile_folder(), std::filesystem::path("/xdg/config"));
    EXPECT_EQ(local_profile_folder(), std::filesystem::path("/xdg/data"));

    // Unset, empty or relative XDG values fall back to their defaults under HOME.
    set("XDG_CONFIG_HOME", nullptr);
    set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(roaming_profile_folder(), std::filesystem::path("/home/player/.config"));
    EXPECT_EQ(local_profile_folder(), std::filesystem::path("/home/player/.local/share"));

    set("HOME", nullptr);
    EXPECT_EQ(roaming_profile_folder(), std::nullopt);
}

TEST_F(EnvironmentTest, VariablesThatAreNotUnicodeCountAsUnset) {
    set("LARKSPIRE_TEST_VALUE", "caf\xc3\xa9");
    EXPECT_EQ(environment_variable("LARKSPIRE_TEST_VALUE"), "caf\xc3\xa9");
    set("LARKSPIRE_TEST_VALUE", "caf\xe9");
    EXPECT_EQ(environment_variable("LARKSPIRE_TEST_VALUE"), std::nullopt);
    set("LARKSPIRE_TEST_VALUE", nullptr);
    EXPECT_EQ(environment_variable("LARKSPIRE_TEST_VALUE"), std::nullopt);
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
    const auto folder = executable_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::exists(*folder / "larkspire_platform_tests"));
}

}  // namespace
}  // namespace larkspire::platform
