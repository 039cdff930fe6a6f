// Stand-ins for what is left of the game image's words whose owners are not
// built yet: the billboard table nothing seats yet.

#include "hal/boot/small_game_routines_services.h"
#include "hal/ipc/backup_state.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

// No billboard handler table: nothing seats it yet, and the level boot checks
// its words only where it is seated.
WEAK u32* image_billboard_handler_table() { return nullptr; }
WEAK u32 image_billboard_handler_address() { return 0; }

