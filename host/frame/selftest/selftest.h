// host/frame/selftest: the frame loop as a test harness. A self-test run
// (VORNAX_WINDOW_SELFTEST set to a frame count) boots a level as a normal run
// does, drives the player with scripted input, checks scripted savestates and
// ends the process itself: exit code 0 at its frame count, 3 to 6 when a
// savestate check fails. Calls the savestates (hal/savestate), the bitmap writer
// (render/capture), the heaps and the frame cross-check.
//
// The folder also holds the frame loop's probe switches (frame_probes.cpp: the
// per-frame and per-event lines, placements, warps, forced states and swaps)
// and the world render's self-test lines and triangle probes
// (selftest_render_lines.cpp); what they need of the game is declared in
// probe_services.h.
//
// Start: the frame loop calls these only in self-test runs (the probes also in
// ordinary runs where their switch says so); the switches are read on first
// use and cached. Stop: selftest_end and the forced-state tests end the
// process. No registers are hooked (the probes read the display and
// geometry registers and write the geometry ports for one hand-fed triangle).
// State: the scripted-savestate record (the saved message-lock word and
// hardware hash) lives in selftest_savestates.cpp, the probes' once-flags,
// door hold and last printed values in their own files, the run summary's
// counts in the FramePass.
#pragma once

#include "hosting/types.h"

struct FramePass;

// The picture a failing or finished self-test leaves beside the program.
inline constexpr const char* kSelftestPicture = "ambrel_selftest.bmp";

// Whether scripted input drives the player (a self-test run): the keyboard then
// gives the game nothing.
bool selftest_drives_input();

// What the scripted input of a self-test adds at a frame (frames count from 0
// at loop entry; `frames` is the self-test's frame count).
struct SelftestInput {
    bool walk_vertical_set = false;  // the vertical walk axis is scripted
    int walk_vertical = 0;
    bool walk_horizontal_set = false;
    int walk_horizontal = 0;
    u16 key_bits = 0;                // added to the console key word
    bool stick_set = false;          // the right stick's horizontal deflection
    int stick_x = 0;
    int camera_mode = -1;            // a camera mode to take at this frame, or -1
    bool ignore_camera_cycle = false;
};
SelftestInput selftest_scripted_input(long frame, long frames);
// The deceleration probe's run hold (also outside self-tests): the run bit and
// the walk-axis change of VORNAX_DECEL_PROBE at a frame.
SelftestInput decel_probe_input(long frame);
// Test hook: the scripted-input switches are read again on their next use.
void selftest_input_forget_switches();

// The scripted input of a pass as the key-word build applies it (the frame is
// the pass's, the frame count the self-test's): the walk axes, set when it
// returns true, and the key bits. Outside self-tests only the deceleration
// probe's hold.
bool selftest_walk_override(const FramePass& pass, int* vertical, int* horizontal);
u16 selftest_key_bits(const FramePass& pass);

// Whether the door probe (VORNAX_DOOR_DROP) holds the player on its mark: the
// scripted walk axes are then 0. The probe sets it.
bool door_probe_holding();
void door_probe_hold_set(bool holding);

// The 32-bit FNV-1a hash of the first 768 bytes of bone data (the offset basis
// without any).
u32 selftest_bones_hash(const u8* bones);

// The ambient-sound report of the self-test end: one "[amb-min]" line per
// tracked sound with the smallest listener value seen from frame 1 on.
void ambient_min_report();

// The scripted savestate steps of one pass; 0, or the exit code (3 to 6) the
// loop returns after a failed check.
int selftest_savestate_steps(FramePass& pass);

// The self-test end: the run's summary lines, the picture, and exit code 0.
[[noreturn]] void selftest_end(FramePass& pass);
