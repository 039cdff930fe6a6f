// Stand-in for the game's own open of its sound archive through the console
// file system until it is built: the open fails, the game's archive has no FAT,
// and the residency seat says that sound stays silent.

#include "hal/sdat/sound_game_services.h"
#include "seams/weak.h"

WEAK int SndArc_Open(SdatArchive*, const char*, SndHeap*, int) { return 0; }
