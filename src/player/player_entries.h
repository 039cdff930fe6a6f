// The free entries beside the Player class: the state objects by number, the
// health word, the cutscene start, the mirrored drawing, the held object's
// step, the sound object and motion helpers, the level's points and the C
// entries for the game's C code and other actors. Included at the end of
// src/player/player.h.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Player;
struct PlayerState;
struct Model;
struct dActor_c;

// ---- The player number and the versus palette ----

// The player's number byte (mPlayerNo), which the versus starts repair.
u8* player_number_field(void* player);
// Moves the player's versus palette word by `delta` (twice the change of its
// player number: each number has its own pair of palette rows).
void player_palette_row_move(void* player, int delta);

// ---- The state objects ----

// The state object of a number, null for a number above 77.
PlayerState* player_state_object_by_index(u32 index);
// The number of a state object, 0xFFFF for none of the 78 (also for null).
u16 player_state_index_of(const PlayerState* state);

// Health: one 8.8 word per player number (256 one unit). Adds to it, clamped
// to 0..2176; answers the new word (0 when it went below 0, the sum before the
// cut when it was cut to 2176).
inline constexpr s32 kPlayerFullHealth = 2176;
s32 Player_AddHealth(int player_no, s32 amount);
// The running event sequence is to end in its waiting mode (mStayInEvent).
void Player_SetNoDamageFlag(Player* player);

// Starts cutscene script `index` of the game's table (a negative index: the
// camera setting of the current star, GetStarCameraSetting of the current
// act); nothing while one runs.
void StartCutsceneByIndex(int index);
// Draws a second, mirrored copy of a model in the two mirror rooms (level 47
// unless the global animation record lacks its mirror bit, level 5 in sub-room
// 3); elsewhere nothing.
void Player_RenderMirrored(Model* model, const fx32* scale, u8 alpha);
// The game's words the mirrored drawing reads, in the console image: the
// global animation record (its first word the record's flags; null: none) and
// the level's sub-room byte.
struct MirrorWords {
    P32<const u32> animRecord;
    u8 subRoom;
};
MirrorWords& mirror_words();

// The contact with another player of the frame (an attack, a stomp): 1 when
// a contact was resolved, 0 when none counts.
s32 Player_UpdateHeldObject(Player* player);
// The per-player flag records (36 bytes each) and the small globals beside
// them (src/player/player_flag_records.cpp); a player or byte outside the
// table reads 0.
u8 GetPlayerFlagByte(int player, int n);
u8 IsPlayerWarping(int player);
u8 func_02020168();
u8 func_020201f0(int player);
u8 func_02020364(int player);
u8 GetPlayerFlagBits4(int player);
void CopyLocalPlayerFlags(int player);
int SetGlobalFlagByte(int index, u8 value);
void SetRecordFlagByIndex(int n);
void ClearRecordFlagByIndex(int n);
void ClearPair(u32* pair);
u32 ConsumeHostLatch();
u8 GetSettingBit0();
// The capless test of the current level and mode: the cap variant the drawing
// uses.
u8 Player_LevelModeGate(Player* player);

// A rounded Fix12 product (64-bit intermediate, + 2048, >> 12).
inline fx32 player_fx_mul(fx32 a, s32 b) { return fx32((s64(a) * b + 2048) >> 12); }
// The animation table's area: 4096 bytes, 256 rows of four entries.
inline constexpr u32 kPlayerAnimTableEntries = 1024;

// The sound object and the motion of an actor.
namespace Actor {
// Links a SOUND_OBJECT (actor 359) to the player unless one still is; it plays
// the fanfare ChooseFanfare picks, with `value` as its second word.
void StartFanfareObject(Player* actor, u32 value);
u32 ChooseFanfare(dActor_c* actor);
dActor_c* ZeroMotion(dActor_c* actor);
}  // namespace Actor
// Record k (8 bytes) of the level's point table, null past its end.
const void* GetLevelPoint(u32 k);

// Whether a floor whose normal has this y is steep for its slope class.
bool CheckThresholdByKind(s32 kind, fx32 normal_y);

// C entries for the game's C code and other actors.
// Spawns a SOUND_OBJECT (actor 359) with a parameter at the actor's position in
// its area (null when refused).
dActor_c* spawn_sound_object(dActor_c* actor, u32 param);
