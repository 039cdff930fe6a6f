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
