// The menu music: the choice's playback start (a built-in track of the sound
// archive or a custom song), the random picks of the shuffle choices, the
// holder of a custom song's decoder, and the hook that mixes the custom song
// into the sound output while the menu runs.
//
// Start: the front end makes the music player (menu_services.h) and installs
// custom_song_mix as the mixer's sample hook. Stop: the front end closes and
// destroys the decoder. State: the player record is the front end's; the
// decoder holder below. The mix hook runs where the mixer renders (the menu's
// own pushes on the main thread) and reads only the player's playing flag,
// decoder and volume.
#pragma once

#include "hosting/types.h"

struct SongDecoder;

// n of 1 or less: 0. Otherwise an index below n from the xorshift state,
// never `excluded` when that is one of them.
int menu_random_pick(u32* state, int n, int excluded);
// Opens a song by its UTF-8 path in the holder (closing what it held); false
// when it does not open.
bool song_decoder_open(SongDecoder* decoder, const char* path);
// Reads up to `frames` stereo 16-bit frames at the mixer's rate; the rest is
// silent. A short read means the song has ended or failed: the holder closes.
int song_decoder_read(SongDecoder* decoder, s16* samples, int frames);
