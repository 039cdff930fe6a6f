// What a player sees of the HD texture pack at start-up, on the real program:
// the pack's index line, the log line and the summary at exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

// Starts the whole program in a temporary folder, steers the texture pack through environment
// variables alone, and searches the text the run printed. One run gets a folder with two files
// named by key and a text file, the other a folder that does not exist. The index and settings
// lines are looked for on stdout, the summary on stderr.
TEST(HdPackProgram, TheProgramIndexesThePackAtStartUpAndSumsUpAtExit) {
    TempDir dir;
    // One byte is not a picture, yet the file counts: indexing goes by name, and load_failed stays
    // 0 below.
    dir.write("pack/00000000DEADBEEF.png", "x");
    dir.write("pack/0123456789abcdef.PNG", "x");
    dir.write("pack/readme.txt", "x");
    VornaxRunOptions options;
    options.folder = dir.path();
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    options.env["VORNAX_HD_TEXTURES"] = "1";
    options.env["VORNAX_HD_TEXTURES_DIR"] = dir.file("pack");
    options.env["VORNAX_HD_TEXTURES_LOG"] = "1";
    const VornaxRun run = run_vornax(options);
    EXPECT_THAT(run.out, HasSubstr("[hdtex] pack " + dir.file("pack") + ": 2 texture(s) indexed\n"));
    EXPECT_THAT(run.out, HasSubstr("[hdtex] enabled=1 pack=" + dir.file("pack") + " indexed=1 dump=(off)\n"));
    EXPECT_THAT(run.err, HasSubstr("[hdtex] SUMMARY pack=2 hashed=0 replaced=0 missing=0 load_failed=0 dumped=0 "));
}

TEST(HdPackProgram, AMissingPackFolderIsSaidAndNothingIsActive) {
    TempDir dir;
    VornaxRunOptions options;
    options.folder = dir.path();
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    options.env["VORNAX_HD_TEXTURES"] = "1";
    options.env["VORNAX_HD_TEXTURES_DIR"] = dir.file("nowhere");
    const VornaxRun run = run_vornax(options);
    EXPECT_THAT(run.out, HasSubstr("[hdtex] no pack at " + dir.file("nowhere") + "\n"));
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("[hdtex] SUMMARY")));
}

}  // namespace
