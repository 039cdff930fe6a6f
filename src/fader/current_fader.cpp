// The game's current fader, as the frame loop and the process canary read it.
#include "hal/boot/boot_services.h"
#include "hosting/actors/actor_services.h"
#include "src/fader/fader.h"

void* game_current_fader() { return p32_widen<void>(fader_words().current); }
