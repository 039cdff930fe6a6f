// Stand-ins for the desert course's classes until they are built: the palm
// boss, the jet stream, the rolling cube and the stacked cactus. Set up,
// each answers 1 and does nothing after (no model is loaded, nothing moves,
// nothing is drawn), and says so once; a state routine answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/desert_units.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[desert] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 Palmaro::InitResources() {
    static bool said = false;
    say_not_built("palm boss", said);
    return 1;
}
WEAK s32 Palmaro::CleanupResources() { return 1; }
WEAK s32 Palmaro::Behavior() { return 1; }
WEAK s32 Palmaro::Render() { return 1; }
WEAK s32 Palmaro::StateRoutine(u32) { return 1; }

WEAK s32 JetStream::InitResources() {
    static bool said = false;
    say_not_built("jet stream", said);
    return 1;
}
WEAK s32 JetStream::CleanupResources() { return 1; }
WEAK s32 JetStream::Behavior() { return 1; }

WEAK s32 Zorbox::InitResources() {
    static bool said = false;
    say_not_built("rolling cube", said);
    return 1;
}
WEAK s32 Zorbox::CleanupResources() { return 1; }
WEAK s32 Zorbox::Behavior() { return 1; }
WEAK s32 Zorbox::Render() { return 1; }
WEAK s32 Zorbox::StateRoutine(u32) { return 1; }

WEAK s32 daKakut_c::InitResources() {
    static bool said = false;
    say_not_built("stacked cactus", said);
    return 1;
}
WEAK s32 daKakut_c::CleanupResources() { return 1; }
WEAK s32 daKakut_c::Behavior() { return 1; }
WEAK s32 daKakut_c::Render() { return 1; }
WEAK bool daKakut_c::OnPendingDestroy() { return true; }
WEAK s32 daKakut_c::OnTurnIntoEgg(Player*) { return 0; }
WEAK s32 daKakut_c::StateRoutine(u32) { return 1; }
