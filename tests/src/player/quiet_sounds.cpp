// The sounds the Player's states start (a landing sound of an entrance, a
// swim's voice) reach the game's own entry points, and through them the sound
// library: it is told at start that its archive is a file that is not there,
// so that it plays nothing and says so, whichever test starts it, rather than
// stopping for want of an asset root that only some tests set.
#include <cstdlib>

namespace {

const bool g_no_sound_archive = [] {
    setenv("VORNAX_SDAT", "/nonexistent/sound_data.sdat", 0);
    return true;
}();

}  // namespace
