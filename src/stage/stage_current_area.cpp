// The level's current area: entering an area leaves the one that was current
// (its done byte of the Stage's area table cleared) and marks the new one.
#include "src/camera/camera_services.h"
#include "src/player/player_entries.h"
#include "src/stage/stage_words.h"

void SetCurrentArea(s8 area) {
    StageWords& s = stage_words();
    if (s.currentArea >= 0) ClearRecordFlagByIndex(s.currentArea);
    s.currentArea = area;
    SetRecordFlagByIndex(area);
}
