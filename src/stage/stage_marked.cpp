// Whether the Stage is marked for destruction (its destroy flag set, or it is
// dying), as the level-to-scene crossing reads it. (A unit of its own, so that
// the level path's tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/framework/fbase.h"

bool stage_marked_for_destruction(void* stage) {
    const auto* process = static_cast<const fBase_c*>(stage);
    return process && (process->shouldBeKilled || process->state == kProcessDying);
}
