// The program itself: a start-up failure (exit code 2, an empty asset root)
// leaves exit.txt beside the program and a dump with the reason "exit" in the
// crash folder, ending with the tail of the play log.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/paths.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(ProgramExit, AStartUpFailureLeavesExitTxtAndADumpWithThePlayLogTail) {
    TempDir program, root, tmp;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    o.env["TMPDIR"] = tmp.path();
    o.env["VORNAX_SHARED_SAVE"] = "00ff00ff";
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2) << run.err;

    std::string exit_txt;
    ASSERT_TRUE(read_text_file(program.file("exit.txt"), exit_txt)) << run.err;
    EXPECT_EQ(exit_txt.rfind("ambrel silent exit\r\ncode      00000002\r\n", 0), 0u) << exit_txt;

    std::vector<std::string> dumps = list_files(tmp.file("vornax-crashes"));
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = tmp.read("vornax-crashes/" + dumps[0]);
    EXPECT_NE(dump.find("\r\nreason    exit\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\r\nVORNAX_SHARED_SAVE=(left out)\r\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("00ff00ff"), std::string::npos);
    // The play log's last lines, as the play log has them.
    const std::size_t tail = dump.find("\r\n---- playlog tail ----\r\n");
    ASSERT_NE(tail, std::string::npos) << dump;
    EXPECT_NE(dump.find("[recorder] session start\n", tail), std::string::npos) << dump;
    struct stat st{};
    ASSERT_EQ(stat(tmp.file("vornax-crashes/" + dumps[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProgramExit, ASecretQuotedInThePlayLogIsMaskedInTheDumpsTail) {
    TempDir program, root, tmp;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    o.env["TMPDIR"] = tmp.path();
    o.env["VORNAX_COMMS_CODE"] = "recorder";  // a word the play log is known to hold
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    std::vector<std::string> dumps = list_files(tmp.file("vornax-crashes"));
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = tmp.read("vornax-crashes/" + dumps[0]);
    const std::size_t tail = dump.find("\r\n---- playlog tail ----\r\n");
    ASSERT_NE(tail, std::string::npos) << dump;
    EXPECT_NE(dump.find("[********] session start\n", tail), std::string::npos) << dump;
    EXPECT_EQ(dump.find("recorder"), std::string::npos) << dump;
}

}  // namespace
