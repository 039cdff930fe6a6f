// What the sound entry points need of what is not built yet: the level's
// music-layer inputs and the tick alarm. Their owners' headers take the place
// of these declarations as they land; the stand-ins are in
// seams/sound_entry_points.cpp.
#pragma once

#include "hosting/types.h"

struct SndHandle;
struct TickRecord;

namespace Sound {
// Starts a music sequence with its bank and wave archives on the handle; 1
// when it started (src/sound/music_start.cpp).
s32 StartMusic(SndHandle* handle, s32 id);
}  // namespace Sound

// The level flag the music layers read, and the local player's flag (the
// choice of layer 0 or 1): whether it is in water (src/player/player_water.cpp).
bool level_music_flag();
bool player_music_flag(void* player);

// The sound tick alarm's record the data-set load pauses, and its start-time
// field stamped when it resumes (null: no alarm to pause).
void* sound_tick_alarm_record();
TickRecord* sound_tick_alarm_start();
