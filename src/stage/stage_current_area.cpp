// The level's current area: entering an area leaves the one that was current
// (its done byte of the Stage's area table cleared) and marks the new one.
// Area n is entry n + 1 of the table's 1-based numbering: the entry whose byte
// IsAreaShowing(n) reads, so the area entered is the area shown.
#include "src/camera/camera_services.h"
#include "src/player/player_entries.h"
#include "src/stage/stage_words.h"

void SetCurrentArea(s8 area) {
    StageWords& s = stage_words();
    if (s.currentArea >= 0) ClearRecordFlagByIndex(s.currentArea + 1);
    s.currentArea = area;
    if (area >= 0) SetRecordFlagByIndex(area + 1);
}
