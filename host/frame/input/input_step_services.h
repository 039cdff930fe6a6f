// What the hotkeys and the host input call of services built elsewhere: the
// game's player and camera, savestates on keys, the self-test's input, the
// scripted presses, the menus' in-game input, the game's modal states and the
// online fan-out. Until their owners exist the stand-ins in seams/ answer.
#pragma once

#include "hosting/types.h"
#include "render/input/pad.h"
#include "src/player/player_host_views.h"

// ---- Player and camera ----

// Swaps a player's character (low two bits of the index).
void player_swap_character(void* player, int index);
// The analog camera's smoothed target snaps to the player on its next step.
void hostcam_target_snap();
// (Whether the player can enter the look mode: player_can_look,
// src/player/player_host_views.h.)
// The right stick's deflection as a camera turn: 0 in the dead zone, scale at
// full deflection.
s32 hostcam_stick_turn(s32 value, s32 scale);
// The game camera's distance for the follow camera.
s32 hostcam_follow_distance(void* camera);

// ---- Self-test and probes ----

// VORNAX_SELFTEST_ORBIT.
bool selftest_orbit();
// VORNAX_PROBE_INPUT: presses the frame's scripted presses into the local
// player's pad state, and their bits (diag/probes/probe_input.h).
void probe_input_apply(s32 frame);
u16 probe_input_bits(s32 frame);

// ---- Menus and the game's modal states ----

// The debug menu's and the front end's in-game input for the pass.
void debug_menu_input(bool pad_present, const PadState& pad);
void rozu_menu_ingame_input(bool pad_present, const PadState& pad);
// Right after the debug menu's input: while the pad button that closed the
// debug menu is held, its bit is taken out of the frame's pad state.
void debug_menu_release_filter(bool pad_present, PadState* pad);
// A host menu owns the Esc key.
bool host_menu_owns_escape();
// A message, a cutscene script or another of the game's modal states is on.
bool game_modal_state_active();

// ---- Online play ----

// The session conductor's frame: the key word into the console key register
// (or the injected keys), and the re-seat of a dropped live session.
void comms_conductor_frame(u16 key_word);
