// The hidden scene run: when the front end handed a chosen save file to the
// game (a local boot), the title's run that opens the file shows a line of text
// instead of the title, from the hand-off to the end of that windowed run.
#include "hal/level/level_services.h"
#include "host/startup/session.h"

namespace {
bool g_over = false;
}  // namespace

bool scene_run_hidden() { return !g_over && session_boot_kind() == 1; }

void scene_run_hidden_clear() { g_over = true; }
