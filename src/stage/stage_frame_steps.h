// The pieces of the Stage's frame that the frame's own steps, the host's
// thunks, the frame loop and the tests reach: the controller update, the
// versus countdown, the hit-cylinder pass's hosts, the cap-icon step, the
// number drawing and the frame's closing step.
#pragma once

#include "hosting/types.h"

struct Stage;
struct StageWords;

// ---- The controller update ----

// Each player's raw keys and touch into the player's controller record (the
// players' 24-byte game records): the logical button words through the key
// map of its control mode, and the stick from the d-pad or a drag on the touch
// screen around a floating anchor.
void UpdatePlayerControls();
// The controller records' fields that the stage frame copies for the Player
// states, into the four per-player copies.
void stage_input_copies_update();

// ---- The versus match ----

// The start countdown's frame (step 8c of the frame); the interface sound it
// played (43 a count, 42 the start, with music 77), or 0.
int stage_vs_countdown_step(StageWords& s);
// Players that stand at their start position, and how many the match needs.
int stage_players_at_start();
int stage_players_needed();
// The seam report of the message window's versus arm (once a process).
void stage_vs_arm_seam();

// ---- The cap icons ----

void CapIcons_Step();

// ---- Drawing ----

// Up to three decimal digits of `value` from the number font, 9 pixels apart,
// leading zeros skipped but for the last digit.
void DrawNumber(u32 value, s32 x, s32 y, bool engine_b, u32 palette);

// ---- The frame's closing step ----

void FrameEndStep();
void G3_ResetFrameState();

// ---- The host's frame thunks (slots 6 and 9 of the Stage's table) ----

s32 stage_frame_behavior(Stage* stage);
s32 stage_frame_render(Stage* stage);
u32 stage_frame_behavior_count();
u32 stage_frame_render_count();
