// The menu's sound step and the two starts of a sequence of the sound
// archive: a built-in track on the music player (15) and a menu sound on the
// sound player (14). The archive is opened on first use; without it there is
// no built-in music and no menu sound, silently.
//
// Start and stop: none (the loop's music player state holds what lasts).
// State: none of its own. No registers are hooked.
#pragma once

struct MenuMusicPlayer;
struct MenuState;

// Once a menu frame, with the sound the keys asked for (-1 none), for the
// front end's music player.
void menu_audio_step(MenuState& state, int sound);
// The same step for a given music player (none: only the volume, the menu
// sound and the engine's step).
void menu_audio_step(MenuMusicPlayer* player, MenuState& state, int sound);
// Starts built-in track row 0..32 on the music player.
bool menu_music_play_builtin(int row);
// Starts menu sound entry (0 move, 30 select, 123 back) on the sound player.
bool menu_sfx_play(int entry);
