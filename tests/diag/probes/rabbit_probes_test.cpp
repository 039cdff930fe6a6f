// The swallow on a rabbit of the built class: from its frame on the rabbit is
// eaten by the player (the enemy base's thrown mark with the player as
// holder), its held step runs once with the fields before and after, the
// still-null line comes on the 1st, 61st ... call, and the reward line once
// the rabbit's holder word is set.
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/probe_scheme.h"
#include "diag/probes/rabbit_probes.h"
#include "platform/env.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

size_t times(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

using RabbitProbes = ProbeWorld;

TEST_F(RabbitProbes, TheSwallowEatsTheRabbitStepsItOnceAndWaitsForTheReward) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_DINNET_SWALLOW", "10");
        Player* player = make_player();
        auto* rabbit = build<daHopsel_c>(kRabbitClass);
        // Its ground checker as its set-up leaves it (no level mesh: it never lands).
        dBgCh_Actr::Setup(&rabbit->checker, rabbit, 20 << 12, 20 << 12, 0, 0);
        rabbit->throwTimer = 30;
        rabbit->horzSpeed = 5;
        StderrCapture err;
        for (int f = 0; f < 10; ++f) probe_swallow(f);
        c.eq(rabbit->actorFlags & kEnemyThrown, 0u, "nothing before its frame");
        probe_swallow(10);
        c.expect(rabbit->actorFlags & kEnemyThrown, "marked again after its held step");
        c.expect(rabbit->holder.get() == player, "eaten by the player");
        const std::string first = err.text();
        // The held step of a thrown enemy: in flight, its throw timer restarted at 5.
        c.expect(first.find("  [swallow] f10 UpdateDinnetEat(rabbit) ret=3  spit(0x107) 0->1  timer(0x104) 30->5  "
                            "launchSpeed(0x98) 5->") != std::string::npos,
                 first.substr(0, 600));
        for (int f = 11; f < 131; ++f) probe_swallow(f);
        const std::string text = err.text();
        c.eq(times(text, "UpdateDinnetEat"), size_t(1), "the held step ran once");
        c.eq(times(text, "still null"), size_t(3), "calls 1, 61 and 121");
        rabbit->catcher = player;
        probe_swallow(131);
        probe_swallow(132);
        c.eq(times(err.text(), "REWARD ARMED"), size_t(1), "once");
    });
}

}  // namespace
