// The cutscene words the level path and the game's script runner share: the
// follow-up script word (a script waiting for the level to come up), the
// running script pointer (0 when none runs) and the cutscene request word
// (0x80000000 for none, as each level boot leaves it). They start at 0 in a
// fresh process, as the game's zero-filled data does; the level scene root
// and the level boot reset them for every level.
#include "hal/level/level_services.h"

namespace {

u32 g_pending = 0, g_running = 0, g_request = 0;

}  // namespace

u32& cutscene_pending_word() { return g_pending; }
u32& cutscene_running_word() { return g_running; }
u32& cutscene_request_word() { return g_request; }
