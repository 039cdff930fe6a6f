// Stand-ins for the pirate-bay course's classes (modules ov016 and ov017)
// until they are built: a pillar, a ship, a box, the ship's water or the eel
// set up answers 1 and does nothing after (no model is loaded, nothing moves,
// nothing is drawn), and says so once; a state routine answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/pirate_bay.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[pirate-bay] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 RockPillar::InitResources() {
    static bool said = false;
    say_not_built("rock pillar", said);
    return 1;
}
WEAK s32 RockPillar::CleanupResources() { return 1; }
WEAK s32 RockPillar::Behavior() { return 1; }
WEAK s32 RockPillar::Render() { return 1; }

WEAK s32 ShipUp::InitResources() {
    static bool said = false;
    say_not_built("ship", said);
    return 1;
}
WEAK s32 ShipUp::CleanupResources() { return 1; }
WEAK s32 ShipUp::Behavior() { return 1; }
WEAK s32 ShipUp::Render() { return 1; }

WEAK s32 SlidingBox::InitResources() {
    static bool said = false;
    say_not_built("sliding box", said);
    return 1;
}
WEAK s32 SlidingBox::CleanupResources() { return 1; }
WEAK s32 SlidingBox::Behavior() { return 1; }
WEAK s32 SlidingBox::Render() { return 1; }

WEAK s32 daObjKsWater_c::InitResources() {
    static bool said = false;
    say_not_built("ship's water", said);
    return 1;
}
WEAK s32 daObjKsWater_c::CleanupResources() { return 1; }
WEAK s32 daObjKsWater_c::Behavior() { return 1; }
WEAK s32 daObjKsWater_c::Render() { return 1; }

WEAK s32 Slitheron::InitResources() {
    static bool said = false;
    say_not_built("giant eel", said);
    return 1;
}
WEAK s32 Slitheron::CleanupResources() { return 1; }
WEAK s32 Slitheron::Behavior() { return 1; }
WEAK s32 Slitheron::Render() { return 1; }
WEAK s32 Slitheron::EnterLurk(Slitheron*) { return 1; }
WEAK s32 Slitheron::TickLurk(Slitheron*) { return 1; }
WEAK s32 Slitheron::EnterLunge(Slitheron*) { return 1; }
WEAK s32 Slitheron::TickLunge(Slitheron*) { return 1; }
WEAK s32 Slitheron::EnterEmerge(Slitheron*) { return 1; }
WEAK s32 Slitheron::TickEmerge(Slitheron*) { return 1; }
WEAK s32 Slitheron::EnterSwim(Slitheron*) { return 1; }
WEAK s32 Slitheron::TickSwim(Slitheron*) { return 1; }
WEAK s32 Slitheron::EnterDive(Slitheron*) { return 1; }
WEAK s32 Slitheron::TickDive(Slitheron*) { return 1; }
