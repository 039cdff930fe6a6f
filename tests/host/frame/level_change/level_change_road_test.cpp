// The frame loop's level change on the demo cartridge: the program plays
// demo level 1 in a child of its own, start-up and all, and after the
// start-up's boot the game asks for level 1 again. The loop's poll of the
// pending level answers it; the pass that boots the new level re-seats the
// loop on the new level's Player and holds the game's frame clock, and a
// level whose boot spawns no Player ends the loop with code 3. The loop's
// calls are noted on their way to their own bodies (tests/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "hal/level/level_services.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What the loop did, one entry a call: 'p' a pass (its hotkeys step), 'c' the
// game's frame clock, 'f' a poll of the pending level that booted it, 'b' a
// level boot.
struct RoadRecord {
    bool ran;
    int code;
    int count;
    char calls[4096];
};

RoadRecord* g_record = nullptr;
u8 g_entrance = 0;
int g_boots = 0;

void call(char c) {
    if (g_record && g_record->count < static_cast<int>(sizeof g_record->calls)) g_record->calls[g_record->count++] = c;
}

}  // namespace

extern "C" {
void* REAL_level_boot_run(void* collider, int spawn);
void* WRAP_level_boot_run(void* collider, int spawn) {
    call('b');
    void* level = REAL_level_boot_run(collider, spawn);
    // After the start-up's boot the game asks for level 1 again.
    if (++g_boots == 1) {
        LevelWords& w = game_level_words();
        w.pending_level = 1;
        w.pending_entrance = g_entrance;
    }
    return level;
}
void REAL_hotkeys_step(struct FramePass& pass);
void WRAP_hotkeys_step(struct FramePass& pass) {
    call('p');
    REAL_hotkeys_step(pass);
}
void REAL_game_frame_clock_step();
void WRAP_game_frame_clock_step() {
    call('c');
    REAL_game_frame_clock_step();
}
int REAL_level_exit_fade();
int WRAP_level_exit_fade() {
    const int booted = REAL_level_exit_fade();
    if (booted) call('f');
    return booted;
}
}

namespace {

// Plays 90 frames of demo level 1 in a child; the game's second ask names
// `entrance`.
RoadRecord play(u8 entrance, ChildRun& run) {
    RoadRecord r{};
    run = run_in_child({}, r, [entrance](RoadRecord& out) {
        // The loop's lines on standard output come back with its errors.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        g_record = &out;
        g_entrance = entrance;
        out.ran = true;
        TempDir dir;
        out.code = play_demo_level_in_process(dir, 90);
    }, 120);
    return r;
}

// The passes, each the calls from its hotkeys step to the next.
std::vector<std::string> passes(const RoadRecord& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.count; ++i) {
        if (r.calls[i] == 'p') out.emplace_back();
        if (!out.empty()) out.back() += r.calls[i];
    }
    return out;
}

TEST(FrameLoopLevelChange, ALevelChangeReseatsAndHoldsTheFrameClockForThatPass) {
    ChildRun run;
    const RoadRecord r = play(0, run);
    ASSERT_TRUE(r.ran) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.code, 0) << "the run ends on its frame budget\n" << run.err;
    const std::vector<std::string> all = passes(r);
    int changes = 0;
    for (const std::string& pass : all) {
        if (pass.find('f') != std::string::npos) {
            ++changes;
            EXPECT_EQ(pass, "pbf") << "the change's pass boots the level and holds the game's frame clock";
        } else {
            EXPECT_EQ(pass, "pc") << "every other pass steps the game's frame clock once";
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(all.size(), 90u);
    EXPECT_THAT(run.err, HasSubstr("[lvl] re-seated: player 0x"));
    EXPECT_THAT(run.err, Not(HasSubstr("[lvl] the Stage is new"))) << "the level boots again in the same Stage";
}

// Level 1 has no entrance 200: its boot places no Player, and the loop ends.
TEST(FrameLoopLevelChange, ALevelChangeWithoutAPlayerReturns3) {
    ChildRun run;
    const RoadRecord r = play(200, run);
    ASSERT_TRUE(r.ran) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.code, 3) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[lvl] the new level spawned no player\n"));
    const std::vector<std::string> all = passes(r);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "pbf") << "the loop ended in the change's pass, before its tick";
    EXPECT_THAT(run.err, Not(HasSubstr("[lvl] re-seated")));
}

}  // namespace
