// The sound entry points' state: the shared handles, the distance range, the
// music state and the looping-sound table, in an image band of their own so
// that a savestate carries them.
#include "hosting/image_band.h"
#include "src/sound/sound_entries.h"

namespace {
VX_IMAGE_BAND_OBJECT(SoundEntryState, vornax_band_sound_entries, 1600);
}  // namespace

SoundEntryState& sound_entry_state() { return vornax_band_sound_entries; }
