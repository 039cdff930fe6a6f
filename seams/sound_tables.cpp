// Stand-ins for the sound entry points' tables of the game's image until its
// own data is hosted: no distance ranges (the range stays as it is, 0 to 0:
// nothing is audible beyond distance 0), no pan tracks and voice bases of 0.

#include "seams/weak.h"
#include "src/sound/sound_entries_services.h"

WEAK const u32* game_sound_distance_ranges() { return nullptr; }
WEAK u16 game_sound_pan_track_mask() { return 0; }
WEAK u8 game_voice_base(u32) { return 0; }
