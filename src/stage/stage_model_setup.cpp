// The Stage's part of the host's level boot, before the level's objects load:
// the Stage's own steps of a boot that the host does not repeat (the model
// among them). With the boot probe on, the game's own InitResources runs them
// after the host's boot instead. (A unit of its own, so that the level path's
// tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"

void stage_model_setup(void* stage) {
    if (stage && stage_slot0_rom_mode() <= 0) stage_boot_before_objects(static_cast<Stage*>(stage));
}

void stage_display_setup() { stage_boot_display_setup(); }
