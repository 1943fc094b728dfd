#include "app/files/realm_list.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;

TEST(RealmListFile, IsWrittenOnlyWhenItsTextChangesAndRemembersTheChoice) {
    testing::TempFolder folder;
    EXPECT_EQ(read_realm_list(folder.path(), testing::disk()), RealmList{});
    const RealmList list{{{RealmKind::Live, "Live realm", "https://winter.example"},
                          {RealmKind::Test, "PTR", "https://ptr.example"}},
                         "https://winter.example"};
    write_realm_list(folder.path(), list, testing::disk());
    const auto file = folder / "realms.json";
    const auto old_time = std::filesystem::last_write_time(file) - std::chrono::hours(1);
    std::filesystem::last_write_time(file, old_time);
    write_realm_list(folder.path(), list, testing::disk());
    EXPECT_EQ(std::filesystem::last_write_time(file), old_time) << "the same text is not written again";

    const RealmList chosen = record_realm_choice(folder.path(), list, list.realms[1], testing::disk());
    EXPECT_EQ(chosen.active, "https://ptr.example");
    EXPECT_EQ(read_realm_list(folder.path(), testing::disk()), chosen);
}

}  // namespace
}  // namespace larkspire
