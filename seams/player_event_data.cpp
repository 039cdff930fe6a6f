// Stand-ins for the game's data that the character change, the entrances and
// events, the flight and scripted states and the look read, until the
// extraction provides them: no timing or texture table (a change runs its
// phases at once), no entrance kinds (every slot drops in), no entrance
// animations, hint, star or cap messages, event animations or member-function
// tables (the host's own sub-step routines run; no event kind has an entry),
// no teleport points, no top height. (The game words they read and write
// are the Player's, src/player/player_game_words.cpp.)

#include "seams/weak.h"
#include "src/player/player_event_services.h"

WEAK const PlayerChangeTables* player_change_tables() { return nullptr; }
WEAK const u16* game_toon_record() { return nullptr; }
WEAK const u8* player_entrance_kinds(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const s32* player_entrance_anims(u32* count, bool) {
    *count = 0;
    return nullptr;
}
WEAK const u16* player_hint_messages(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const u16* player_star_messages() { return nullptr; }
WEAK const u8* player_event_anims(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const PlayerCapTables* player_cap_tables() { return nullptr; }
WEAK const StateMemberFn* player_entrance_step_table(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const StateMemberFn* player_special_entry_table(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const u8* level_teleport_points(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK fx32 level_top_height() { return 0; }

// No ending path (the flight ends at once) and no ending script.
WEAK const s16* player_ending_path(u32* records) {
    *records = 0;
    return nullptr;
}
WEAK const void* player_ending_script() { return nullptr; }
