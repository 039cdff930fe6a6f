// Stand-ins until the versus mode exists: no map has a level.
#include "src/versus/vs_mode.h"

__attribute__((weak)) int vs_map_level(int) { return -1; }
__attribute__((weak)) int PrepareVsMode(int) { return 0; }
