// The cartridge's static initialisers of the looping-sound table: its two head
// words (the last id given and the cursor), then its 64 entries and the 16
// bucket heads (64 bytes) after them. The table starts empty.
#include <cstring>

#include "hosting/init/init_services.h"
#include "src/sound/sound_entries.h"

void __sinit_02074d90() {
    LoopingSoundTable& t = sound_entry_state().looping;
    t.lastId = 0;
    t.cursor = 0;
    std::memset(t.pad, 0, sizeof t.pad);
}

void __sinit_02074da8() {
    LoopingSoundTable& t = sound_entry_state().looping;
    std::memset(t.entries, 0, sizeof t.entries);
    std::memset(t.buckets, 0, sizeof t.buckets);
}
