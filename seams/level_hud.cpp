// Stand-ins for the level HUD until it is built: its state byte and its leave
// flag are host statics.

#include "seams/weak.h"
#include "src/pause/pause_services.h"

WEAK u8& hud_state_byte() {
    static u8 byte = 0;
    return byte;
}
WEAK u8& hud_leave_flag() {
    static u8 byte = 0;
    return byte;
}
