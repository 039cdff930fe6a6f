// Stand-ins for the error screen's game data until it is hosted: no font, no
// palette, no debug objects, and no level in the facts.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK const void* error_screen_font() { return nullptr; }
WEAK const void* error_screen_palette() { return nullptr; }
WEAK void error_screen_game_facts(ErrorScreenFacts* out) {
    *out = ErrorScreenFacts{};
    out->level = -1;
}
WEAK void* halt_debug_object(int) { return nullptr; }
