// Sounds of the interface and the system, played on the shared effect handle.
#include "hal/sdat/snd_player.h"
#include "hosting/entries/entries_services.h"
#include "src/sound/sound_entries.h"

namespace Sound {
void PlayOnSystemHandle(u32 kind, u32 id) { StartOnHandle(&sound_entry_state().effect, kind, id); }
}  // namespace Sound
