// Whether one of the front end's self-tests is running.
#include "frontend/menu/menu_services.h"

namespace {
bool g_active = false;
}  // namespace

bool menu_selftest_active() { return g_active; }
void menu_selftest_active_set(bool on) { g_active = on; }
