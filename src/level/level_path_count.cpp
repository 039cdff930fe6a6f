// How many path records the level's path table holds, and where the entrance
// table the entrance loader published lies. Units of their own beside the path
// table, so that a test can stand in for each.

#include "hal/level/level_diagnostics_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"

namespace {

// The records of a published table that lie whole inside the game data that
// holds them: its count, cut to what the data reaches (the tables are outside
// input and their count byte may claim more than is there).
int records_inside(const PublishedTable& t, u32 size) {
    if (!t.records || t.count == 0) return 0;
    const GameDataSpan span = game_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return 0;
    const u64 fit = static_cast<u64>(span.end - t.records) / size;
    return static_cast<int>(t.count < fit ? t.count : fit);
}

}  // namespace

int level_path_count() { return records_inside(level_object_table(3), 6); }

const u8* level_entrance_words(int* count) {
    const PublishedTable& t = level_object_table(1);
    *count = records_inside(t, 16);
    return *count ? t.records : nullptr;
}
