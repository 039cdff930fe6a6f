// The level's path nodes, for the path pointers of moving objects. A unit of
// its own, so that a test with a node table of its own can stand in for it.

#include "src/cutscene/cutscene_services.h"
#include "src/framework/bg_actor.h"
#include "src/level/level_objects.h"

// The path nodes are the level's kind-2 table, published by records only: a
// path's nodes are found by index from the first, so the table reaches as far
// as the level data that holds it (whole nodes of three s16 words), not as far
// as its count byte says. A table outside the data, or one that does not start
// on a halfword, gives no nodes.
PathNodes level_path_nodes() {
    const u8* records = level_object_state().tables[2].records;
    if (!records || (reinterpret_cast<uintptr_t>(records) & 1)) return {nullptr, 0};
    const GameDataSpan span = level_data_span(records);
    if (!span.begin || records < span.begin || records >= span.end) return {nullptr, 0};
    const u64 count = static_cast<u64>(span.end - records) / 6;
    if (count == 0) return {nullptr, 0};
    return {reinterpret_cast<const s16*>(records), static_cast<u32>(count < 0xFFFFFFFFu ? count : 0xFFFFFFFFu)};
}
