// The cutscene request word the level path and the game's script runner
// share (0x80000000 for none, as each level boot leaves it). It starts at 0 in
// a fresh process, as the game's zero-filled data does; the level scene root
// and the level boot reset it for every level. The running-script and
// follow-up words are the script runner's own (src/cutscene/tarko_running).
#include "hal/level/level_services.h"

namespace {

u32 g_request = 0;

}  // namespace

u32& cutscene_request_word() { return g_request; }
