// Stand-ins for what the Player's console table forwards to until the Player
// class is built: the table and the state objects are host storage in place
// of the image's (the state objects' cells are empty, so the state cells'
// check finds every cell empty), and there is no PLAYER profile record, so
// the registry does not seat the row.

#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"
#include "hosting/states/player_state_cells.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/player/player_files.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

WEAK ActorSeat& image_Player_table() {
    static ActorSeat table;
    return table;
}
WEAK PlayerState* image_player_state_object(u32 index) {
    static PlayerState objects[kPlayerStateObjects];
    return index < kPlayerStateObjects ? &objects[index] : nullptr;
}

// The Player's helpers of the action states and of the game framework that its
// frame and its resource handling call: none of them does anything yet
// (nothing moves, no model is placed or posed).
WEAK s32 Player::CheckMouthContents(Player*) { return 0; }
WEAK void Player::UpdateSwallow(Player*) {}
WEAK void Player::SetFloorKind(Player*, u8) {}
WEAK void Player::PoseDinnetHead(Player*) {}

// The Player's resource tables of the game's image: none in this build, so
// nothing is loaded; no entry-kind bound, no slot asks for the block models,
// Dinnet's body has no palette word, and the character tables are host storage (every factor 0).
WEAK PlayerCharacterTables* player_character_tables() {
    static PlayerCharacterTables tables;
    return &tables;
}
WEAK PlayerFileTables* player_file_tables() { return nullptr; }
WEAK SharedFilePtr* player_anim_file(u32) { return nullptr; }
WEAK SharedFilePtr* player_texseq_file(u32, u32) { return nullptr; }
WEAK u32 player_entry_kind_count() { return 0; }
WEAK u32 player_dinnet_palette_word(SharedFilePtr*) { return 0; }

// What the action helpers call of the game's data and other actors: no launch
// or combo table, no fanfare bytes, no held player.
WEAK PlayerLaunchTables* player_launch_tables() { return nullptr; }
WEAK PlayerComboTables* player_combo_tables() { return nullptr; }
WEAK const s8* player_fanfare_table() { return nullptr; }
WEAK u8 actor_held_player_no(dActor_c*) { return 0xFF; }

// The helpers of other groups that the ground, climbing and tongue code calls:
// the tongue's catch is never taken into the hands.
WEAK s32 player_tongue_pickup(Player*) { return 0; }
WEAK bool Player::IsTongueForm(const Player*) { return false; }

// The climbing node's record: no node.
WEAK void climb_node_point(ClimbNode*, Vec3* out) { *out = {0, 0, 0}; }
WEAK fx32 climb_node_length(const ClimbNode*) { return 0; }
WEAK u32 climb_node_flags(const ClimbNode*) { return 0; }

// The ground, climbing and tongue code's game data and the player record's
// bytes: none in this build (no pose script, voice, punch window, rising body
// or tongue animation; the fine stick and the wall push are off).
WEAK bool player_stick_fine(const Player*) { return false; }
WEAK bool player_wall_push(const Player*) { return false; }
WEAK const u32* player_pose_script(u8, u32* pairs) {
    *pairs = 0;
    return nullptr;
}
WEAK const u32* player_dash_voices() { return nullptr; }
WEAK const u32* player_jump_voice_pair(u32) { return nullptr; }
WEAK const u32* player_dive_voices() { return nullptr; }
WEAK const u8* player_punch_windows() { return nullptr; }
WEAK const StateMemberFn* player_rising_table() { return nullptr; }
WEAK const TongueAnimPair* player_tongue_anim_pairs() { return nullptr; }
WEAK const u8* player_tongue_pull_frames(u32* count) {
    *count = 0;
    return nullptr;
}

