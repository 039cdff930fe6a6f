// The bank-0 sounds of the Player's states go nowhere in this program: the
// states under test that play one (the landing sound of an entrance) must not
// start the sound library, which has no sound archive here. The double comes
// first on the link line. The voices a state plays (a swim's, a jump's) do
// start it: it is told at start that its archive is a file that is not there,
// so that it plays nothing and says so, whichever test starts it, rather than
// stopping for want of an asset root that only some tests set.
#include <cstdlib>

#include "src/sound/sound_entries.h"

void Sound::PlayBank0(u32, const fx32*) {}

namespace {

const bool g_no_sound_archive = [] {
    setenv("VORNAX_SDAT", "/nonexistent/sound_data.sdat", 0);
    return true;
}();

}  // namespace
