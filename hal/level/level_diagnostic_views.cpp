// What the level diagnostics read of the level and the save record: the
// booted level's entrance table and the row count of its path table, as the
// level's object loader published them (kinds 1 and 3), and the save record's
// flags2 byte: the low byte of word 2 of the game's save block, whose bit 7 is
// the opening-seen bit that the start-up's opening words and the pause watch's
// fixture set.
//
// The published counts come from the level's data as they stand, so only the
// records that lie whole inside the level data holding the table (level_data_span) are
// counted; a table that runs past it is named once.
#include <cstdio>

#include "hal/level/level_diagnostics_services.h"
#include "qvo/backup/backup_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"

namespace {

int whole_records(const PublishedTable& t, u32 size, const char* what, const u8** last_reported) {
    if (!t.records || t.count == 0) return 0;
    const GameDataSpan span = level_data_span(t.records);
    u64 room = 0;
    if (span.begin && t.records >= span.begin && t.records < span.end)
        room = static_cast<u64>(span.end - t.records) / size;
    const u32 whole = room < t.count ? static_cast<u32>(room) : t.count;
    if (whole != t.count && *last_reported != t.records) {
        *last_reported = t.records;
        std::fprintf(stderr, "[level] the %s table at %p holds %u records and only %u lie inside the level data -- the rest are not read\n",
                     what, static_cast<const void*>(t.records), t.count, whole);
    }
    return static_cast<int>(whole);
}

}  // namespace

const u8* level_entrance_words(int* count) {
    static const u8* reported = nullptr;
    const PublishedTable& t = level_object_table(1);
    *count = whole_records(t, 16, "entrance", &reported);
    return *count > 0 ? t.records : nullptr;
}

int level_path_count() {
    static const u8* reported = nullptr;
    return whole_records(level_object_table(3), 6, "path", &reported);
}

u8 save_record_flags2() {
    const u32* record = data_0209caa0();
    return record ? static_cast<u8>(record[2]) : 0;
}
