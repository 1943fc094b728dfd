// larkspire-cli ini, run on real files as a support script would.
#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::run_command;
using testing::shell_quote;

testing::CommandResult ini(const std::string& arguments) {
    return run_command(shell_quote(LARKSPIRE_CLI) + " ini " + arguments);
}

TEST(CliIni, ReadsAndEditsAFileKeepingEverythingElse) {
    testing::TempFolder folder;
    const auto file = folder.write("d2gl.ini", "; top\r\n[Screen]\r\n; Window\r\nwindowed = true\r\nsize = 1280\r\n"
                                               "\r\n[Graphic]\r\nname=Jos\xe9\r\n");
    const std::string path = shell_quote(file.string());

    auto run = ini("get " + path + " screen WINDOWED");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "true\n");
    EXPECT_EQ(ini("get " + path + " Screen missing").exit_code, 1);

    run = ini("sections " + path);
    EXPECT_EQ(run.output, "Screen\twindowed\ttrue\tWindow\nScreen\tsize\t1280\tWindow\nGraphic\tname\tJos\xe9\t\n");

    EXPECT_EQ(ini("set " + path + " Screen windowed false").exit_code, 0);
    EXPECT_EQ(ini("set " + path + " Screen fps 60").exit_code, 0);
    EXPECT_EQ(ini("remove " + path + " Screen size").exit_code, 0);
    EXPECT_EQ(read_file(file), "; top\r\n[Screen]\r\n; Window\r\nwindowed = false\r\nfps = 60\r\n\r\n[Graphic]\r\n"
                               "name=Jos\xe9\r\n");

    run = ini("set " + path + " Screen 'a=b' 1");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.starts_with("The launcher will not write that name")) << run.output;
    EXPECT_EQ(ini("get " + shell_quote((folder / "missing.ini").string()) + " a b").exit_code, 1);
}

}  // namespace
}  // namespace larkspire
