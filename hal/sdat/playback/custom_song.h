// The custom song decoder: opens a player's own audio file (WAV, FLAC, Ogg or
// MP3, through libsndfile) and pulls PCM from it in the mixer's format, stereo
// signed 16-bit at 32768 Hz, for the front end to add to the mixer's output.
//
// Start: custom_song_open; stop: custom_song_close (or the next open). State:
// the decoder record, owned by the caller. A file the decoder opens but whose
// sample rate lies outside 1000..384000 Hz is refused with one "[custom-song]"
// line; every other failure prints nothing: the caller reports it and falls
// back to the cartridge's music.
#pragma once

#include "hosting/types.h"

struct CustomSongDecoder;

struct CustomSongPlayer {
    CustomSongDecoder* decoder;  // made by custom_song_create; null: nothing opens
};

CustomSongDecoder* custom_song_create();
void custom_song_destroy(CustomSongDecoder* decoder);

// 1 when the file could be opened for decoding, else 0.
int custom_song_open(CustomSongPlayer* player, const char* path);
// Frames delivered (0..frames); the rest of the buffer is silent.
int custom_song_read(CustomSongPlayer* player, s16* buffer, int frames);
void custom_song_close(CustomSongPlayer* player);
