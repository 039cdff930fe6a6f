// The camera's world position as the Stage's skybox follows it.
#include "hosting/seats/stage_frame_services.h"
#include "src/camera/camera.h"

const fx32* game_camera_position() { return &camera_global_view().position.x; }
