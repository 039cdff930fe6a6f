// Stand-ins for the haunted house's chair until it is built: its set-up
// answers 1 and it does nothing after (no model is loaded, nothing moves,
// nothing is drawn), and says so once.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/courses/haunted_chair.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[haunted-chair] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 HauntedChair::InitResources() {
    static bool said = false;
    say_not_built("haunted chair", said);
    return 1;
}
WEAK s32 HauntedChair::CleanupResources() { return 1; }
WEAK s32 HauntedChair::Behavior() { return 1; }
WEAK s32 HauntedChair::Render() { return 1; }
