// The level's path records by index, for the floors whose polygons name a
// path. A unit of its own, beside the node table's, so that a test with a path
// table of its own can stand in for it.

#include "src/cutscene/cutscene_services.h"
#include "src/framework/bg_actor.h"
#include "src/level/level_objects.h"

// The kind-3 table: whole six-byte records inside the level data that holds
// them, and no further than its count; an index past either gives none.
const PathRecord* level_path_record(u32 index) {
    const PublishedTable& t = level_object_state().tables[3];
    if (!t.records || (reinterpret_cast<uintptr_t>(t.records) & 1) || index >= t.count) return nullptr;
    const GameDataSpan span = level_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return nullptr;
    const u64 whole = static_cast<u64>(span.end - t.records) / sizeof(PathRecord);
    if (index >= whole) return nullptr;
    return reinterpret_cast<const PathRecord*>(t.records + sizeof(PathRecord) * index);
}
