// The minimap's data of the current level: its record, found by the level's
// word of the game data's table (a console address in the level's overlay)
// and bounded by the object of the game data it lies in, and the level's
// default area.
#include <cstdint>

#include "hosting/overlays/overlay_mount.h"
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "src/hud/hud_services.h"

namespace {

s8 current_level() { return game_level_words().current_level; }

}  // namespace

MinimapRecordBytes minimap_record_bytes() {
    const s8 level = current_level();
    const DataTable<const u32> records = data_table<const u32>("level.minimap_records");
    if (level < 0 || static_cast<u32>(level) >= records.count || records[static_cast<u32>(level)] == 0) return {};
    const u8* at = static_cast<const u8*>(console_to_host(records[static_cast<u32>(level)], hosted_level_row(level)));
    const GameDataSpan span = game_data_span(at);
    if (!at || !span.begin) return {};
    return {at, static_cast<u32>(span.end - at)};
}

s8 level_default_area() {
    const s8 level = current_level();
    const DataTable<const s8> areas = data_table<const s8>("level.default_areas");
    return level >= 0 && static_cast<u32>(level) < areas.count ? areas[static_cast<u32>(level)] : 0;
}
