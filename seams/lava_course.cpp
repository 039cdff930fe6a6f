// Stand-ins for the lava course's classes (module ov022) until they are
// built: a class set up answers 1 and does nothing after (no model is loaded,
// nothing moves, nothing is drawn), and says so once; a state routine
// answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/lava_course.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[lava-course] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 daObjFl_London_c::InitResources() {
    static bool said = false;
    say_not_built("lava bridge", said);
    return 1;
}
WEAK s32 daObjFl_London_c::CleanupResources() { return 1; }
WEAK s32 daObjFl_London_c::Behavior() { return 1; }

WEAK s32 LavaSeesaw::InitResources() {
    static bool said = false;
    say_not_built("lava seesaw", said);
    return 1;
}
WEAK s32 LavaSeesaw::CleanupResources() { return 1; }
WEAK s32 LavaSeesaw::Behavior() { return 1; }

WEAK s32 daObj_volcanoCannon_c::InitResources() {
    static bool said = false;
    say_not_built("volcano rock", said);
    return 1;
}
WEAK s32 daObj_volcanoCannon_c::CleanupResources() { return 1; }
WEAK s32 daObj_volcanoCannon_c::Behavior() { return 1; }
WEAK s32 daObj_volcanoCannon_c::Render() { return 1; }
WEAK s32 daObj_volcanoCannon_c::EnterFly(daObj_volcanoCannon_c*) { return 1; }
WEAK s32 daObj_volcanoCannon_c::TickFly(daObj_volcanoCannon_c*) { return 1; }


WEAK s32 ov022_RollingLog_InitResources(RollingLog*) {
    static bool said = false;
    say_not_built("lava course's rolling log", said);
    return 1;
}
WEAK s32 ov022_RollingLog_CleanupResources(RollingLog*) { return 1; }
WEAK s32 ov022_RollingLog_Behavior(RollingLog*) { return 1; }
WEAK s32 ov022_RotatingPlatform_InitResources(RotatingPlatform*) {
    static bool said = false;
    say_not_built("lava course's rotating platform", said);
    return 1;
}
WEAK s32 ov022_RotatingPlatform_CleanupResources(RotatingPlatform*) { return 1; }
