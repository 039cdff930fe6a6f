// The archive slots the level boot unloads and loads by number.
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"

void archive_slot_unload(int slot) {
    if (slot >= 0 && slot < FS_ARCHIVE_SLOTS) FsArchiveSlot::Unload(&fs_archive_slots[slot]);
}
void archive_slot_load(int slot) {
    if (slot >= 0 && slot < FS_ARCHIVE_SLOTS) LoadArchive(&fs_archive_slots[slot]);
}
