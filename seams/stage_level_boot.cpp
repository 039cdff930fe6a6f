// Stand-in for the Stage's slot 0 until the Stage is built: it runs the level
// boot the way the Stage's slot 0 does when it is given a Stage, and says so
// when there is none.

#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "seams/weak.h"

WEAK void stage_level_boot_dispatch(void* stage) {
    if (!stage) {
        std::fputs("[stage] no Stage is hosted in this build: the level boot does not run\n", stderr);
        return;
    }
    void* collider = nullptr;
    int spawn = 1;
    level_boot_stored_args(&collider, &spawn);
    level_boot_result_store(level_boot(collider, spawn));
}
