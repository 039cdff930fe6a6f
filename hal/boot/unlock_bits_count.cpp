// How many of the first four unlock bits of the active save record are set
// (0 to 4); the screen-motion step restarts its set after the record whose
// index is one less than this count. Alone in its unit so that a program with
// its own count does not bring this one along.
#include "hal/boot/small_game_routines_services.h"

int unlock_bits_count() {
    int count = 0;
    for (int bit = 0; bit < 4; ++bit) count += SaveData::IsUnlockBitSet(bit) != 0;
    return count;
}
