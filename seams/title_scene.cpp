// Stand-ins for what the title scene calls of services not built yet: the
// soft reset's clear only lowers the latch, no system handle is registered
// (and this build names none to release), the text routines' base word is a
// host word and no message bank gives one.
#include "seams/weak.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/scenes/scenes_services.h"

WEAK void ClearSoftResetState() { soft_reset_latch_clear(); }
WEAK void OS_ReleaseHandleIfRegistered(u32) {}
WEAK bool title_system_handles(u32*) { return false; }
WEAK u32& MessageTextBase() {
    static u32 word = 0;
    return word;
}
WEAK u32 message_bank_base() { return 0; }
