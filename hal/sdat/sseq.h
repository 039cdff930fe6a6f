// What the command consumer, the frame drain and the start-up call of the
// sequencer, the mixer channels and the wave output: their bodies are the
// sequencer's and the output's own units (stand-ins in seams/sound.cpp until
// they are built). Player numbers are 0..15; the setters ignore a player number
// above 15 and an inactive player.
#pragma once

#include "hosting/types.h"

// Starts the sequence at `offset` in the sequence data on the player, with the
// bank (an SBNK of the archive buffer); 1, or 0 for a player above 15 or no data.
int sseq_start_player(int player, const u8* sequence, u32 offset, const u8* bank);
void sseq_stop_player(int player);
void sseq_pause_player(int player, int flag);
void sseq_set_player_priority(int player, int priority);
// Tenths of a decibel, clamped to -723..0.
void sseq_set_player_volume_offset(int player, int tenths_db);
// 0..127, 64 in the centre.
void sseq_set_player_pan(int player, int pan);
void sseq_set_track_volume_offset(int player, u32 track_mask, int tenths_db);
void sseq_set_track_pitch_offset(int player, u32 track_mask, int pitch);
void sseq_set_track_mod_speed(int player, u32 track_mask, int speed);
void sseq_set_track_mod_depth(int player, u32 track_mask, int depth);
// Bit n while player n is active.
u32 sseq_active_players();
// 1 while the player is active and has an active track.
int snd_voice_is_active(int player);

// The trace resets of the mixer channels and the sequencer (start-up, restores).
void snd_chan_trace_reset();
void snd_pitch_dump_reset();

// One push of the wave output: refills what the device has played.
void audio_push();
// Opens the WAV dump of everything rendered.
void wav_dump_open(const char* path);
