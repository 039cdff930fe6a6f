// Stand-in for the boot environment of a session until it is built: nothing
// is set, and a single-player boot follows.

#include "frontend/menu/menu_services.h"
#include "seams/weak.h"

WEAK void session_env_reset(int) {}
