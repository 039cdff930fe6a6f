// Stand-ins for what the title scene calls of services not built yet: no
// system handle is registered.
#include "seams/weak.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/scenes/scenes_services.h"

WEAK void OS_ReleaseHandleIfRegistered(u32) {}
