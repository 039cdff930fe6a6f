// What the sound entry points need of what is not built yet: the tables of the
// game's image (the distance ranges, the pan track mask, the voice bases of
// the character slots), the level's music-layer inputs and the tick alarm. Their owners'
// headers take the place of these declarations as they land; the stand-ins are
// in seams/sound_entry_points.cpp and seams/sound_tables.cpp.
#pragma once

#include "hosting/types.h"

struct SndHandle;
struct TickRecord;

namespace Sound {
// Starts a music sequence with its bank and wave archives on the handle; 1
// when it started (src/sound/music_start.cpp).
s32 StartMusic(SndHandle* handle, s32 id);
}  // namespace Sound

// Nine {near, far} pairs of distances in whole units.
const u32* game_sound_distance_ranges();
// The tracks whose pan the positional rules set.
u16 game_sound_pan_track_mask();
// The voice base of a character slot (0 for a slot the table does not hold).
u8 game_voice_base(u32 slot);

// The level's music-layer kind, the level flag the layers read and the local
// player's flag (the choice of layer 0 or 1).
int level_music_layer_kind();
bool level_music_flag();
bool player_music_flag(void* player);

// The sound tick alarm's record the data-set load pauses, and its start-time
// field stamped when it resumes (null: no alarm to pause).
void* sound_tick_alarm_record();
TickRecord* sound_tick_alarm_start();
