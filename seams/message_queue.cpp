// Stand-in for the game's OS message queues until they are built: every queue
// is empty.

#include "hal/sdat/sound_game_services.h"
#include "seams/weak.h"

WEAK s32 MsgQueue_Receive(void*, u32*, u32) { return 0; }
