// The sky swap's armed flag, apart from the swap: the editor channel sets it
// at start and needs nothing else of the swap.
#include "mods/editor_sky/editor_sky.h"

namespace {

bool g_armed = false;

}  // namespace

void editor_sky_arm() { g_armed = true; }
bool editor_sky_armed() { return g_armed; }
void editor_sky_disarm_for_tests() { g_armed = false; }
