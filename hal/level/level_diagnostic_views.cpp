// What the level diagnostics read of the level and the save record: the
// booted level's entrance table and the row count of its path table, as the
// level's object loader published them (kinds 1 and 3), and the save record's
// flags2 byte, the one whose bit 7 the level boot sets once the opening was
// seen (the intro watch follows that same byte).
#include "hal/level/level_diagnostics_services.h"
#include "hal/level/level_services.h"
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

u8 save_record_flags2() {
    const SaveRecordView save = save_record_view();
    return save.flags2 ? *save.flags2 : 0;
}
