/*
 * Keeps one static level and makes it the Stage's current one, or clears both of the Stage's
 * pointers.
 */
#include "tests/support/stage_areas.h"

#include <cstdint>
#include <cstring>

#include "src/level/level_objects.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"

namespace {
// The areas sit in the same object as the header, so the table's address falls inside the
// registered range.
struct PublishedLevel {
    LevelHeader header;
    LevelArea areas[8];
};
PublishedLevel g_level;
}  // namespace

void publish_stage_areas(void* areas, u32 count, u8 flags) {
    static TestGameData* const data = [] {
        auto* d = new TestGameData;
        d->object("test:published level", &g_level, sizeof g_level);
        return d;
    }();
    (void)data;
    // The object is registered once but reused, so what an earlier call left is wiped first.
    std::memset(&g_level, 0, sizeof g_level);
    g_level.header.areaTable = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_level.areas));
    g_level.header.areaCount = static_cast<u8>(count);
    g_level.header.unused21 = flags;
    stage_level_header_take(&g_level.header);
    stage_words().areaArray = static_cast<StageArea*>(areas);
}

void forget_stage_areas() {
    stage_level_header_take(nullptr);
    stage_words().areaArray = nullptr;
}
