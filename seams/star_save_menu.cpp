// Stand-ins for the game's star-save dialog until it is built: its data is not
// there, so the dialog is never up and nothing is highlighted.

#include "render/twod/twod_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"

WEAK bool clear_dialog_state(ClearDialogState*) { return false; }
WEAK void clear_dialog_highlight(int) {}

// The star-save dialog, the exit dialog and the versus message window: their
// steps do nothing, so none of them ever closes by itself.
WEAK void StarSaveDialog_Step() {}
WEAK void StarSaveDialog_DrawStar() {}
WEAK void ExitDialog_Open() {}
WEAK void ExitDialog_Step() {}
WEAK void MsgWindow_Open(u32) {}
WEAK void MsgWindow_Step() {}
