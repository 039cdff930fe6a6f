// The swallow on a synthetic rabbit: from its frame on the rabbit is eaten by
// the player, its held step runs once with the fields before and after, the
// still-null line comes on the 1st, 61st ... call, and the reward line once
// the holder word is set.
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/probe_scheme.h"
#include "diag/probes/rabbit_probes.h"
#include "platform/env.h"
#include "tests/diag/probes/probe_fakes.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace probe_fakes;

size_t times(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

using RabbitProbes = ProbeWorld;

TEST_F(RabbitProbes, TheSwallowEatsTheRabbitStepsItOnceAndWaitsForTheReward) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        probe_fakes::reset();
        env_set("VORNAX_DINNET_SWALLOW", "10");
        Player* player = make_player();
        fBase_c* rabbit = make(kRabbitClass);
        g_rabbits[rabbit] = {nullptr, 2, 30, 5};
        StderrCapture err;
        for (int f = 0; f < 10; ++f) probe_swallow(f);
        c.eq(g_eaten.size(), size_t(0), "nothing before its frame");
        for (int f = 10; f < 131; ++f) probe_swallow(f);
        c.expect(g_eaten[rabbit] == player, "eaten by the player");
        c.eq(g_held_steps, 1, "the held step ran once");
        const std::string text = err.text();
        c.expect(text.find("  [swallow] f10 UpdateDinnetEat(rabbit) ret=1  spit(0x107) 2->4  timer(0x104) 30->30  "
                           "launchSpeed(0x98) 5->5\n") != std::string::npos,
                 text.substr(0, 600));
        c.eq(times(text, "still null"), size_t(3), "calls 1, 61 and 121");
        static int holder;
        g_rabbits[rabbit].holder = &holder;
        probe_swallow(131);
        probe_swallow(132);
        c.eq(times(err.text(), "REWARD ARMED"), size_t(1), "once");
    });
}

}  // namespace
