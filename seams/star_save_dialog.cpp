// Stand-ins for the star-save dialog on the top picture until it is built: the
// dialog is never up, nothing is lifted or composed.

#include "render/twod/twod_services.h"
#include "seams/weak.h"

WEAK bool clear_lettering_lift(int*, int*, int*, int*) { return false; }
WEAK void clear_compose_geometry(int, int) {}
WEAK bool clear_compose_active() { return false; }
WEAK bool clear_screen_up() { return false; }
WEAK void clear_compose_draw(u32*, int, int) {}
WEAK void clear_compose_selftest() {}
