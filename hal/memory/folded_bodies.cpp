/*
 * Supplies the shared do-nothing bodies, which read no argument and touch no state.
 */
#include "hal/memory/folded_bodies.h"

u32 return_false_folded() { return 0; }
void return_void_folded() {}
