// larkspire-cli realms and art against the demo realm's site.
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "core/realms.h"
#include "realm/demo.h"
#include "realm/server.h"
#include "support/test_system.h"
#include "support//run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::run_command;
using testing::shell_quote;

TEST(CliRealms, ListsTheSitesRealmsAndRemembersThem) {
    testing::TempFolder folder;
    const auto demo = realm::make_demo_realm(folder / "realm", 1, 2);
    ASSERT_TRUE(demo) << demo.error();
    realm::RealmServer server(demo->live_site, {});
    ASSERT_TRUE(server.start());
    const std::string env = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                            server.address() + " " + shell_quote(LARKSPIRE_CLI);

    // The demo's manifest lists its live site as 127.0.0.1:1, so the home site joins the list at the front.
    const auto run = run_command(env + " realms");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "* Live realm\tlive\t" + server.address() +
                              "\n  Winterhold\tlive\thttp://127.0.0.1:1\n  Winterhold PTR\ttest\thttp://127.0.0.1:2\n");
    const auto saved = platform::read_if_there(testing::disk(), folder / "roaming/Larkspire 2" / ("127.0.0.1_" + std::to_string(server.port())) /
                                       "realms.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(parse_realms_json(*saved).realms.size(), 3u);

    const auto art = run_command(env + " art");
    EXPECT_EQ(art.exit_code, 0) << art.output;
    EXPECT_NE(art.output.find("panel        1 KB         fresh for 3"), std::string::npos) << art.output;
    EXPECT_NE(art.output.find("exocet       missing      not on the site; asked again in "), std::string::npos)
        << "no font packages given to this demo: the site answers 404" << art.output;
}

}  // namespace
}  // namespace larkspire
