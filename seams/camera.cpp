// Stand-ins for the parts of the camera's neighbourhood that are not built
// yet: where the image holds the camera's record pieces for the layout check, the frame's published camera
// matrices, the climbing view.

#include "hosting/seats/stage_camera_services.h"
#include "render/twod/twod_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/player/player_event_services.h"
#include "src/cutscene/cutscene_object_services.h"

// The image holds no camera record pieces yet, so the layout has nothing to
// prove.
WEAK CameraLayout camera_image_layout() { return {}; }

// The 3D engine has published no camera matrices of a frame.
WEAK bool frame_camera_matrices(s32*, float*, int*) { return false; }

// The camera has no climbing view yet.
WEAK void camera_climb_view(void*, Player*) {}

// The camera does not zoom in on a hurt player yet.
WEAK void camera_hurt_zoom(u16) {}
// The camera has no slide mode yet.
WEAK void camera_slide_mode(void*) {}
// The camera has no landing bias and no spin view yet.
WEAK void camera_landing_bias(void*, u16) {}
WEAK void camera_spin_view(void*) {}
// The camera has none of the Player's views, no look flag (it refuses), no
// ceiling attribute, a level pitch (0) and no screen blend yet.
WEAK void camera_enter_player_view(void*, Player*, PlayerCameraView, u32) {}
WEAK bool camera_look_flag(void*, bool) { return false; }
WEAK void camera_ceiling_attribute(void*, u32) {}
WEAK s16 camera_pitch(void*) { return 0; }
WEAK void camera_release_blend() {}

// The camera takes no target behaviour yet: the player cannon's ride and aim
// keep the camera's own view.
#include "src/camera/camera.h"
WEAK u32 cshim_Camera_SetTarget(Camera*, const void*) { return 0; }
// The camera keeps no pitch offset for the cast commands.
WEAK s16 camera_pitch_offset(const void*) { return 0; }
