// The booted level's entrance table and the row count of its path table, as
// the level's object loader published them (kinds 1 and 3). The level
// getters, the path binding guard and the collision dump read them here.
#include "hal/level/level_diagnostics_services.h"
#include "src/level/level_objects.h"

const u8* level_entrance_words(int* count) {
    const PublishedTable& t = level_object_table(1);
    *count = t.records ? static_cast<int>(t.count) : 0;
    return *count > 0 ? t.records : nullptr;
}

int level_path_count() {
    const PublishedTable& t = level_object_table(3);
    return t.records ? static_cast<int>(t.count) : 0;
}
