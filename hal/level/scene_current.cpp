// Makes a scene the game's current scene: the scene base's current-scene
// pointer, under which Actor::Spawn creates and which the scene's own
// BeforeInitResources would publish. The level path sets it for a Stage it
// reuses or builds itself, whose BeforeInitResources does not run again.
#include "hal/level/level_services.h"
#include "src/framework/scene.h"

void scene_current_set(void* scene) { scene_state().current = static_cast<dScene_c*>(scene); }
