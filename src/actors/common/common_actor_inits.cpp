// The two static initialisers of the common actors, run by the start-up's
// static-initialiser stage after the game's first twenty-two: the first has
// nothing of its own to set up; the second seats the cutscene objects' command
// records (and reports them under VORNAX_TARKO_SEAT_REPORT).

#include "hosting/static_init.h"
#include "src/cutscene/script_commands.h"

void common_actor_static_init(int which) {
    if (which == 1) port_tarko_command_seat();
}
