// Stand-ins for the level tables and save-side words of the game's image until
// its own data is hosted: empty level tables (every level has course -1 and
// part 0), a star camera word of 0, level 0 act 0, and
// host statics for the star-slot table, the versus
// star counts, the last collected star and the per-player records.

#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/pause/pause_services.h"

WEAK GameByteTable game_level_course_table() { return {nullptr, 0}; }
WEAK GameByteTable game_level_part_table() { return {nullptr, 0}; }
WEAK u32 game_star_camera_word() { return 0; }
WEAK int game_current_act() { return 0; }
WEAK StarSlot* game_star_slots() {
    static StarSlot slots[kStarSlotCount];
    return slots;
}
WEAK u8* game_vs_star_counts() {
    static u8 counts[kVsPlayers];
    return counts;
}
WEAK s32* game_last_collected_star() {
    static s32 star = -1;
    return &star;
}
WEAK u8* game_player_record(int player) {
    static u8 records[kPlayerRecords][kPlayerRecordBytes];
    return records[player];
}

// The current star entry's camera setting is 0.
WEAK int game_star_camera_setting() { return 0; }

// No star of the level was new.
WEAK bool level_star_was_new() { return false; }
