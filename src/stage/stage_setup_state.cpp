// Whether the Stage has finished its own set-up: the actors the level's boot
// spawns run their set-up while the Stage's InitResources is still under way
// (its process pending), the ones spawned later after it. Outside a level
// there is no set-up to wait for.
#include "src/actors/common/star_services.h"
#include "src/framework/fbase.h"
#include "src/game_services.h"
#include "src/stage/stage.h"

bool stage_setup_done() {
    const auto* scene = static_cast<const fBase_c*>(game_current_scene());
    if (!scene || scene->profileId != kStageProfileId) return true;
    return scene->state != kProcessPending;
}
