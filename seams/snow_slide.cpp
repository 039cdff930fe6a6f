// Stand-ins for the snow slide's racing penguin (module ov019) until it is
// built: its set-up answers 1 and it does nothing after (no model is loaded,
// nothing moves, nothing is drawn), and says so once; a state routine
// answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/snow_slide.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[snow-slide] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 RacingPenguin::InitResources() {
    static bool said = false;
    say_not_built("racing penguin", said);
    return 1;
}
WEAK s32 RacingPenguin::CleanupResources() { return 1; }
WEAK s32 RacingPenguin::Behavior() { return 1; }
WEAK s32 RacingPenguin::Render() { return 1; }
WEAK s32 RacingPenguin::EnterWait(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickWait(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::EnterChallenge(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickChallenge(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::EnterStart(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickStart(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::EnterRace(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickRace(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::EnterFinish(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickFinish(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::EnterResult(RacingPenguin*) { return 1; }
WEAK s32 RacingPenguin::TickResult(RacingPenguin*) { return 1; }
