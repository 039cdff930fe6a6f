#include "src/hud/hud_words.h"

#include "hosting/image_band.h"

VX_IMAGE_BAND_OBJECT(HudWords, vx_hud_words, 64);
VX_IMAGE_BAND_START(hud_words_start) { vx_hud_words.currentLayer = -1; vx_hud_words.countdownTimer = 180; }

HudWords& hud_words() { return vx_hud_words; }
u8& hud_state_byte() { return vx_hud_words.slideState; }
u8& hud_leave_flag() { return vx_hud_words.leaveFlag; }
