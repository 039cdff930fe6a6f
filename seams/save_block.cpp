// Stand-ins for the game's save block until it exists: a block of host statics,
// whose character byte is not stored.

#include "qvo/backup/backup_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

WEAK u32* data_0209caa0() {
    static u32 block[0x32C / 4];
    return block;
}
WEAK void save_block_character_set(int) {}
