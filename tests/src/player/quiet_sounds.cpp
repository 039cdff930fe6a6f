// The bank-0 sounds of the Player's states go nowhere in this program: the
// states under test that play one (the landing sound of an entrance) must not
// start the sound library, which has no sound archive here. The double comes
// first on the link line.
#include "src/sound/sound_entries.h"

void Sound::PlayBank0(u32, const fx32*) {}
