// hal/sdat: the sound engine's entry points for callers outside the game's
// sound library (the front end's menu music and menu sounds): stopping a
// player, its volume, starting a sequence with a bank of the archive, and the
// engine's step outside the frame loop. They drive the host sequencer and the
// wave output directly, without the game's command queue.
//
// Start: none of its own; the wave output opens on the first step. Stop: none.
// No registers are hooked. State: the sequencer's players and the wave
// output's (hal/sdat/playback); main thread only.
#pragma once

#include "hosting/types.h"

// Player 0..15: stops it and silences its notes; other values are ignored.
void snd_player_stop(int player);
// Player 0..15: its volume, clamped to 0..127.
void snd_player_set_volume(int player, int volume);
// Starts the sequence (its first command at `sequence`, `length` bytes of
// data) on the player with the archive's bank number `bank`, its wave
// archives linked; false for a player outside 0..15, no data, or a bank the
// archive does not hold as an SBNK file.
bool snd_sequence_start(int player, const u8* sequence, u32 length, int bank);
// The engine's per-frame update: the wave output mixes what the device has
// played, which advances the sequencer.
void snd_engine_step();
