// The scene harness's probes of the title and of the game's frame foot: the
// title trace and gate report (VORNAX_TITLE_TRACE), the title allocation probe
// (VORNAX_SCENE_TITLE_ALLOC), the sprite-tail hold (VORNAX_SCENE_OAM_TAIL_ZERO),
// the frame-foot census and the save probe (VORNAX_SAVE_PROBE). Each reads its
// switch once and prints to standard error; only the sprite-tail hold (which
// clears sprite entries) and the save probe (which writes save slot 0) change
// anything.
//
// Start: the scene frames call them (the scene run's report the allocation
// probe, the scene gates the gate report). Stop: nothing. No register is
// hooked. State: the last printed values and once-flags, host statics of each
// probe's file.
#pragma once

// Once per scene frame: the first scene request, and a line whenever the
// title's state words changed or its behaviour stopped or resumed being entered.
void title_trace(int frame);
// The frame the title trace last saw, for the gate report.
int title_trace_frame();
bool title_trace_on();
// The title's objects and whether any lies inside a sprite shadow buffer.
void title_alloc_probe();
// Holds sprite entries n..127 of both engines' title shadows at zero.
void sprite_tail_hold();
// Once, at VORNAX_SAVE_PROBE_FRAME (60) or later: writes or reads save slot 0.
void save_probe(int frame);
