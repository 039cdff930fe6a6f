// Stand-ins for the first courses' actors until they are built: no actor of
// theirs exists, so a state change runs nothing and answers 1 (done); no
// stump keeps a tag; the pirate bay's raft is not built.

#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/actors/common/course_object_services.h"

WEAK u32 Actor_SetStateAndEnter(void*, u32) { return 1; }

// No stump class: a stump keeps no tag.
WEAK void stump_link_trigger_tag(dActor_c*, dActor_c*) {}

// The pirate bay's raft is not built: its set-up refuses (so no raft, and no
// floating platform built on it, stands), its clean-up and behaviour do
// nothing.
#include <cstdio>

#include "src/actors/courses/floating_raft.h"
WEAK s32 daObjKi_Ita_c::InitFromFiles(const BgActorFiles*) {
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr, "[raft] the floating raft is not built: floating platforms do not stand\n");
    }
    return 0;
}
WEAK s32 daObjKi_Ita_c::CleanupResources() { return 1; }
WEAK s32 daObjKi_Ita_c::Behavior() { return 1; }
