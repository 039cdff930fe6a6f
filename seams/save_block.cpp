// Stand-in for the game's save block's character writer until it exists: the
// character byte is not stored.


#include "qvo/backup/backup_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "src/pause/pause_services.h"

WEAK void save_block_character_set(int) {}
