// The level path's view of the game's installed fader: the current fader
// pointer of the fader state (the word a scene boot resets before the scene
// installs its own) and that fader's value, which is 4096 once it is at its
// end; and the default fader's fade kind, which the debug rows set to white.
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

// The debug rows' white fade writes the kind of the default fader, the one
// Scene::StartSceneFade has just set for the scene change.
u16& fade_colour_word() { return default_fader()->fadeKind; }
