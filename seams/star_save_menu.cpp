// Stand-ins for the game's star-save dialog until it is built: its data is not
// there, so the dialog is never up and nothing is highlighted.

#include "render/twod/twod_services.h"
#include "seams/weak.h"

WEAK bool clear_dialog_state(ClearDialogState*) { return false; }
WEAK void clear_dialog_highlight(int) {}
