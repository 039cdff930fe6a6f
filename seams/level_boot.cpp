// Stand-ins for the level boot's game words until they exist: the globals the
// level boot starts from are left as they are, and the level part's flag words
// are a host block of their size, all zero.

#include "hal/level/level_boot.h"
#include "hal/savestate/savestate_services.h"
#include "hal/level/level_diagnostics_services.h"
#include "hosting/framework/framework_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"

WEAK void level_boot_prepare_globals(int) {}

// The level part's flag words: a host block of their size, all zero.
WEAK u32* level_part_flag_words() {
    static u32 words[16];
    return words;
}

// No intro overlay record, no level globals block.
WEAK bool intro_shared_file(u32* file_id, u32* references, void** data) {
    *file_id = 0;
    *references = 0;
    *data = nullptr;
    return false;
}
WEAK u8* level_globals_block() { return nullptr; }
WEAK u32* level_globals_word() { return nullptr; }

// No world bounds are known.
WEAK void world_y_bounds(s32* min_y, s32* max_y) {
    *min_y = 0;
    *max_y = 0;
}

// The level publishes no point table.
WEAK const u8* level_point_table() { return nullptr; }
WEAK u32 level_point_count() { return 0; }

// No current level byte in the image yet.
WEAK u8* data_0209f2f8() { return nullptr; }
