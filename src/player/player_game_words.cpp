// The game's words beside the Player, in the console image so that a savestate
// carries them: the players' health table, the words the frame and resource
// loading read and write (the notice byte, the ledge-hang request, the carried
// Dinnet byte, the queued swap and the per-player character table), the shared
// water height, the talk bit, the spin-test and slide-jump words, the slots'
// block-model flags, the entrance logic's byte, and the words of the entrances,
// events and looks (entry reason, level left, countdown digit, star-message
// flag, shared event byte and flag word, second flag word, screen flag,
// teleport lock and timer, level request, the last change, unlock bits,
// level-change word, look bytes).
//
// Start: the image's zero bytes, but the level left and the queued swap start
// at -1 (none). Stop: none. State: the band below. Game thread only.
#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"
#include "src/game_services.h"
#include "src/level/player_count.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/scenes/scenes_services.h"

namespace {

inline constexpr int kPlayers = 4;
// The current save record's character byte.
inline constexpr u32 kCurrentRecordCharacter = 66;
// The event lock's bit of the shared event flag word (the actor flag it mirrors).
inline constexpr u32 kEventLockBit = 0x800000;

struct PlayerGameWords {
    s16 health[kPlayers];
    u32 ledgeHangRequest;
    s32 sharedWaterHeight;
    u32 spinTestWord;
    s32 slideJumpWord;
    s32 secondFlagWord;
    u32 sharedEventFlags;
    u16 postTeleportTimer;
    u16 levelChangeWord;
    u8 characterEntry[kPlayers];
    u8 blockModelsFlag[kPlayers];
    u8 lastChangeDinnetToPello[kPlayers];
    u8 noticeByte;
    u8 carriedDinnet;
    s8 queuedSwap;
    u8 entryLogicByte;
    u8 talkBit;
    s8 levelLeft;
    u8 versusCountdownDigit;
    u8 starMessageFlag;
    u8 sharedEventByte;
    u8 sharedScreenFlag;
    u8 teleportLock;
    u8 levelRequest;
    u8 unlockBits;
    u8 lookBytes[2];
};

bool is_player(int player_no) { return player_no >= 0 && player_no < kPlayers; }

}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerGameWords, vx_player_game_words, 64);

VX_IMAGE_BAND_START(player_game_words_start) {
    vx_player_game_words.levelLeft = -1;
    vx_player_game_words.queuedSwap = -1;
}

// ---- The frame and resource loading ----

s16* game_player_health(int player_no) {
    return is_player(player_no) ? &vx_player_game_words.health[player_no] : nullptr;
}
u8* game_notice_byte() { return &vx_player_game_words.noticeByte; }
u32* game_ledge_hang_request() { return &vx_player_game_words.ledgeHangRequest; }
u8* game_carried_dinnet_byte() { return &vx_player_game_words.carriedDinnet; }
s8* game_queued_swap() { return &vx_player_game_words.queuedSwap; }
u8* game_player_character_entry(int player_no) {
    return is_player(player_no) ? &vx_player_game_words.characterEntry[player_no] : nullptr;
}
// The entrance loader's seat character: the seat's entry of the character
// table (the star select writes the local player's); 0 for no seat.
u8 player_seat_character(int seat) {
    const u8* entry = game_player_character_entry(seat);
    return entry ? *entry : 0;
}
// A player's character (the character table's entry); the local player's also
// goes back into its byte of the current save record. A player outside 0-3 has
// no entry and changes nothing.
void SetPlayerCharacter(int player, int character) {
    u8* entry = game_player_character_entry(player);
    if (!entry) return;
    *entry = static_cast<u8>(character);
    if (player == GetLocalPlayerIndex())
        reinterpret_cast<u8*>(data_0209caa0())[kCurrentRecordCharacter] = static_cast<u8>(character);
}
bool player_slot_block_models_flag(int player_no) {
    return is_player(player_no) && vx_player_game_words.blockModelsFlag[player_no] != 0;
}
u8 player_entry_logic_byte() { return vx_player_game_words.entryLogicByte; }
s32* game_shared_water_height() { return &vx_player_game_words.sharedWaterHeight; }
void game_talk_bit_set(bool on) { vx_player_game_words.talkBit = on ? 1 : 0; }
bool game_talk_bit() { return vx_player_game_words.talkBit != 0; }
const u32* game_spin_test_word() { return &vx_player_game_words.spinTestWord; }
const s32* game_slide_jump_word() { return &vx_player_game_words.slideJumpWord; }

// ---- Entrances, events and looks ----

// The entry reason is the level's own: the reason the level change booted it with.
u8 game_entry_reason() { return game_level_words().current_reason; }
s8 game_level_left() { return vx_player_game_words.levelLeft; }
u8 game_versus_countdown_digit() { return vx_player_game_words.versusCountdownDigit; }
void game_entry_reason_set(u8 reason) { game_level_words().current_reason = reason; }
void game_level_left_set(s8 level) { vx_player_game_words.levelLeft = level; }
void game_versus_countdown_digit_set(u8 digit) { vx_player_game_words.versusCountdownDigit = digit; }
bool game_star_message_flag() { return vx_player_game_words.starMessageFlag != 0; }
void game_star_message_flag_set(bool on) { vx_player_game_words.starMessageFlag = on ? 1 : 0; }
u8 game_shared_event_byte() { return vx_player_game_words.sharedEventByte; }
s32* game_second_flag_word_ref() { return &vx_player_game_words.secondFlagWord; }
void game_shared_screen_flag_set() { vx_player_game_words.sharedScreenFlag = 1; }
void game_teleport_lock_set(u8 value) { vx_player_game_words.teleportLock = value; }
void game_post_teleport_timer_set(u16 frames) { vx_player_game_words.postTeleportTimer = frames; }
void game_event_lock_set(bool on) {
    u32& flags = vx_player_game_words.sharedEventFlags;
    flags = on ? flags | kEventLockBit : flags & ~kEventLockBit;
}
bool game_level_request_active() { return vx_player_game_words.levelRequest != 0; }
bool game_last_change_dinnet_to_pello(const Player* player) {
    return player && is_player(player->mPlayerNo) && vx_player_game_words.lastChangeDinnetToPello[player->mPlayerNo];
}
bool game_unlock_bit0() { return vx_player_game_words.unlockBits & 1; }
void game_level_change_word_set(u16 value) { vx_player_game_words.levelChangeWord = value; }
u8* game_look_byte(int which) { return which == 0 || which == 1 ? &vx_player_game_words.lookBytes[which] : nullptr; }

// The warp byte is byte 0 of the player's flag record (its bits 4-6 name the
// warp's destination); null for a player without a record.
u8* game_player_warp_byte(int player_no) {
    if (player_no < 0 || player_no >= kPlayerRecords) return nullptr;
    return game_player_record(player_no);
}
