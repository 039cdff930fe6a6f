// Stand-in for the card library's command table until it is hosted.

#include "hosting/init/init_services.h"
#include "seams/weak.h"

// The command table is not carried.
WEAK HostPointerSlots card_command_table_slots() { return {}; }
