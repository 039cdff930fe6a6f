// Stand-ins until the game's mode byte and its save block exist: adventure mode,
// and a save block of host statics.

#include "qvo/backup/backup_services.h"

__attribute__((weak)) u8 GetGameMode() { return 0; }

__attribute__((weak)) u32* data_0209caa0() {
    static u32 block[0x32C / 4];
    return block;
}
