// The Stage's globals as the game camera reads them: whether an entry event is
// pending, which dialog or the pause is open, the stage event-flag word and
// byte 21 of the current level's header. (A unit of its own, so that the
// camera's tests can stand in for it.)
#include "src/camera/camera_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

CameraStageView camera_stage_view() {
    const StageWords& s = stage_words();
    const LevelHeader* header = stage_level_header();
    CameraStageView v{};
    v.entryEventPending = s.currentEntryEvent != 0;
    v.pauseOpen = s.pauseState != 0;
    v.starSaveOpen = s.starSaveFlag != 0;
    v.exitDialogOpen = s.exitDialogFlag != 0;
    v.messageOpen = s.msgWindowActive != 0;
    v.eventFlags = s.eventFlags;
    v.headerFlags = header ? header->unused21 : 0;
    return v;
}
