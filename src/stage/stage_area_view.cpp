// The Stage's area table as the area-table probe reads it. (A unit of its own,
// so that the probe's tests can stand in for it.)
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"

bool area_table_view(AreaTableView* out) {
    auto* stage = static_cast<Stage*>(stage_current());
    if (!stage || !out) return false;
    out->table = stage->mAreas;
    for (int a = 0; a < AreaTableView::kAreas && a < kStageAreas; ++a) {
        const StageArea& area = stage->mAreas[a];
        out->areas[a] = {area.transformer.get(), area.visible, area.nodes.get()};
    }
    return true;
}
