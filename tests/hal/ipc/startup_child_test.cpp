// The pre-main OS initialisation in the real program: the program built from
// the synthetic build tables runs over the synthetic game data and a fixture
// cartridge (so the front end finds a complete extraction), headless with a
// frame budget, until the title scene (not hosted yet) stops it with exit code
// 3, which is after the inter-processor start-up and lets the exit reports run.
// Each case checks the exit code and the lines the start-up printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The synthetic program is built beside the program itself.
std::string synthetic_program() {
    return build_paths::synthetic_program;
}

VornaxRun run_start_up(const std::map<std::string, std::string>& env) {
    const std::string program = synthetic_program();
    if (!std::filesystem::exists(program)) {
        ADD_FAILURE() << program << " is missing: build the target vornax_synthetic";
        return VornaxRun{};
    }
    TempDir dir;
    place_demo_cartridge(dir);
    std::filesystem::copy_file(program, dir.file("vornax"));
    VornaxRunOptions options;
    options.program = dir.file("vornax");
    options.folder = dir.path();
    options.env = env;
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    // The title scene headless: its stop is an exit, after which the exit
    // reports run (the level road aborts where no Stage is hosted).
    options.env["VORNAX_SCENE_FRAMES"] = "1";
    return run_vornax(options);
}

// The lines in the order given, each after the one before.
void expect_in_order(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "[" << line << "] missing after offset " << at << " in:\n" << text;
        at = found + line.size();
    }
}

TEST(StartUp, HandshakeCompletesInNineWritesBeforeThePreMainLine) {
    VornaxRun run = run_start_up({{"VORNAX_IPC_LOG", "1"}});
    // The title scene runs its one frame and the run ends clean.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[scene] 1 frames of scene 1 (SCENE_TITLE), clean\n"));
    expect_in_order(run.err, {
                                 "[ipc] ARM7 model 'host ARM7 (hal/boot2_ipc)' powering on\n",
                                 "[tsc] firmware touch calibration published at 0x027ffc80+0x58: raw (32,32)/(224,176) "
                                 "dot (32,32)/(224,176).",
                                 "[arm7] claimed 7 channels, flags now 0x00003dc0\n",
                                 "[ipc] IPCFIFOCNT <- 0xc408  (enable 1, recv-irq 1, send-irq 0, send-clear, error-ack)\n",
                                 "[ipc] sync complete after 9 steps, 17 reads\n",
                                 "[boot] ROM pre-main OS init (func_02019780)\n",
                                 "[ipc:rom-boot] sync=done steps=9 reads=17 ",
                                 "[arm7:census] answered ",
                                 "[tsc:census] channel 6: ",
                             });
}

TEST(StartUp, WithoutTheModelTheSpinGuardEndsTheRunWithCode23) {
    VornaxRun run = run_start_up({{"VORNAX_IPC_MODEL", "0"}, {"VORNAX_IPC_SPIN_CAP", "0x10"}});
    EXPECT_EQ(run.exit_code, 23) << run.err;
    expect_in_order(run.err, {
                                 "[ipc] model DISABLED (VORNAX_IPC_MODEL=0): IPCSYNC and the FIFOs fall through to the "
                                 "mapped window and no ARM7 answers. The bounded-spin guard is armed at 16 reads.\n",
                                 "[ipc] BOUNDED-SPIN GUARD: 16 reads of IPCSYNC with no handshake progress. The ARM7 "
                                 "model is DISABLED (VORNAX_IPC_MODEL=0). src/func_0205bad8 cannot converge without it "
                                 "and would spin here forever.\n",
                                 "[ipc:spin-guard] sync=PENDING steps=0 reads=17 ",
                             });
    EXPECT_THAT(run.err, Not(HasSubstr("[boot] ROM pre-main")));
}

TEST(StartUp, SelfTestSeesTheUnclaimedWordComeBack) {
    VornaxRun run = run_start_up({{"VORNAX_IPC_SELFTEST", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    expect_in_order(run.err, {
                                 "[boot] ROM pre-main OS init (func_02019780)\n",
                                 "[ipc:selftest] pushing tag 31 (unclaimed) and tag 8 (registered)\n",
                                 "[ipc:selftest] rx dispatches ",
                                 "[ipc:selftest] PASS: the ROM handler read both words, dispatched the registered one "
                                 "and returned the unclaimed one\n",
                             });
}

TEST(StartUp, CalibrationCanBeWithheld) {
    VornaxRun run = run_start_up({{"VORNAX_TP_CALIB", "0"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[tsc] VORNAX_TP_CALIB=0: the firmware touch calibration is NOT published"));
    EXPECT_THAT(run.err, Not(HasSubstr("calibration published")));
}

}  // namespace
