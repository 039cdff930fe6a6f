// The in-pass flag by the name the camera's gated slots read it.
#include "diag/actors/frame_passes.h"
#include "hosting/seats/stage_camera_services.h"

bool k1_whole_frame_raised() { return k1_in_pass() != 0; }
