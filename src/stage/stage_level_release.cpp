// The Stage's part of the host's level change when the next level boots in
// the same Stage: the areas' transformers and nodes given back and the area
// table cleared, the skybox freed, the level model and the particle manager
// destroyed and made anew. (A unit of its own, so that the level path's tests
// can stand in for it.)
#include <cstring>

#include "src/stage/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"
#include "src/stage/stage_words.h"

void stage_level_release(void* stage_object, void*) {
    auto* stage = static_cast<Stage*>(stage_object);
    if (!stage) return;
    stage_release_areas(stage);
    std::memset(stage->mAreas, 0, sizeof stage->mAreas);
    stage_release_skybox(stage);
    stage->mLevelModel.Model::Destroy();
    stage->mLevelModel.Model::Construct();
    stage_words().levelModelData = nullptr;
    dPa_c::level_c::Destroy(&stage->mParticles);
    dPa_c::level_c::Construct(&stage->mParticles);
}
