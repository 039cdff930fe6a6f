// The host's small routines around the course: the player's health and
// lives in the game's globals, a death or a collected star handed to the
// game's own exit routines with a log line, the music seated again after a
// snapshot is restored, the looping-sound count, and the versus tag mode's
// READY countdown. The course probe of the frame loop (VORNAX_COURSE_PROBE)
// stages its events through them; the countdown and the player-globals seat
// run in normal play, and the level change records the level being left.
//
// Start: nothing. Stop: none. State: the exit snapshot, the seat's once flag
// and the last countdown digit shown are host statics; everything else is
// the game's. Game thread only.
#pragma once

#include "hosting/types.h"

// ---- Exits ----

void course_snapshot_exit();
// Whether the next level, entrance or reason differs from the snapshot.
bool course_exit_changed();
s8 course_next_level();

// ---- Health, lives and coins (player: a Player) ----

s32 course_can_hurt(void* player);
s32 course_coins();
s32 course_local_hp();
s32 course_hud_hp();
// Adds -amount (8.8) to the player's health; the local player's whole units.
s32 course_drain_health(void* player, s32 amount);
// A plain hit of `kind` whole units from 8.0 to the player's +x side, logged.
s32 course_hurt(void* player, int kind);
// 1 in ST_DEAD_HIT, 2 in ST_DEAD_PIT, else 0.
int course_dead_state(void* player);
// The game's exit after a lost life, logged.
void course_kill_player();
// Full health for the local player and the health meter released, logged.
void course_respawn_health();
// Once per process: the game's player stats reset, logged.
void course_seat_player_globals();
void course_give_coins(void* giver, void* player, int count, int kind);

// ---- Stars ----

// 1 when collected, 0 when a star was collected in this level visit already.
int course_collect_star(int star);

// ---- Sound ----

// After an in-memory snapshot restore: the level's base song and the
// snapshot's own layer-1 song seated again.
void course_restore_music();
int course_live_loop_sounds();
// Plays or moves looping sound `sound` (kind 3) at the local player.
u32 course_loop_sound(u32 handle, u32 sound);
// Logs the sounding voices, the running sequence players, the bank, the group
// and the song, and the local player's place for the listener; the number of
// sounding voices.
int snd_probe_report(const char* label);

// The level being left, recorded by the level change just before the next
// level's number takes effect; the next level's sound row reads it to let the
// song carry on between connected rooms.
void course_set_from_level(int level);

// ---- The versus tag mode's countdown ----

// Every frame: in versus mode with the tag mode on, from frame 90.
void tag_countdown(int frame);
// Every frame: in versus mode with the tag mode on and the HUD standing, the
// countdown's sprites (the HUD's versus banner), unless the message window is
// active or the pause open. The Stage's versus step leaves them to this hook
// then (VsTag_DrawsCountdown), so that they are drawn once.
void tag_countdown_hud();
