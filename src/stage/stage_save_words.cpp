// The save data's words the Stage's boot reads and clears.
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_boot_words.h"

bool stage_character_unlocked(int character) { return SaveData::IsUnlockBitSet(character) != 0; }

void stage_vs_star_counts_clear() {
    if (u8* counts = game_vs_star_counts())
        for (int p = 0; p < kVsPlayers; ++p) counts[p] = 0;
}
