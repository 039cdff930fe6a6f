// Stand-ins for the game's save block until it exists: a block of host statics,
// whose character byte is not stored.

#include <cstdio>

#include "qvo/backup/backup_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "src/pause/pause_services.h"

WEAK u32* data_0209caa0() {
    static u32 block[0x32C / 4];
    return block;
}
WEAK u8* data_0209cab4() { return reinterpret_cast<u8*>(data_0209caa0()) + 0x14; }
WEAK u8* data_0209cad2() { return reinterpret_cast<u8*>(data_0209caa0()) + 0x32; }
WEAK u8* data_0209cae4() { return reinterpret_cast<u8*>(data_0209caa0()) + 0x44; }
WEAK u8* data_0209caf4() { return reinterpret_cast<u8*>(data_0209caa0()) + 0x54; }
WEAK void save_block_character_set(int) {}

// The save write is not hosted: it says so once and writes nothing.
WEAK void SaveGame() {
    static bool told = false;
    if (told) return;
    told = true;
    std::fputs("[pause] SEAM: the game's save write is not hosted: nothing was saved\n", stderr);
}
