// The words of the game's image that the small game routines read: the latch
// byte (in the console image, src/framework/small_game_routines.cpp), the
// current-character, session and level bytes, the unlock count of the actors,
// and what the Player's main step uses of the player and the camera (their
// stand-ins are in seams/game_data_words.cpp, seams/common_actors.cpp,
// seams/player.cpp and seams/camera.cpp). The index, level and word tables and
// the screen records' restart angles are read under their keys of the game's
// data.
#pragma once

#include "hosting/types.h"

// The save record's unlock bit n (src/save).
namespace SaveData {
u32 IsUnlockBitSet(int n);
}  // namespace SaveData

u8& game_vcall_latch_byte();
u8 game_current_character_byte();
int unlock_bits_count();

// The Player's per-state bytes the main step reads.
struct PlayerStepBytes {
    u8 mode;
    u8 step;
    u8 flag;
};
PlayerStepBytes player_step_bytes(void* player);
// The Player step table: seven {function word, adjustment word} entries, or null.
const u32* player_step_table();
// The current game camera, or null.
void* current_camera();
// Sets the camera's player-request word.
void camera_player_request_set(void* camera, void* player);
// Runs the Player state function at a cartridge address on the player.
s32 player_action_dispatch(void* player, u32 address);
// Advances the current character's body animation by one frame.
void player_advance_anim(void* player);
