// What the Stage seat's teardown reads of the Stage. (A unit of its own, so
// that tests can stand in for it.)
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"

StageMembers stage_members(Stage* stage) {
    if (!stage) return {};
    return {&stage->mCollision, stage->mSkybox.get(), reinterpret_cast<u32*>(&stage->mAreas[0].transformer),
            sizeof(StageArea) / sizeof(u32)};
}
