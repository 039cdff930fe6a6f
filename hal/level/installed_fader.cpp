// The level path's view of the game's installed fader: the current fader
// pointer of the fader state (the word a scene boot resets before the scene
// installs its own) and that fader's value, which is 4096 once it is at its
// end.
#include "hal/level/level_services.h"
#include "hosting/p32.h"
#include "src/fader/fader.h"

u32& installed_fader_word() { return fader_words().current; }

bool installed_fader_interp(s32* interp) {
    const Fader* fader = p32_widen<const Fader>(fader_words().current);
    if (!fader) {
        *interp = kFadeEnd;
        return false;
    }
    *interp = fader->value;
    return true;
}
