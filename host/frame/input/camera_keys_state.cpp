// What the camera-mode keys keep, apart from the keys' handling so that its
// readers (the frame loop's camera step, the world render's orbit camera, the
// player's input step) do not bring the handling in with them.
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/host_input.h"

HostCameraKeys& host_camera_keys() {
    static HostCameraKeys keys;
    return keys;
}

u16 host_camera_key_word() { return host_camera_keys().camera_key_word; }
u16 hostcam_yaw() { return host_camera_keys().yaw; }

void orbit_angles(float* yaw, float* pitch) {
    if (yaw) *yaw = host_camera_keys().orbit_yaw;
    if (pitch) *pitch = host_camera_keys().orbit_pitch;
}
