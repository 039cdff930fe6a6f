// The session conductor: makes the host behave like a console whose wireless
// menu has seated a session request. It runs the transport's poll in every
// turn of the game's thread sleep, seats the session request, holds the world
// at start-up until the session has the players it wants, re-seats the request
// when the game drops a still-linked session to solo, writes the frame's keys
// into the console key register (optionally injected for tests), and answers
// the fan-out switch, the versus player count, the versus probe and the
// owner-sync seat.
//
// Start: comms_pump_install (once, at configuration). State: the game's
// session block in the console image (`vornax_band_conductor`); the chained
// hook, the switches read once and the counters are the host's. Main thread.
#pragma once

#include "hosting/types.h"

inline constexpr int kSessionBlockBytes = 432;
inline constexpr int kConductorTimeoutExit = 2;
inline constexpr u32 kStartupWaitLimitMs = 300000;

void comms_pump_install();
int comms_sleep_pump(u32 turn);
// Role 1 parent, anything else child.
void comms_seat_request(u32 role);
// True when the world may boot as a session, false for a single-player world;
// with a time limit that runs out the process ends with code 2.
bool comms_startup_wait(int turns);
// Once a frame, before the game tick.
void comms_conductor_frame(u16 key_word);
void comms_inject_setup();
bool comms_inject_touch(int* touch, int* x, int* y);
// The injected key word (VORNAX_COMMS_INJECT), 0 without an injection.
u16 comms_inject_keys();
bool comms_fanout_enabled();
// At each level change, with VORNAX_COMMS_REPORT and a transport: the comms
// status lines and state sync's statistics, tagged with the label.
void comms_level_checkpoint(const char* label);
int vs_players_wanted();
// With VORNAX_VS_PROBE set: the frame's versus lines, one for each of the
// sixteen player slots (hal/online/vs_probe.cpp).
void vs_probe_frame(int frame);
// The conductor's once-a-frame step after the game tick, with the frame number:
// the versus probe.
void comms_frame_step(int frame);
bool owner_sync_seat_save();
void owner_sync_seat_restore();
// The front end's waiting screen, called while a start-up time limit runs: 0
// each waiting turn, 1 when the session is up, 2 on time-out.
void comms_wait_hook_install(void (*hook)(int state));
// The window's message pump for the turns of the game's thread sleep while a
// transport is installed (not in the frame foot's wait); it may end the process.
void comms_wait_messages_install(void (*hook)());

// The game's session block (cleared on every seating).
u8* comms_session_block();

struct ConductorCounters {
    u64 reseats;
    bool installed, chained;
};
ConductorCounters conductor_counters();

// Tests only: the conductor as at process start (the switches are read again).
void conductor_reset_for_tests();
