// The level path's view of the scene base's request words: the pending scene
// id (391 for none) and the latch Scene::SpawnIfNecessary sets when it spawned.

#include "src/game_services.h"
#include "src/framework/scene.h"

u16& scene_pending_id() { return scene_state().pendingId; }
u8& scene_spawned_latch() { return scene_state().latch; }
