// Stand-ins for the level boot's game words until they exist: the globals the
// level boot starts from are left as they are, and the level part's flag words
// and the level's path table are host blocks of their size, all zero.

#include "hal/level/level_boot.h"
#include "hosting/framework/framework_services.h"
#include "src/framework/bg_actor.h"
#include "seams/weak.h"

WEAK void level_boot_prepare_globals(int) {}

// The level part's flag words and the level's path table: host blocks of
// their size, all zero.
WEAK u32* level_part_flag_words() {
    static u32 words[16];
    return words;
}
WEAK u8* level_path_table() {
    static u8 table[6 * 256];
    return table;
}

// The level's path nodes: none.
WEAK PathNodes level_path_nodes() { return {nullptr, 0}; }
