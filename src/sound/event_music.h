// The music switches that bosses and events use: an event track over the
// level's music and a boss track over both, each given back in the order the
// game expects; the event music's fade-in; and the three distance presets of
// positional sound that boss fights select.
//
// Start: none. Stop: none. State: the event and boss tracks are the music
// state's two override slots (MusicState::musicOverrideA and B, in the sound
// entries' image band). Game thread only.
#pragma once

#include "hosting/types.h"

namespace Sound {
// The event track: started at once only while the level's own music plays.
void PlayEventMusic(s32 track);
// Clears the event track and starts the current music again (or stops the
// music when there is none); nothing when neither is set.
void StopEventMusic();
// The boss track, started at once.
void PlayBgm(s32 track);
// Clears the boss track; the level's music gives way to a set event track,
// else the current music starts again (or the music stops when the current or
// the level music is none). Nothing when neither the current music nor a boss
// track is set.
void RestartCourseBgm();
// The event music's fade-in over its first 75 calls (counting in `counter`,
// result 0), then its fade to full volume: 1 once it has arrived.
u32 FadeInEventMusic(u32 ignored, u16* counter);
// Rows 0, 2 and 3 of the near and far distances of positional sound.
void SelectPresetPair0();
void SelectPresetPair2();
void SelectPresetPair3();
}  // namespace Sound
