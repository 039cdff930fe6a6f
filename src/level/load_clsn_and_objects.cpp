// The level boot's entry to the level object tables: the level's record is its
// header, the collider its level object (the collision file the header names
// goes into it). A unit of its own, so that the level boot's tests can stand
// in for it.

#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"

void LoadClsnAndObjects(void* level_record, int entrance, void* collider) {
    // No mounted level: nothing to load.
    if (!level_record) return;
    // The level boot is the one that fills the loader table, each boot anew.
    level_object_loaders_install();
    LoadLevelObjects(static_cast<const LevelHeader*>(level_record), static_cast<u32>(entrance), collider);
}
