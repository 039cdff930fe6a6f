// Stand-ins for the game's save block's writers until they exist: its
// character byte is not stored, and the save write is not hosted.

#include <cstdio>

#include "qvo/backup/backup_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "src/pause/pause_services.h"

WEAK void save_block_character_set(int) {}

// The save write is not hosted: it says so once and writes nothing.
WEAK void SaveGame() {
    static bool told = false;
    if (told) return;
    told = true;
    std::fputs("[pause] SEAM: the game's save write is not hosted: nothing was saved\n", stderr);
}
