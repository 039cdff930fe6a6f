// The game's display words beside the 2D engines' registers: the engines'
// display shadows (BG enable bits 8-12 and the window bits) and their blend and
// window register shadows, the display-state byte the display resets clear and
// the shared 2D display byte a cutscene record sets. They live in an image band,
// so a savestate carries them.
#include "hosting/image_band.h"
#include "src/cutscene/cutscene_services.h"
#include "src/message/text_services.h"
#include "src/twod/twod_game.h"

namespace {

struct DisplayShadowWords {
    u16 display[2];
    DisplayRegisterShadows registers[2];
    u8 displayState;
    u8 shared2dDisplay;
};
VX_IMAGE_BAND_OBJECT(DisplayShadowWords, vx_display_shadows, 32);

}  // namespace

u16& display_shadow(int engine) { return vx_display_shadows.display[engine & 1]; }
DisplayRegisterShadows& display_register_shadows(int engine) { return vx_display_shadows.registers[engine & 1]; }
u8& game_display_state_byte() { return vx_display_shadows.displayState; }
u8& shared_2d_display_byte() { return vx_display_shadows.shared2dDisplay; }
