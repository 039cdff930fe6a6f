// The entry of the level boot: the arguments are stored and the Stage's
// level-boot dispatch runs the boot in its slot 0. Without a Stage there is
// nothing to run the boot in, and nothing after it could stand: the run stops.
#include <cstdio>
#include <cstdlib>

#include "hal/level/level_boot.h"
#include "hal/level/level_record.h"
#include "hal/level/level_services.h"
#include "hosting/seats/stage_build.h"

void* level_boot_run(void* collider, int spawn) {
    level_boot_store_args(collider, spawn);
    level_boot_result_store(nullptr);
    void* stage = stage_current();
    if (!stage) {
        std::fputs("FATAL: the level boot ran before the Stage\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    stage_level_boot_dispatch_checked(stage);
    return level_boot_result();
}

unsigned level_model_handle(void* level_record) {
    return level_record ? static_cast<const LvlOverlay*>(level_record)->bmd : 0;
}

