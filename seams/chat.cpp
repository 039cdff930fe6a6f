// Stand-ins for the chat line until it is built: it never opens, consumes no
// key and draws nothing.

#include "frontend/menu/menu_services.h"
#include "seams/weak.h"

WEAK bool chat_input_open() { return false; }
WEAK void chat_open() {}
WEAK bool chat_key_message(int, int, int) { return false; }
WEAK void chat_overlay_draw(u32*) {}
