// The host's entries to the faders: what the start-up, the frame loop and the
// world render call by their own names.
#include "src/fader/fader.h"
#include "src/fader/fader_services.h"
#include "src/game_services.h"
#include "src/twod/g2_blend.h"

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
