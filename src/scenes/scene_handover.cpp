/*
 * Turns the pending scene request into a process and supplies the small slot bodies and the base
 * destructor that scene tables share.
 */
#include "src/scenes/scene_handover.h"

#include "hosting/seats/seat.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"

fBase_c* Scene::SpawnIfNecessary() {
    SceneState& s = scene_state();
    // The latch goes up with each spawn and is not lowered here, so a later request waits until
    // other code drops it.
    if (s.latch) return nullptr;
    if (s.pendingId == kNoPendingScene) return nullptr;
    fBase_c* scene = CreateProcessById(s.pendingId, nullptr, s.pendingParam, 1);
    if (!scene) return nullptr;
    s.pendingId = kNoPendingScene;
    s.latch = 1;
    return scene;
}

void CallEmptyAfterStep(fBase_c*, s32) {}
void CallAfterInitResources(fBase_c* object, s32 outcome) { static_cast<dBase_c*>(object)->AfterInitResources(outcome); }
s32 DefaultSlotReturnOne(fBase_c*) { return 1; }
s32 ReturnOneNoObject() { return 1; }
u8 ReturnTrueByte(fBase_c*) { return 1; }

void dBase_c_Destroy(fBase_c* object) {
    seat_bind(object, dbase_seat());
    object->~fBase_c();
}
