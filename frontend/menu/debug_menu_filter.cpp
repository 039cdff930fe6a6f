// The debug menu's close-button filter: the pad button that closed the host
// debug menu (B, 0x2000) is kept from the game until it is released, so the
// press that closed the menu does not also act in the game.
#include "frontend/menu/menu_services.h"
#include "host/frame/input/input_step_services.h"

namespace {
constexpr u16 kCloseButton = 0x2000;
}  // namespace

void debug_menu_release_filter(bool pad_present, PadState* pad) {
    bool& released = *debug_menu_release_flag();
    if (!released) return;
    if (pad_present && pad && (pad->buttons & kCloseButton)) {
        pad->buttons = static_cast<u16>(pad->buttons & ~kCloseButton);
        return;
    }
    released = false;
}
