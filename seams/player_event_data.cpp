// Stand-ins for the game's data that the character change, the entrances and
// events, the flight and scripted states and the look read, until the
// extraction provides them: no timing or texture table (a change runs its
// phases at once), no entrance kinds (every slot drops in), no entrance
// animations, hint, star or cap messages, event animations or member-function
// tables (the host's own sub-step routines run; no event kind has an entry),
// no teleport points; the game words read 0 (no entry reason, nothing
// pending, no countdown, no flags) and writes go nowhere; the star-message
// flag is a host static.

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

WEAK u8 game_entry_reason() { return 0; }
WEAK s8 game_level_left() { return -1; }
WEAK u8 game_versus_countdown_digit() { return 0; }
namespace {
bool g_star_message;
}  // namespace
WEAK bool game_star_message_flag() { return g_star_message; }
WEAK void game_star_message_flag_set(bool on) { g_star_message = on; }
WEAK u8 game_shared_event_byte() { return 0; }
// The game's second flag word is a host word.
namespace {
s32 g_second_flag_word;
}  // namespace
WEAK s32* game_second_flag_word_ref() { return &g_second_flag_word; }
WEAK void game_shared_screen_flag_set() {}
WEAK void game_teleport_lock_set(u8) {}
WEAK void game_post_teleport_timer_set(u16) {}
WEAK void game_event_lock_set(bool) {}
WEAK bool game_level_request_active() { return false; }
WEAK bool game_last_change_dinnet_to_pello(const Player*) { return false; }
WEAK bool game_unlock_bit0() { return false; }
WEAK u8* game_player_warp_byte(int) { return nullptr; }
WEAK void game_level_change_word_set(u16) {}
WEAK u8* game_look_byte(int which) {
    static u8 bytes[2];
    return which == 0 || which == 1 ? &bytes[which] : nullptr;
}

// No ending path (the flight ends at once) and no ending script.
WEAK const s16* player_ending_path(u32* records) {
    *records = 0;
    return nullptr;
}
WEAK const void* player_ending_script() { return nullptr; }
