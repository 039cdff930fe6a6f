// Stand-in for what the menu backdrop's child reads of the camera hook, until
// it is built: the camera hook has taken no staff-roll samples.

#include "frontend/backdrop/backdrop_services.h"
#include "seams/weak.h"

WEAK u32 hostcam_cutscene_samples(s32 position[3]) {
    if (position) position[0] = position[1] = position[2] = 0;
    return 0;
}