// What the surface probe calls of the water, form and event groups and of
// the level's data: no updraft lifts, no form ends, no splash shows, the level
// has no displacement vector and no shared water height word.
WEAK s32 Player::TryUpdraft(Player*) { return 0; }
WEAK void Player::SurfaceSplash(Player*) {}
WEAK const Vec3* level_displacement_vector() { return nullptr; }

// What the move and the wall helpers call of the health group and of the
// game's data: no hurt flash, and no current tables
// (no current moves the player).
WEAK void Player::HurtFlash(Player*) {}
WEAK const PlayerCurrentTables* player_current_tables() { return nullptr; }

// What the landing reads of the game's data: no jump tables (a jump rises by
// its speed's share alone).
WEAK const PlayerJumpTables* player_jump_tables() { return nullptr; }

// What health, damage and the hurt and held states read of the game's data:
// no damage or hurt-animation tables (no hurt voice, the knock-back unscaled,
// the hurt states' animations left as they are).
WEAK const PlayerDamageTables* player_damage_tables() { return nullptr; }
WEAK const PlayerHurtAnimTables* player_hurt_anim_tables() { return nullptr; }

// What the ground actions call of the other groups and of the game's data: no
// lean with the stick, and no punch, slide-kick or
// stuck tables and no slide-jump word (the punches and the stuck landing keep
// the animation that plays, voice nothing and have no combo window).
WEAK void Player::LeanWithStick(Player*) {}
WEAK const PlayerPunchTables* player_punch_tables() { return nullptr; }
WEAK const u32* player_slide_kick_voices() { return nullptr; }
WEAK const PlayerStuckTables* player_stuck_tables() { return nullptr; }
WEAK const s32* player_push_anims() { return nullptr; }

// The forms, the hand model and the display flags the scripted states touch:
// the flight form does not start, the hand and the flag byte stay as they are.
WEAK void Player_StartFlightForm(Player*) {}
WEAK void player_hand_frame_reset(Player*) {}
WEAK void player_display_flag_refresh() {}
// What the interactions, powers, talk and carrying call of other groups and
// read of the game's data: the head never turns (a talk opens its message at
// once, the crawl aside), no hint, no knock-back
// table (the knock-back is 0), no actor keeps a contact latch or takes the
// player's hit, no online combat, no attack reaction, no songs
// or power state, mode byte 0, no squash tables (a squash of kind 0 or 1 ends
// at once) or colour numbers, no talk camera, the talk bit kept nowhere and no
// message box is open.
WEAK PlayerKnockbackTable player_knockback_table() { return {nullptr, 0}; }
WEAK u8* actor_contact_latch(dActor_c*) { return nullptr; }
WEAK bool actor_accepts_hit(dActor_c*, Player*) { return false; }
WEAK void Player_ReactToPlayerAttack(Player*, Player*, u32) {}
WEAK void player_music_start(Player*, u32) {}
WEAK void player_music_stop(Player*, u32) {}
WEAK void game_power_state(Player*, u32) {}
WEAK u8 game_mode_byte() { return 0; }
WEAK const PlayerSquashTables* player_squash_tables() { return nullptr; }
WEAK const u8* player_colour_numbers() { return nullptr; }
WEAK void camera_talk_view(Player*, const Vec3*) {}
WEAK void camera_partner_view(Player*, dActor_c*) {}
WEAK bool message_box_open() { return false; }
// The level never keeps the collecting player's facing.
WEAK bool level_skips_record_angle() { return false; }
// The carrying and swimming tables of the game's data: none in this build (no
// lift animation is known, the carry walks at speed 0, the crate does not
// bounce, the surface jump does not rise, no wall push, no ceiling-hang
// animation); no spin-test word, and the level has no egg rule.
WEAK const PlayerCarryTables* player_carry_tables() { return nullptr; }
WEAK const PlayerWaterTables* player_water_tables() { return nullptr; }
WEAK bool level_egg_rule() { return false; }
// No actor flies with a phase word yet.
WEAK fx32 actor_flight_phase(const dActor_c*) { return 0; }
