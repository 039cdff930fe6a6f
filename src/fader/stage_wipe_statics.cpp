// The seven host fader-wipe objects as the static initialisers make them and
// the exit teardown destroys them.
#include "hosting/static_init.h"
#include "src/fader/fader.h"

void hal_fader_wipe_make(int index) {
    if (HalFaderWipe* w = stage_wipe(index)) HalFaderWipe_Construct(w);
}

void hal_fader_wipe_destroy(int index) {
    if (HalFaderWipe* w = stage_wipe(index)) HalFaderWipe_Destroy(w);
}
