// Stand-ins for what the error screen reads of the game's state until it is
// hosted: no debug objects, and no level in the facts.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK void error_screen_game_facts(ErrorScreenFacts* out) {
    *out = ErrorScreenFacts{};
    out->level = -1;
}
WEAK void* halt_debug_object(int) { return nullptr; }
