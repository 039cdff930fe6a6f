// The exit report of the program's own start-up: a refusal the program told
// with its line (exit code 2, an empty asset root) is no silent exit and leaves
// neither exit.txt nor a dump; a stray exit with a code after the play log is
// open leaves exit.txt beside the program and a dump with the reason "exit"
// ending with the tail of the play log, any secret the log quotes masked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "diag/faults/crash_report.h"
#include "diag/faults/silent_exit.h"
#include "host/startup/playlog.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

namespace {

TEST(ProgramExit, AToldStartUpRefusalLeavesNoExitReport) {
    TempDir program, root, tmp;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    o.env["TMPDIR"] = tmp.path();
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_FALSE(program.exists("exit.txt"));
    EXPECT_TRUE(list_files(tmp.file("vornax-crashes")).empty());
}

// A stray exit: the play log is open and the process exits with a code that no
// refusal told. `secret` is put into the environment as VORNAX_COMMS_CODE.
struct StrayExit {
    std::string exit_txt;
    std::string dump;
    mode_t dump_mode = 0;
};
StrayExit stray_exit(const char* shared_save, const char* secret) {
    TempDir program, root, tmp;
    ChildEnv env = {{"VORNAX_ASSET_ROOT", root.path()}, {"TMPDIR", tmp.path()}};
    if (shared_save) env["VORNAX_SHARED_SAVE"] = shared_save;
    if (secret) env["VORNAX_COMMS_CODE"] = secret;
    int unused = 0;
    const std::string folder = program.path();
    const ChildRun run = run_in_child(env, unused, [&](int&) {
        crash_program_folder_set(folder.c_str());
        silent_exit_install();
        playlog_start();
        std::fprintf(stderr, "[test] about to leave with code 5\n");
        std::exit(5);
    });
    EXPECT_EQ(run.exit_code, 5) << run.err;
    StrayExit out;
    read_text_file(program.file("exit.txt"), out.exit_txt);
    std::vector<std::string> dumps = list_files(tmp.file("vornax-crashes"));
    EXPECT_EQ(dumps.size(), 1u);
    if (dumps.size() != 1) return out;
    out.dump = tmp.read("vornax-crashes/" + dumps[0]);
    struct stat st{};
    if (stat(tmp.file("vornax-crashes/" + dumps[0]).c_str(), &st) == 0) out.dump_mode = st.st_mode & 0777;
    return out;
}

TEST(ProgramExit, AStrayExitLeavesExitTxtAndADumpWithThePlayLogTail) {
    const StrayExit e = stray_exit("00ff00ff", nullptr);
    EXPECT_EQ(e.exit_txt.rfind("ambrel silent exit\r\ncode      00000005\r\n", 0), 0u) << e.exit_txt;
    EXPECT_NE(e.dump.find("\r\nreason    exit\r\n"), std::string::npos) << e.dump;
    EXPECT_NE(e.dump.find("\r\nVORNAX_SHARED_SAVE=(left out)\r\n"), std::string::npos) << e.dump;
    EXPECT_EQ(e.dump.find("00ff00ff"), std::string::npos);
    // The play log's last lines, as the play log has them.
    const std::size_t tail = e.dump.find("\r\n---- playlog tail ----\r\n");
    ASSERT_NE(tail, std::string::npos) << e.dump;
    EXPECT_NE(e.dump.find("[recorder] session start\n", tail), std::string::npos) << e.dump;
    EXPECT_NE(e.dump.find("[test] about to leave with code 5\n", tail), std::string::npos) << e.dump;
    EXPECT_EQ(e.dump_mode, 0600u);
}

TEST(ProgramExit, ASecretQuotedInThePlayLogIsMaskedInTheDumpsTail) {
    const StrayExit e = stray_exit(nullptr, "recorder");  // a word the play log is known to hold
    const std::size_t tail = e.dump.find("\r\n---- playlog tail ----\r\n");
    ASSERT_NE(tail, std::string::npos) << e.dump;
    EXPECT_NE(e.dump.find("[********] session start\n", tail), std::string::npos) << e.dump;
    EXPECT_EQ(e.dump.find("recorder"), std::string::npos) << e.dump;
}

}  // namespace
