// Stand-ins for the fortress course's object module (ov091) until its
// classes are built: a cloud or a lift set up answers 1 and does nothing after
// (no model is loaded, nothing moves, nothing is drawn), and says so once; a
// state routine answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/fortress_objects.h"

namespace {
void say_not_built(const char* what, bool& said, const char* unit = "ov091") {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[%s] the %s is not built: it stands still and is not drawn\n", unit, what);
}
}  // namespace

WEAK s32 Gustel::InitResources() {
    static bool said = false;
    say_not_built("blowing cloud", said);
    return 1;
}
WEAK s32 Gustel::CleanupResources() { return 1; }
WEAK s32 Gustel::Behavior() { return 1; }
WEAK s32 Gustel::Render() { return 1; }
WEAK s32 Gustel::EnterIdle() { return 1; }
WEAK s32 Gustel::TickIdle() { return 1; }
WEAK s32 Gustel::EnterBlow() { return 1; }
WEAK s32 Gustel::TickBlow() { return 1; }
WEAK s32 Gustel::EnterGust() { return 1; }
WEAK s32 Gustel::TickGust() { return 1; }

WEAK s32 ArrowPathLift::InitResources() {
    static bool said = false;
    say_not_built("arrow path lift", said);
    return 1;
}
WEAK s32 ArrowPathLift::CleanupResources() { return 1; }
WEAK s32 ArrowPathLift::Behavior() { return 1; }
WEAK s32 ArrowPathLift::Render() { return 1; }
WEAK s32 ArrowPathLift::TickWaiting() { return 1; }
WEAK s32 ArrowPathLift::TickForward() { return 1; }
WEAK s32 ArrowPathLift::TickBack() { return 1; }
