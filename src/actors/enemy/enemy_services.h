// What the enemy and cap-enemy bases use of services not built yet: the
// Player's heal, powers and poses, the reward actors' player link, the
// giant-character hit test of collision actors, the power star's tracking
// fields, the actor's extra flag byte and the build's death-state tables.
// Their owners provide the bodies; until then the stand-ins in
// seams/enemy_base.cpp do. (The cartridge's tables the bases read come by
// their keys, hosting/romdata/data_keys.tsv.)
#pragma once

#include "hal/sdat/sound_game_services.h"  // Sound::PlayBank3
#include "hosting/types.h"

struct dActor_c;
struct dBgActor_c;
struct dBgCh_Actr;
struct Player;
struct Matrix4x3;

// The reward actor's link to the player it was given to.
void reward_actor_link_player(dActor_c* reward, Player* player);

// The giant-character hit test of a collision actor (four arguments passed
// through) and whether its collision is live (the test's early-out).
s32 dBgActor_c_GiantHitTest(dBgActor_c* actor, void* a, void* b, void* c, void* d);
bool dBgActor_c_CollisionLive(const dBgActor_c* actor);

// The power star's fields that filing it in the tracked-object table reads
// and writes; false for an actor that is not a power star.
struct StarTrackFields {
    u8* trackSlot;  // 0xFF: none
    u8* lookMode;
    u8 starFlags;   // bit 2: collected before
    u8 kind;
    u8 starId;
    u8 row;         // 9: waiting at its marker
};
bool power_star_track_fields(dActor_c* star, StarTrackFields* out);

// The build's shared death-state tables: the image's enter and tick tables
// (eight cells each, death state s at s - 1), the static source pair each cell
// is copied from at start-up, and the cartridge's routine word of each state's
// enter and tick; null (or any part missing) when the build has none.
struct StateMemberFn;
struct EnemyDeathStateSources {
    StateMemberFn* enter_table;
    StateMemberFn* tick_table;
    StateMemberFn* const* enter_static;
    StateMemberFn* const* tick_static;
    const u32* enter_rom;
    const u32* tick_rom;
};
const EnemyDeathStateSources* enemy_death_state_sources();


// ---- What the cap in the world (daObjPelloCap_c) uses ----

// The two timed powers a cap can give: A the extra body form (the player
// walks under water), B the texture form (things pass through the player).
void Player_GivePowerA(Player* player, u16 frames);
void Player_GivePowerB(Player* player, u16 frames);

// ---- What the shared enemy routines use ----

// Whether the player is in one of its attacking states.
bool Player_IsAttacking(const Player* player);
// The player's action parameter byte: (n & 15) << 2, + 64 with the second
// flag, | 0x80 with the first; the byte (src/actors/enemy/enemy_event_helpers.cpp).
u8 Player_SetActionParam(Player* player, u32 n, u32 first, u32 second);
// Where the Player keeps that byte (null when its record has none).
u8* player_action_param_byte(Player* player);

// The player's hand: its body model matrix composed with its hand node's
// (false when it has no model).
bool Player_HandMatrix(const Player* player, Matrix4x3* out);
