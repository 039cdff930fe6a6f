// What the Stage seat's bodies call on the Stage: its own methods by their C
// entries, and what the seat's teardown reads of it.
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"

bool Stage_BeforeInitResources(Stage* stage) { return stage->BeforeInitResources(); }

// After the host's level boot: the Stage's steps after the level's objects,
// then the boot probe (-2 when it is off). With the probe on, the game's own
// InitResources runs those steps itself.
s32 Stage_InitHandoff(Stage* stage) {
    if (stage_slot0_rom_mode() <= 0) stage_boot_after_objects(stage, false);
    return stage_slot0_rom_probe(stage);
}

void Stage_Dtor(Stage* stage) { stage->Destroy(); }

void* collision_world_file_data(void* world) {
    return world ? const_cast<KclFile*>(static_cast<dBgW_Kc*>(world)->GetFileData()) : nullptr;
}
