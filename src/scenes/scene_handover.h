// The hand-over between scenes: the spawn of the pending scene once the
// outgoing one has finished its cleanup, and the small bodies every scene's
// seated table shares. The request itself (Scene::SetSceneToSpawn and
// Scene::StartSceneFade) and the request words are the scene base's
// (src/framework/scene.h).
//
// Start: nothing pending, latch down. Stop: never. State: none of its own; it
// reads and writes the scene base's request words. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fbase.h"

namespace Scene {
// Creates the pending scene (no parent, the pending parameter, kind 1) when the
// latch is down and a scene is pending; then nothing is pending and the latch
// is up. A failed creation leaves both as they were, so a later call retries.
// The created process, or null.
fBase_c* SpawnIfNecessary();
}  // namespace Scene

// The bodies the host's seats of scene tables put in their slots; each takes
// the object (and the outcome where the slot has one) as plain arguments.
void CallEmptyAfterStep(fBase_c* object, s32 outcome);
void CallAfterInitResources(fBase_c* object, s32 outcome);
s32 DefaultSlotReturnOne(fBase_c* object);
s32 ReturnOneNoObject();
u8 ReturnTrueByte(fBase_c* object);
// dBase_c's destructor: the object takes dBase_c's table back, then fBase_c's
// destructor runs.
void dBase_c_Destroy(fBase_c* object);
