// Stand-ins for what the title scene calls of services not built yet: no
// system handle is registered and no message bank gives a base word.
#include "seams/weak.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/scenes/scenes_services.h"

WEAK void OS_ReleaseHandleIfRegistered(u32) {}
WEAK u32 message_bank_base() { return 0; }
