// The camera-state table as the start-up's initialiser check reads it, and the
// cartridge's static initialiser that writes it.
#include "hosting/init/init_services.h"
#include "src/camera/camera.h"

u32* camera_state_table() { return &camera_states()[0].init; }

// The cartridge's static initialiser of the camera-state table: the Init and
// Main pairs of the 19 states, adjustment 0.
void __sinit_02073a24() { camera_state_table_fill(); }
