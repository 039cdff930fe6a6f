// What the Stage's per-frame helpers read of the Stage. (A unit of its own, so
// that tests can stand in for it.)
#include "hosting/seats/stage_frame_services.h"
#include "src/stage/stage.h"

StageFrameMembers stage_frame_members(void* object) {
    auto* stage = static_cast<Stage*>(object);
    if (!stage) return {};
    return {&stage->mLevelModel, stage->mSkybox.get(), reinterpret_cast<u32*>(&stage->mAreas[0].transformer),
            sizeof(StageArea) / sizeof(u32)};
}
