// The cutscene request word the level path and the game's script runner
// share (0x80000000 for none, as each level boot leaves it). It starts at 0 in
// a fresh process, as the game's zero-filled data does; the level scene root
// and the level boot reset it for every level. The running-script and
// follow-up words are the script runner's own (src/cutscene/tarko_running).
#include "hal/level/level_services.h"
#include "hosting/image_band.h"

namespace {

// The world's word, so it travels with the image.
struct CutsceneRequest {
    u32 request;
};
VX_IMAGE_BAND_OBJECT(CutsceneRequest, vx_cutscene_request, 16);

}  // namespace

u32& cutscene_request_word() { return vx_cutscene_request.request; }
