// The record the mod hooks see of a player (ModPlayerRecord) and the hooks'
// entry points around the Player's frame, its state functions and its walking
// speed. Outside online play only: with the online link up no hook runs.
//
// Start: nothing. Stop: none. State: the probe switch, read once, and the
// walk probe's call count. Game thread only.
#pragma once

#include "hosting/types.h"

struct Player;

// In this order, as the mods read it (Lua keys in brackets). Speeds, gravity,
// stick, floor normal, sink depth and launch speed are the 20.12 fields / 4096;
// yaws are the 16-bit angles sign-extended.
struct ModPlayerRecord {
    s32 x_fixed, y_fixed, z_fixed;  // 0 in the movement hooks
    s32 character;                  // mCharacter
    u32 action;                     // the state function just run, 0 outside the state hook
    s32 jump_stage;
    s32 facing_yaw;
    s32 desired_yaw;
    s32 previous_yaw;               // the motion yaw
    float horizontal_speed;
    float vertical_speed;
    float gravity;
    float terminal_velocity;
    float stick;
    float floor_normal;
    float sink_depth;
    float launch_speed;
    u8 airborne;
    u8 mega;
    u8 wings;
    u8 no_control;
    u8 multiplayer;  // game mode not 0
    u8 cutscene;     // a cutscene script runs
    u8 jump_flag;    // mStateFlags bit 0x200
};

// The mod events.
inline constexpr int kHookBeforePlayerUpdate = 0, kHookPlayerUpdate = 1, kHookWalk = 2, kHookState = 3, kHookHud = 4;

// The record of a player: position words 0, action 0, stick 0, launch speed
// the horizontal speed.
void player_hook_state_fill(ModPlayerRecord* out, const Player* player);
// The same with the position filled in (the HUD event's record).
void player_hook_state_for_hud(const Player* player, ModPlayerRecord* out);
// Writes what a hook handed back into the player: horizontal and vertical
// speed, gravity and lowest fall speed (x 4096, toward zero), motion yaw.
void player_hook_state_apply(Player* player, const ModPlayerRecord& record);
// Runs the hooks of event 0 or 1 on the player (nothing while the online link
// is up), applying the record when a hook asks for it.
void player_hook_run(Player* player, int kind);
// Event 2 with the stick magnitude and the target yaw: 1 when a hook changed
// the values, else 0.
int player_walk_speed_hook(Player* player, fx32 stick, s32 yaw);
// Whether the online link is up (no mod hook runs then).
bool player_hooks_held_off();
