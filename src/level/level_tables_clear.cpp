// The level's object tables cleared when a level is torn down, so that nothing
// of the old level is read through them while the next one boots: every table
// the loaders published (the entrance table and its count, the path and path
// node tables, the rest by kind), the object counter the spawn loaders number
// their objects with, the heads of the height-mark lists by area, and the level
// camera the entrance loader spawned (the teardown has destroyed it). The two
// spawn tables belong to the diagnostics, which clear them themselves.
//
// The height marks themselves are not freed here: each was taken from the heap
// that was current while the level booted, which is not known any more at
// teardown, and giving a block back to the wrong heap would break that heap.
// Only the heads are dropped, so no list of the old level is walked again.
#include "hal/level/level_services.h"
#include "src/level/level_objects.h"

void level_tables_clear() {
    LevelObjectState& state = level_object_state();
    for (PublishedTable& table : state.tables) table = {};
    state.objectCounter = 0;
    for (u32& head : state.heightMarks) head = 0;
    state.camera = nullptr;
    spawn_tables_clear();
}
