// What the Player uses of services above it or not built yet: the game's data
// that holds the Player's state objects, the camera's follow request, the mod
// hooks. Their owners provide the bodies; until then the stand-ins in seams/
// do (seams/player_methods.cpp, seams/camera.cpp, seams/mods.cpp).
#pragma once

#include "hosting/types.h"

struct PlayerState;
struct PlayerHookState;

// The game's image's state object of a number 0..77 (the state-object index
// table's entry); the image's own data is hosted in its place until then.
PlayerState* image_player_state_object(u32 index);

// The game's current camera (null when there is none) and its request to enter
// the player-following state (refused while its lock flag is set, nothing when
// it is already there).
void* game_current_camera();
void camera_follow_player(void* camera);

// This console's player number.
int GetLocalPlayerIndex();

// Runs every enabled mod's hooks of an event (0 "before_player_update", 1
// "player_update", 2 "walk", 3 "state") with the record; true when a hook asked
// for the record to be applied (the values read back are clamped by the mods).
bool mods_call_hooks(int kind, PlayerHookState* record);

// The game's mode byte (1 versus, 2 minigame, anything else the adventure).
int game_mode();
// The cutscene script that is running, or null.
void* cutscene_script_running();
// The entrance logic's global byte that the entry trace prints.
u8 player_entry_logic_byte();

// ---- What the frame reads and writes beside the Player ----

struct dActor_c;
struct Model;
struct Matrix4x3;

// The game's notice byte (set by the teleport, the cap icons and the sign posts
// when they play interface sound 36, so that it plays once).
u8* game_notice_byte();
// The ledge-hang request word of the game's data.
u32* game_ledge_hang_request();
// The carried Dinnet byte: the kind of the actor in Dinnet's mouth, carried into
// the next level's InitResources.
u8* game_carried_dinnet_byte();
// Whether a multiplayer session record is present.
bool game_session_record_present();
// The current-player index by which the game's per-player tables are read.
void game_current_player_index_set(int index);
// The stick yaw of the current player's input record; the view yaw of a player.
s16 player_input_stick_yaw();
s16 player_view_yaw(int player);
// Whether a session seat is taken (a versus player whose seat is not does
// nothing).
bool player_seat_active(int seat);
// The current level.
s8 game_current_level();
// Points an actor's carried-matrix pointer at a matrix (null: none).
void actor_carried_matrix_set(dActor_c* actor, const Matrix4x3* matrix);
// A model's stretch parameter (Dinnet's head part while his tongue is out).
void model_stretch_set(Model* model, s32 stretch);

// The menu backdrop's player hook (null when none is installed), called with 1
// before and 0 after the Player's frame; whether this is the backdrop child
// with the native staff roll.
using BackdropPreviewHook = void (*)(void* player, int before);
BackdropPreviewHook backdrop_preview_hook_get();
bool backdrop_native_staff_roll();

// The health word of a player number 0..3 in the game's per-player table (8.8
// fixed point); null for any other number.
s16* game_player_health(int player_no);
