// A sound of category 3 (started with the current bank) on the shared effect
// handle; nothing while sound is off.
#include "hosting/entries/entries_services.h"
#include "src/sound/sound_entries.h"

namespace Sound {
void PlayCategory3(u32 id) { PlayOnSystemHandle(3, id); }
}  // namespace Sound
