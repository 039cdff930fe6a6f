// Stand-ins for what the menu backdrop's child reads of the game and of the
// camera hook, until they are built: the sublevel reads 0 and the camera hook
// has taken no staff-roll samples.

#include "frontend/backdrop/backdrop_services.h"
#include "seams/weak.h"

WEAK u16 game_sublevel() { return 0; }
WEAK u32 hostcam_cutscene_samples(s32 position[3]) {
    if (position) position[0] = position[1] = position[2] = 0;
    return 0;
}
