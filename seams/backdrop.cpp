// Stand-ins for what the menu backdrop's child reads of the game and calls of
// the camera, until they are built: the sublevel reads 0, the camera hook has
// taken no samples, and the camera is not moved.

#include "frontend/backdrop/backdrop_services.h"
#include "seams/weak.h"

WEAK u16 game_sublevel() { return 0; }
WEAK u32 hostcam_cutscene_samples(s32 position[3]) {
    if (position) position[0] = position[1] = position[2] = 0;
    return 0;
}
WEAK void camera_look_at(void*, const s32*, const s32*) {}
