// The adventure probes on synthetic actors and the built star and feather
// classes: the star trigger arms the touch of a star on its frames only (an entry of 0 stands for 120); the feather
// trigger says when nothing is armed; a key spawn at 0 never spawns; the
// approach check runs once; the cannon trace prints its first answer and the
// flip; the message trace the active frames and the first one after.
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/adventure_probes.h"
#include "diag/probes/probe_scheme.h"
#include "platform/env.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/wing_feather.h"
#include "src/framework/scene.h"
#include "src/message/text_services.h"
#include "tests/diag/probes/probe_fakes.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace probe_fakes;

size_t lines_with(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct AdventureProbes : ProbeWorld {
    void SetUp() override {
        ProbeWorld::SetUp();
        probe_fakes::reset();
    }
};

TEST_F(AdventureProbes, TheStarTriggerArmsTheTouchOnItsFramesOnly) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_STAR_TRIGGER", "0,200");
        Player* player = make_player();
        player->serialId = 0x77;
        auto* idle = build<PowerStar>(kPowerStarClass);
        auto* ready = build<PowerStar>(kPowerStarClass);
        idle->state = 2;
        ready->state = 8;
        ready->starId = 1;
        auto clear = [&] {
            for (PowerStar* s : {idle, ready}) s->cylinder.hitFlags = s->cylinder.hitOwnerId = 0;
        };
        auto armed = [](const PowerStar* s) {
            return (s->cylinder.hitFlags & 0x400000) && s->cylinder.hitOwnerId == 0x77;
        };
        StderrCapture err;
        for (int f = 0; f <= 300; ++f) {
            clear();
            probe_star_trigger(f);
            c.eq(armed(ready), f == 120 || f == 200, "frame " + std::to_string(f));
            c.eq(idle->cylinder.hitFlags | idle->cylinder.hitOwnerId, 0u, "the star in state 8 is taken");
        }
        c.eq(lines_with(err.text(), "[startrig] f"), size_t(2), err.text());
        c.expect(err.text().find("  [startrig] f120 armed the touch: star ") != std::string::npos &&
                     err.text().find(" (kind=0 state=8 idx=1) +0x134 = player uid 0x77, +0x130 |= 0x400000;") !=
                         std::string::npos,
                 err.text());
        g_vs.result = 0;  // a winner is set
        clear();
        probe_star_trigger(200);
        c.expect(!armed(ready), "nothing once the match is over");
    });
}

TEST_F(AdventureProbes, TheFeatherTriggerArmsALiveFeatherOrSaysNothingIsArmed) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_FEATHER_TRIGGER", "5");
        Player* player = make_player();
        player->serialId = 0x99;
        StderrCapture err;
        probe_feather_trigger(5);
        c.expect(err.text().find("  [feathertrig] f5 nothing armed (player=") != std::string::npos, err.text());
        auto* feather = build<WingFeather>(kWingFeatherClass);
        probe_feather_trigger(4);
        c.eq(u32(feather->cylinder.hitOwnerId), 0u, "not on an unlisted frame");
        probe_feather_trigger(5);
        c.eq(u32(feather->cylinder.hitOwnerId), 0x99u, "the collector is the player");
        c.expect(err.text().find("  [feathertrig] f5 armed the collect: feather ") != std::string::npos, err.text());
    });
}

TEST_F(AdventureProbes, AKeySpawnAtZeroNeverSpawns) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_KEY_SPAWN_AT", "0");
        make_player();
        StderrCapture err;
        for (int f = 0; f < 50; ++f) probe_key_spawn(f);
        c.eq(err.text(), std::string(), "no spawn line");
    });
}

TEST_F(AdventureProbes, TheApproachCheckRunsOnceAndPasses) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ALCHECK", "1");
        StderrCapture err;
        c.eq(probe_approach_check(), 0, "no case fails");
        c.eq(probe_approach_check(), -1, "once per process");
        const std::string text = err.text();
        c.eq(lines_with(text, "[alcheck]   "), size_t(5), text);
        c.expect(text.find("[alcheck] RESULT: PASS (0 of 5 failed)\n") != std::string::npos, text);
        c.expect(text.find("[alcheck]   GNARL free sub-0, player at 180    x=     0 t= 32767 step= 800 : ROM 41 fr, linked converged -> ok\n") !=
                     std::string::npos,
                 text);
    });
}

// The trace follows the save data's cannon word, which the game's own
// open-cannon routine sets for the current level's course only.
TEST_F(AdventureProbes, TheCannonTracePrintsItsFirstAnswerAndTheFlip) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_CANNON", "");
        g_course_of_level[3] = 5;  // level 3 is course 5
        g_course_of_level[4] = 6;
        pending_level().currentLevel = 3;
        cannon_word() = 1u << 6;  // another course's cannon is open
        StderrCapture err;
        probe_trace_cannon(0);
        probe_trace_cannon(1);
        OpenCannonInCurLevel();
        probe_trace_cannon(2);
        probe_trace_cannon(3);
        c.eq(err.text(), std::string("[cannon] f0 IsCannonOpenInCurLevel=0\n[cannon] f2 IsCannonOpenInCurLevel=1  <-- FLIPPED OPEN\n"),
             "the lines");
        c.eq(cannon_word(), (1u << 5) | (1u << 6), "only the current course's bit was set");
    });
}

// A level of no course (the castle's rooms, the minigames) has no cannon:
// opening it writes nothing, and the trace answers closed.
TEST_F(AdventureProbes, ALevelOfNoCourseHasNoCannonToOpen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        pending_level().currentLevel = 2;  // no course in the table
        OpenCannonInCurLevel();
        c.eq(cannon_word(), 0u, "no bit set");
        c.expect(!IsCannonOpenInCurLevel(), "closed");
        pending_level().currentLevel = 40;  // past the table
        OpenCannonInCurLevel();
        c.eq(cannon_word(), 0u, "no bit set past the table");
    });
}

TEST_F(AdventureProbes, TheMessageTracePrintsTheActiveFramesAndTheFirstAfter) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_MSG", "1");
        StderrCapture err;
        for (int f = 0; f < 8; ++f) {
            text_flags_word() = f >= 2 && f < 4 ? 0x80000000u : 0;
            probe_trace_msg(f);
        }
        const std::string text = err.text();
        c.eq(lines_with(text, "[msg] f"), size_t(3), text);
        c.expect(text.find("[msg] f2 active=1 ") != std::string::npos, text);
        c.expect(text.find("[msg] f4 active=0 ") != std::string::npos, text);
    });
}

}  // namespace
