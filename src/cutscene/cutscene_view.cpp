// What the cast commands read of the camera and the level paths: the camera's
// eye, offsets and camera-to-world matrix, and a path sampled on its spline.
#include "src/camera/camera.h"
#include "src/camera/camera_script.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/level/level_objects.h"

bool cutscene_camera_view(CutsceneCameraView* out) {
    const Camera* camera = static_cast<const Camera*>(level_camera());
    if (!camera) return false;
    out->eye = camera->mEye;
    out->yawOffset = camera->mYawOffset;
    out->pitchOffset = camera_pitch_offset(camera);
    out->inverse = &camera_global_view().inverse;
    return true;
}

bool cutscene_sample_path(Vec3* out, u16* index, fx32* fraction, const u8* path) {
    s16 node = static_cast<s16>(*index);
    const bool ended = CameraPath::Follow(out, &node, fraction, path) != 0;
    *index = static_cast<u16>(node);
    return ended;
}
