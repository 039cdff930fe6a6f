// The star and key traces on a star and a key of the built classes: nothing before a star was
// seen, a line a frame while it lives, the gone line once and at most 599
// gone lines after it; the key's trace skips unchanged frames (not with
// VORNAX_RKEY_EVERY) and says once when the key is gone.
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/probe_scheme.h"
#include "diag/probes/trace_probes.h"
#include "platform/env.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/common/power_star.h"
#include "src/framework/process_list.h"
#include "tests/diag/probes/probe_fakes.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace probe_fakes;

size_t number_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct TraceProbes : ProbeWorld {
    void SetUp() override {
        ProbeWorld::SetUp();
        probe_fakes::reset();
    }
};

TEST_F(TraceProbes, TheStarTraceFollowsTheStarAndItsGoing) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_TRACE_STAR", "1");
        StderrCapture err;
        probe_trace_star(0);
        c.eq(err.text(), std::string(), "nothing before a star was seen");
        auto* star = build<PowerStar>(kPowerStarClass);
        star->afterStep = 2;
        star->starFlags = 0x0C00;
        star->kind = 5;
        star->state = 6;
        star->frameCount = 7;
        star->starId = 8;
        probe_trace_star(1);
        probe_trace_star(2);
        ProcessList::Remove(process_list_behaviour(), &star->nodeA);  // the star is gone
        for (int f = 3; f < 1000; ++f) probe_trace_star(f);
        const std::string text = err.text();
        c.eq(number_of(text, "[star] f1 star sub49b=2 choice=3 a2=0c00 x43c=5 x440=6 x490=7 x49d=8 | pl step6e3=99 "), size_t(1),
             text.substr(0, 400));
        c.eq(number_of(text, " star sub49b="), size_t(2), "two live lines");
        c.eq(number_of(text, "[star] f3 the PowerStar is gone (killed or destroyed)\n"), size_t(1), "gone once");
        c.eq(number_of(text, " STAR-GONE "), size_t(599), "599 gone lines");
    });
}

TEST_F(TraceProbes, TheKeyTraceSkipsUnchangedFramesAndSaysWhenTheKeyIsGone) {
    struct Case {
        bool every;
        size_t lines;
    } const cases[] = {{false, 3}, {true, 100}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([this, &k](Checks& c) {
            env_set("VORNAX_TRACE_RABBITKEY", "1");
            if (k.every) env_set("VORNAX_RKEY_EVERY", "1");
            auto* key = build<RabbitKey>(kRabbitKeyClass);
            key->step = 1;
            key->source = 3;
            key->kind = 0x4d;
            StderrCapture err;
            for (int f = 0; f < 100; ++f) {
                if (f == 30) key->step = 2;
                probe_trace_rabbit_key(f);
            }
            c.expect(err.text().find("  [rkey] f0 step=1 +198=3 +19c=0x4d ") != std::string::npos, err.text());
            // 0: first; 30: the step; 90: 60 frames on.
            c.eq(number_of(err.text(), "  [rkey] f"), k.lines, err.text().substr(0, 600));
            ProcessList::Remove(process_list_behaviour(), &key->nodeA);  // the key is gone
            probe_trace_rabbit_key(100);
            probe_trace_rabbit_key(101);
            c.eq(number_of(err.text(), "KEY DESTROYED"), size_t(1), "once");
            c.expect(err.text().find("  [rkey] f100 KEY DESTROYED: no RABBIT_KEY") != std::string::npos, "at f100");
        });
    }
}

}  // namespace
