// Whether an area's texture transformer runs: the area that holds it is
// visible. (A unit of its own, so that tests can stand in for it.)
#include "hosting/seats/stage_frame_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

bool texture_transformer_enabled(u32 transformer) {
    const StageArea* areas = stage_words().areaArray;
    if (!areas || !transformer) return false;
    for (int a = 0; a < kStageAreas; ++a)
        if (areas[a].transformer.raw == transformer) return areas[a].visible != 0;
    return false;
}
