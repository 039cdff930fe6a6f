// The host's wrappers of the level's object loaders: the loader table's
// entries 0..14, each an optional trace line around the game's loader of its
// kind, the entrance wrapper that fits the players spawned from the level's
// entrances to the players taking part, and the bounded reader of the map-tile
// table.
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "src/camera/camera.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"

namespace {

// The switch is read on the first call and kept in the static, so a later change of the
// environment has no effect on the trace.
bool trace_loaders() {
    static const bool on = switch_nonzero_on("VORNAX_TRACE_LOADERS");
    return on;
}

void trace(int kind, const ObjectTableEntry* entry) {
    if (!trace_loaders()) return;
    std::fprintf(stderr, "  [load] %2d count %u entries %p\n", kind, unsigned(entry->count),
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(entry->records)));
}

// Read at each call.
bool vs_probe() { return switch_present("VORNAX_VS_PROBE"); }

// The position in the array is the kind, so the order of the sequence matters. Kind 1 takes
// load_entrance_objects because its loader needs the player count and local index adjusted around
// it.
template <int... K> constexpr auto wrappers(std::integer_sequence<int, K...>) {
    return std::array<ObjectTableLoader*, sizeof...(K)>{(K == 1 ? &load_entrance_objects : &load_objects_kind<K>)...};
}
constexpr auto kWrappers = wrappers(std::make_integer_sequence<int, 15>{});

// The last table address reported, so that repeated calls for one cut-short table print a single
// line and a table at another address prints its own.
bool g_tiles_reported = false;
const u8* g_tiles_reported_for = nullptr;

}  // namespace

// The game loader is called without a null check, so Kind must stay within 0..14, the range
// level_object_game_loader answers.
template <int Kind> void load_objects_kind(const ObjectTableEntry* entry, s8 area, u32 user) {
    trace(Kind, entry);
    level_object_game_loader(Kind)(entry, area, user);
}

ObjectTableLoader* level_object_loader_wrapper(int kind) {
    return kind >= 0 && kind < static_cast<int>(kWrappers.size()) ? kWrappers[kind] : nullptr;
}

// The game loader runs between a temporary change of two globals, the local player index and the
// player count. Both are put back before the camera is handed over, as the code after the call
// relies on the real values.
void load_entrance_objects(const ObjectTableEntry* entry, s8 area, u32 entrance) {
    LevelObjectState& state = level_object_state();
    state.tables[1] = {reinterpret_cast<const u8*>(static_cast<uintptr_t>(entry->records)), entry->count, 0};
    trace(1, entry);
    const u8 live = game_player_count();
    if (vs_probe())
        std::fprintf(stderr, "[vs] LoadEntranceObjects: count=%d p3=%u live=%d,%d f1=%d,%d\n", int(live),
                     unsigned(entrance), int(player_seat_active(0)), int(player_seat_active(1)),
                     int(player_seat_character(0)), int(player_seat_character(1)));
    // LoadEntrances takes the camera parameter from the record of the seat equal to the local
    // index. With index 0 that is the first seat spawned; a local seat 2 with only one seat
    // spawned would never match and would leave the default 15.
    const int local = GetLocalPlayerIndex();
    local_player_index_set(0);

    // The players the level's entries can start: those left from the start
    // entry on (at least one), one under owner sync, four at most.
    u32 spawn = entry->count > entrance ? entry->count - entrance : 0;
    // An entrance at or past the count gives 0 above, without unsigned wrap, and is raised to 1
    // here; LoadEntrances then reports the missing record and spawns no player. With 6 records,
    // entrance 4 and 4 live players, spawn is 2: seats 0 and 1 start from records 4 and 5.
    if (spawn < 1) spawn = 1;
    if (settings_owner_sync()) spawn = 1;
    if (spawn > 4) spawn = 4;
    // The count is only ever lowered for the call, never raised above the players taking part.
    if (spawn < live) game_player_count_set(static_cast<u8>(spawn));
    level_object_game_loader(1)(entry, area, entrance);
    game_player_count_set(live);

    const u8* records = reinterpret_cast<const u8*>(static_cast<uintptr_t>(entry->records));
    // Records are 16 bytes, so entrance 4 starts at byte 64; an entrance past the table is passed
    // as null.
    vs_extra_player_starts(records, records && entrance < entry->count ? records + 16 * entrance : nullptr);

    local_player_index_set(local);
    // The camera was spawned while the local index was 0, so its owner is set here to the real
    // local player's actor. If either is missing, the owner stays as it was.
    Camera* camera = as_game_camera(level_camera());
    auto* own = static_cast<dActor_c*>(game_player_actor(local));
    if (camera && own) camera->mOwner = own;
    if (vs_probe())
        std::fprintf(stderr, "[vs] entrance camera: me=%d follows_local=%d\n", local,
                     int(camera && own && camera->mOwner.get() == own));
}

LevelMapTiles level_map_tiles(u32 char_bytes) {
    const PublishedTable& t = level_object_table(11);
    // Entries are u16 file numbers, so a table at an odd address is refused.
    if (!t.records || t.count == 0 || (reinterpret_cast<uintptr_t>(t.records) & 1)) return {nullptr, 0};
    const GameDataSpan span = level_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return {nullptr, 0};
    u64 count = t.count;
    const u64 whole = static_cast<u64>(span.end - t.records) / 2;
    // Only whole 2048-byte blocks count: 5000 bytes have room for 2 files. The result is the least
    // of the table's count, the whole entries in the data and this room.
    const u64 room = char_bytes / 2048;
    if (whole < count) count = whole;
    if (room < count) count = room;
    if (count < t.count) {
        if (!g_tiles_reported || g_tiles_reported_for != t.records)
            std::fprintf(stderr,
                         "[level-objects] the map-tile table names %u files, %u fit the level data and the bottom screen's character memory -- the rest not loaded\n",
                         unsigned(t.count), unsigned(count));
        g_tiles_reported = true;
        g_tiles_reported_for = t.records;
    }
    return {t.records, static_cast<u32>(count)};
}

// The template's body is in this source file only, so the kinds the header takes addresses of are
// instantiated here. Kind 1 is left out, having its own wrapper.
template void load_objects_kind<0>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<2>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<3>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<4>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<5>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<6>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<7>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<8>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<9>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<10>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<11>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<12>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<13>(const ObjectTableEntry*, s8, u32);
template void load_objects_kind<14>(const ObjectTableEntry*, s8, u32);
