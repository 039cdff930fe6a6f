// The host's entries to the faders: what the start-up, the frame loop and the
// world render call by their own names.
#include "src/fader/fader.h"
#include "src/fader/fader_services.h"
#include "src/game_services.h"
#include "src/twod/g2_blend.h"
#include "hal/boot/boot_services.h"
#include "hosting/actors/actor_services.h"
#include "hosting/entries/entries_services.h"
#include "hosting/static_init.h"

void* game_current_fader_record() { return p32_widen<void>(fader_words().current); }
void* fader_wipe_table(void*) { return stage_wipe(0); }

int ReadMasterBrightness(int* level, int* direction) {
    int l = 0;
    bool up = false;
    if (!ReadBlendBrightness(&l, &up)) return 0;
    if (level) *level = l;
    if (direction) *direction = up ? 1 : 0;
    return 1;
}

void color_fade_start(int frames, int direction, int colour) { StartColorFade(frames, direction == 1, colour != 0 ? 1 : 0); }

void wipe_draw() { DrawPendingWipeMesh(); }

void wipe_meshes_load(int level) { LoadStageWipeMeshes(level); }
void wipe_meshes_free() { FreeStageWipeMeshes(); }

// The game's current fader, as the frame loop and the process canary read it.
void* game_current_fader() { return p32_widen<void>(fader_words().current); }

// The soft reset's brightness fader as the scene base's soft-reset entries reach it.
void* soft_reset_brightness_fader() { return reset_fader(); }
void fader_brightness_set_forward_time(void* fader, u32 frames) {
    FaderBrightnessSlots::SetForwardTime(static_cast<Fader*>(fader), frames);
}
u32 fader_brightness_is_at_end(void* fader) { return FaderBrightnessSlots::IsAtEnd(static_cast<Fader*>(fader)); }

// The seven host fader-wipe objects as the static initialisers make them and the exit teardown
// destroys them.
void hal_fader_wipe_make(int index) {
    if (HalFaderWipe* w = stage_wipe(index)) HalFaderWipe_Construct(w);
}

void hal_fader_wipe_destroy(int index) {
    if (HalFaderWipe* w = stage_wipe(index)) HalFaderWipe_Destroy(w);
}
