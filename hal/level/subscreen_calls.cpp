// The level and scene paths' calls into the sub screen: the level boot's 2D
// set-up of the sub screen (its BG mode, layer mask and the level's 2D
// graphics) and a scene boot's bring-up of the sub screen for its window at
// its scale, which re-arms a bring-up the start-up already did; and a scene
// frame's step of the sub screen's panel (its sprite check, the inset panel's
// TAB, the stylus and the client-point report).
#include "hal/level/level_services.h"
#include "render/twod/screen_compose.h"
#include "render/window/window.h"

void subscreen_level_setup() { sub_screen_bg_setup(); }
void subscreen_scene_setup(void* window, int scale) { subscreen_setup(window, scale); }
void subscreen_panel_step() { sub_panel_frame_input(); }
