// larkspire-cli video on a game folder, as support would run it.
#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::run_command;
using testing::shell_quote;

TEST(CliVideo, ShowsTheRowsAndWritesOnlyOnSave) {
    testing::TempFolder folder;
    const std::string d2gl = "[Graphic]\r\n; Mode: 0 off, 1 low, 2 high. Default 2\r\nquality=2\r\n; Scale 1 to 4\r\n"
                             "render_scale=9\r\nfxaa=true\r\n";
    folder.write("game/d2gl.ini", d2gl);
    const std::string cli = "env APPDATA=" + shell_quote((folder / "roaming").string()) +
                            " LARKSPIRE_SITE=http://127.0.0.1:9 " + shell_quote(LARKSPIRE_CLI) + " video --game " +
                            shell_quote((folder / "game").string());

    auto run = run_command(cli + " set Graphic fxaa false display window");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[Graphic] quality = 2\tchoice 0=off 1=low 2=high\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[Graphic] render_scale = 9\twhole 1..4\toutside its usual range\n"), std::string::npos);
    EXPECT_NE(run.output.find("[Graphic] fxaa = false\ttoggle\n"), std::string::npos);
    EXPECT_NE(run.output.find("Display: In a window\n"), std::string::npos);
    EXPECT_EQ(read_file(folder / "game/d2gl.ini"), d2gl) << "nothing is written without save";

    run = run_command(cli + " set Graphic fxaa false save");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("Saved. The game reads these when it starts.\n")) << run.output;
    EXPECT_NE(read_file(folder / "game/d2gl.ini").find("fxaa=false"), std::string::npos);

    // A failure it prints is a failure of the command: the realm's copy cannot be had while the site is down, and
    // a name the launcher will not write is refused.
    for (const char* actions : {" preset realm", " set Graphic \"a=b\" 1"}) {
        run = run_command(cli + actions);
        EXPECT_EQ(run.exit_code, 1) << actions << ": " << run.output;
    }
}

}  // namespace
}  // namespace larkspire
