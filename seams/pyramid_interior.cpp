// Stand-ins for the pyramid interior's stone block and wheel (module ov025)
// until they are built: a class set up answers 1 and does nothing after (no
// model is loaded, nothing moves, nothing is drawn), and says so once.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/pyramid_interior.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[pyramid] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 daDkk_c::InitResources() {
    static bool said = false;
    say_not_built("stone block", said);
    return 1;
}
WEAK s32 daDkk_c::Behavior() { return 1; }

WEAK s32 daDgr_c::InitResources() {
    static bool said = false;
    say_not_built("stone wheel", said);
    return 1;
}
WEAK s32 daDgr_c::CleanupResources() { return 1; }
WEAK s32 daDgr_c::Behavior() { return 1; }
WEAK s32 daDgr_c::Render() { return 1; }

