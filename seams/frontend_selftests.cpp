// Stand-in for the front end's self-tests until they are built: none runs.

#include "frontend/menu/menu_services.h"
#include "seams/weak.h"

WEAK bool menu_selftest_run(int*) { return false; }
