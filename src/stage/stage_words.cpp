// The stage globals' band in the console image, and the words of it that other
// services read by their own names.
#include "src/stage/stage_words.h"

#include <cstring>

#include "hosting/image_band.h"
#include "hosting/seats/stage_services.h"
#include "src/particle/particle_manager_services.h"

VX_IMAGE_BAND_OBJECT(StageWords, vornax_band_stage_words, 1024);

StageWords& stage_words() { return vornax_band_stage_words; }

void stage_words_reset_for_tests() {
    std::memset(&vornax_band_stage_words, 0, sizeof vornax_band_stage_words);
    vornax_band_stage_words.currentArea = -1;
    vornax_band_stage_words.waterHeight = static_cast<s32>(0x80000000u);
}

u32& game_fader_wipe_pool_word() { return stage_words().faderWipePool; }
u32& game_transformer_array_word() { return stage_words().areaArray.raw; }
s32& water_height() { return stage_words().waterHeight; }

// The stage state the stage-resetting script changed, put back: nothing.
void tarko_reset_stage_after_script() {}
