// The console's input block in the console image, so that a savestate carries
// it: four touch halfwords, status, keys, the camera angle and 17 state bytes
// (31 bytes, kept 32). The controller update fills it each frame and fans it
// out to the players' records.
#include "hosting/image_band.h"
#include "src/camera/camera_services.h"

namespace {
struct InputBlock {
    u8 bytes[32];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(InputBlock, vx_input_block, 32);

u8* game_input_block() { return vx_input_block.bytes; }
