// The stage's camera-indicator byte in the console image.
#include "src/stage/stage_camera_indicator.h"

#include "hosting/image_band.h"

namespace {
struct CameraIndicator {
    u8 on;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CameraIndicator, vx_stage_camera_indicator, 16);

u8& stage_camera_indicator() { return vx_stage_camera_indicator.on; }
