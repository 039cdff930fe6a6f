// Stand-in for the skip input of the cutscene scripts until the game's input
// layer is built: no skip is pressed.

#include "src/cutscene/cutscene_services.h"
#include "seams/weak.h"

WEAK bool tarko_skip_input() { return false; }
