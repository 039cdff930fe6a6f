// What start-up prints of the Stage's level model and skybox.
#include <cstdio>

#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/stage/stage.h"

// Fills a report from the Stage as it stands at the call: a null object gives the empty report,
// and a refused header or absent model file leaves its field at the initial value.
StageModelReport stage_model_report(void* object) {
    auto* stage = static_cast<Stage*>(object);
    StageModelReport r{};
    if (!stage) return r;
    if (const LevelHeader* header = stage_level_header()) r.handle = header->modelFileId;
    if (void* file = stage->mLevelModel.data.file.get()) r.scale_shift = static_cast<int>(bmd_header(file)->scale_shift);
    r.components = stage->mLevelModel.node_buffer.get();
    r.skybox_id = static_cast<unsigned>(GetLevelSkyboxId());
    r.has_skybox = stage->mSkybox.get() != nullptr;
    // Static because the report keeps a pointer to this text after the return; the next call for a
    // Stage overwrites it, so an earlier report's text changes too.
    static char name[32];
    std::snprintf(name, sizeof name, "%p", static_cast<void*>(stage->mSkybox.get()));
    r.skybox_model = r.has_skybox ? name : nullptr;
    return r;
}
