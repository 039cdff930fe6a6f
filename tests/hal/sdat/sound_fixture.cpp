/*
 * Brings sound up on a given archive without draining a frame.
 */
#include "sound_fixture.h"

#include "hal/sdat/sound.h"
#include "src/system/pxi.h"

void start_sound(const std::string& path) {
    fake_archive_path(path);
    PXI_Init();
    sound_init_hosted();
}
