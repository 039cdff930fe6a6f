// The level object tables: the list walk, the per-kind loaders, the height
// marks and the boot's follow-up spawns; the overlay-residency callback.

#include "src/level/level_objects.h"

#include <cstdio>
#include <cstring>

#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "hosting/p32.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/save/save_data.h"
#include "src/player/player_services.h"
#include "src/framework/bg_actor.h"

namespace {

// The level's object tables, height marks and residency, and the spawn
// position and rotation the spawn globals point at: the world's, so they live
// in the image (at the same address in every process).
struct LevelObjectWords {
    LevelObjectState state;
    u8 residency[128];
    s32 stray;
    Vec3 spawn_position;
    u16 spawn_rotation[3];
};
VX_IMAGE_BAND_OBJECT(LevelObjectWords, vx_level_object_words, 1024);
VX_IMAGE_BAND_START(level_object_words_start) {
    vx_level_object_words.stray = -1;
}
const u32 g_identity[3] = {60, 98, 102};

u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
s16 rds16(const u8* p) { return static_cast<s16>(rd16(p)); }
u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
const u8* ptr(u32 word) { return reinterpret_cast<const u8*>(static_cast<uintptr_t>(word)); }

// The level-edit block the level's tables may point into besides the game
// data (the arena's fixed place, given once).
struct LevelDataBlock {
    const u8* begin;
    const u8* end;
};
LevelDataBlock g_level_edit_block{nullptr, nullptr};

// The number of whole `size`-byte items at p that lie inside its level-data
// span, at most `want`; 0 when p lies in none.
u32 items_in_data(const u8* p, u32 size, u32 want) {
    if (!p) return 0;
    const GameDataSpan span = level_data_span(p);
    if (!span.begin || p < span.begin || p >= span.end) return 0;
    const u64 room = static_cast<u64>(span.end - p) / size;
    return room < want ? static_cast<u32>(room) : want;
}

// The records of a table, whole; null (with a line) when they run past the data.
const u8* table_records(const ObjectTableEntry* entry, u32 size) {
    const u8* records = ptr(entry->records);
    if (entry->count == 0) return records;
    if (items_in_data(records, size, entry->count) != entry->count) {
        std::fprintf(stderr, "[level-objects] a kind-%u table of %u records at 0x%08x runs past the level data -- skipped\n",
                     entry->kindByte & 31u, entry->count, entry->records);
        return nullptr;
    }
    return records;
}

}  // namespace

GameDataSpan level_data_span(const void* p) {
    const auto* at = static_cast<const u8*>(p);
    const LevelDataBlock& block = g_level_edit_block;
    if (at && block.begin && at >= block.begin && at < block.end) return {block.begin, block.end};
    return game_data_span(p);
}

void level_data_block_set(const u8* begin, const u8* end) {
    g_level_edit_block = begin && end > begin ? LevelDataBlock{begin, end} : LevelDataBlock{nullptr, nullptr};
}

namespace {

// Once per level: an object number past the profile table spawns nothing.
bool g_id_reported = false;

u16 profile_of_object(u16 object_id) {
    const DataTable<const u16> table = data_table<const u16>("level.object_ids");
    const u32 count = table.count;
    if (object_id >= count) {
        if (!g_id_reported)
            std::fprintf(stderr, "[level-objects] object id %u is outside the object-id table (%u ids) -- not spawned\n",
                         object_id, count);
        g_id_reported = true;
        return 0xFFFF;
    }
    return table[object_id];
}

Vec3 position_of(const u8* r) {
    return Vec3{static_cast<fx32>(rds16(r)) << 12, static_cast<fx32>(rds16(r + 2)) << 12,
                static_cast<fx32>(rds16(r + 4)) << 12};
}

// The spawn globals keep 32-bit addresses of the position and rotation, so
// they are copied into static storage (the loader may run on any stack).
fBase_c* spawn(u16 profile, u32 param, const Vec3& position, const u16* rotation, s8 area, u16 slot) {
    Vec3& s_position = vx_level_object_words.spawn_position;
    u16 (&s_rotation)[3] = vx_level_object_words.spawn_rotation;
    if (profile == 0xFFFF) return nullptr;
    s_position = position;
    if (rotation) std::memcpy(s_rotation, rotation, sizeof s_rotation);
    return Actor::Spawn(profile, param, &s_position, rotation ? s_rotation : nullptr, area, slot);
}

void publish(int kind, const ObjectTableEntry* entry) {
    PublishedTable& t = vx_level_object_words.state.tables[kind];
    t.records = ptr(entry->records);
    t.count = entry->count;
    if (kind == 14) {
        t.word = items_in_data(t.records, 4, 1) ? rd32(t.records) : 0;
        if (!items_in_data(t.records, 4, 1))
            std::fprintf(stderr, "[level-objects] a kind-14 table at 0x%08x lies outside the level data -- word 0\n",
                         entry->records);
    }
}

template <int Kind> void publish_loader(const ObjectTableEntry* entry, s8, u32) { publish(Kind, entry); }

// The head of an area's height-mark list (area -1: the main list's), or null
// for an area the level cannot have.
u32* mark_head(s8 area) {
    const int i = area + 1;
    return i < 0 || i > kHeightMarkAreas ? nullptr : &vx_level_object_words.state.heightMarks[i];
}

HeightMark* mark(u32 word) { return reinterpret_cast<HeightMark*>(static_cast<uintptr_t>(word)); }

}  // namespace

LevelObjectState& level_object_state() { return vx_level_object_words.state; }
void* level_camera() { return vx_level_object_words.state.camera.get(); }
const PublishedTable& level_object_table(int kind) {
    static const PublishedTable none = {};
    return kind >= 0 && kind < 15 ? vx_level_object_words.state.tables[kind] : none;
}

ObjectTableLoader* level_object_game_loader(int kind) {
    static ObjectTableLoader* const loaders[15] = {
        LoadObjectSpawns,    LoadEntrances,       publish_loader<2>,  publish_loader<3>,  publish_loader<4>,
        LoadSimpleSpawns,    LoadWarps,           publish_loader<7>,  publish_loader<8>,  LoadKindSpawns,
        LoadExits,           publish_loader<11>,  publish_loader<12>, publish_loader<13>, publish_loader<14>,
    };
    return kind >= 0 && kind < 15 ? loaders[kind] : nullptr;
}

void level_object_loaders_install() {
    for (int kind = 0; kind < 15; ++kind) vx_level_object_words.state.loaders[kind] = level_object_loader_wrapper(kind);
    for (int kind = 15; kind < kObjectTableKinds; ++kind) vx_level_object_words.state.loaders[kind] = nullptr;
}

void LoadObjectList(const void* list, s8 area, u32 user) {
    const u8* l = static_cast<const u8*>(list);
    if (!items_in_data(l, 8, 1)) {
        std::fprintf(stderr, "[level-objects] an object list at %p lies outside the level data -- skipped\n", list);
        return;
    }
    const u16 count = rd16(l);
    const u8* entries = ptr(rd32(l + 4));
    const u32 whole = items_in_data(entries, sizeof(ObjectTableEntry), count);
    if (whole != count)
        std::fprintf(stderr, "[level-objects] an object list of %u tables holds only %u inside the level data -- the rest skipped\n",
                     count, whole);
    const u8 act = pending_level().currentStart;
    for (u32 i = 0; i < whole; ++i) {
        ObjectTableEntry entry;
        std::memcpy(&entry, entries + i * sizeof entry, sizeof entry);
        const u8 filter = entry.kindByte >> 5;
        if (filter != 0 && filter != act) continue;
        if (ObjectTableLoader* loader = vx_level_object_words.state.loaders[entry.kindByte & 31]) loader(&entry, area, user);
    }
}

void LoadObjectSpawns(const ObjectTableEntry* entry, s8 area, u32) {
    const u8* r = table_records(entry, 16);
    if (!r) return;
    for (u32 i = 0; i < entry->count; ++i, r += 16) {
        const u16 rotation[3] = {rd16(r + 8), rd16(r + 10), rd16(r + 12)};
        spawn(profile_of_object(rd16(r)), rd16(r + 14), position_of(r + 2), rotation, area, vx_level_object_words.state.objectCounter++);
    }
}

void LoadEntrances(const ObjectTableEntry* entry, s8, u32 entrance) {
    vx_level_object_words.state.tables[1] = {ptr(entry->records), entry->count, 0};
    const u8* records = table_records(entry, 16);
    if (!records) return;
    u32 camera_param = 15;
    s32 view = -1;
    const u8 players = game_player_count();
    const int local = GetLocalPlayerIndex();
    for (int seat = 0; seat < players && seat < 16; ++seat) {
        const u32 n = entrance + static_cast<u32>(seat);
        if (n >= entry->count) {
            std::fprintf(stderr, "[level-objects] entrance %u is past the entrance table (%u records) -- seat %d not spawned\n",
                         n, entry->count, seat);
            break;
        }
        const u8* r = records + 16 * n;
        const u16 word = rd16(r + 14);
        view = (word >> 7) & 15;
        u32 character = static_cast<u32>(game_current_character_byte()) & 7;
        u32 seat_character = player_seat_character(seat) & 7;
        if (game_play_mode() == 1) character = seat_character = 3;
        const u32 param = (static_cast<u32>(view) << 8) | (static_cast<u32>(seat) << 6) | (seat_character << 3) | character;
        const u16 rotation[3] = {rd16(r + 8), rd16(r + 10), rd16(r + 12)};
        const Vec3 position = position_of(r + 2);
        const u16 profile = profile_of_object(rd16(r));
        fBase_c* player = spawn(profile, param, position, rotation, static_cast<s8>(word & 7), 0xFFFF);
        game_player_actor_set(seat, player_seat_active(seat) ? player : nullptr);
        if (seat == local) camera_param = (word >> 3) & 15;
    }
    vx_level_object_words.state.camera = scene_spawn_actor(kProfileCamera, static_cast<fBase_c*>(game_current_scene()), camera_param, 0);
    if (game_play_mode() != 2 && view >= 0) {
        const DataTable<const s8> wipes = data_table<const s8>("level.entrance_wipes");
        if (static_cast<u32>(view) < wipes.count && wipes[static_cast<u32>(view)] >= 0) InstallStageWipeAtEnd(wipes[static_cast<u32>(view)]);
    }
}

// The marks of one level all come from one heap: the game heap, which outlives
// every level (the default heap only when there is no game heap). The heap is
// kept with the lists so that the teardown frees each mark into the heap it was
// taken from, whatever heap is current by then.
namespace {
Heap* height_mark_heap() {
    if (!vx_level_object_words.state.markHeap) {
        auto* game = static_cast<Heap*>(Memory::game_heap());
        vx_level_object_words.state.markHeap = game ? game : static_cast<Heap*>(Memory::default_heap());
    }
    return vx_level_object_words.state.markHeap;
}
}  // namespace

void AddHeightMark(s8 area, s32 height, u8 value) {
    u32* head_word = mark_head(area);
    if (!head_word) {
        // Level data names the area: one the level cannot have gets no list
        // (and never the main list's).
        std::fprintf(stderr, "[level-objects] a height mark for area %d, outside -1..%d -- skipped\n", area,
                     kHeightMarkAreas - 1);
        return;
    }
    Heap* heap = height_mark_heap();
    HeightMark* node = heap ? static_cast<HeightMark*>(Memory::AllocFromHeap(sizeof(HeightMark), 4, heap)) : nullptr;
    if (!node) return;
    ++vx_level_object_words.state.markCount;
    node->height = height;
    node->value = value == 15 ? -1 : static_cast<s8>(value);
    u32& head = *head_word;
    const u32 self = p32_narrow(node);
    HeightMark* prev = nullptr;
    HeightMark* next = mark(head);
    while (next && next->height >= height) {
        prev = next;
        next = mark(next->next);
    }
    node->prev = prev ? p32_narrow(prev) : 0;
    node->next = next ? p32_narrow(next) : 0;
    if (next) next->prev = self;
    if (prev)
        prev->next = self;
    else
        head = self;
}

void LoadSimpleSpawns(const ObjectTableEntry* entry, s8 area, u32) {
    const u8* r = table_records(entry, 8);
    if (!r) return;
    for (u32 i = 0; i < entry->count; ++i, r += 8) {
        const u16 packed = rd16(r);
        const u16 id = packed & 0x1FF;
        const u16 param = packed >> 9;
        if (id == 0x1FF)
            AddHeightMark(area, static_cast<s32>(rds16(r + 4)) << 12, param & 15);
        else
            spawn(profile_of_object(id), param, position_of(r + 2), nullptr, area, vx_level_object_words.state.objectCounter);
        ++vx_level_object_words.state.objectCounter;
    }
}

void LoadWarps(const ObjectTableEntry* entry, s8, u32) {
    const u8* r = table_records(entry, 8);
    if (!r) return;
    for (u32 i = 0; i < entry->count; ++i, r += 8) spawn(kProfileWarp, rd16(r + 6), position_of(r), nullptr, 0, 0xFFFF);
}

void LoadKindSpawns(const ObjectTableEntry* entry, s8, u32) {
    const u8* r = table_records(entry, 12);
    if (!r) return;
    // Both tables hold a row for each of the 32 kinds (their least size).
    const u16* profiles = data_binding<const u16>("level.kind_profiles");
    const u8* flags = data_binding<const u8>("level.kind_flags");
    if (!profiles || !flags) return;
    for (u32 i = 0; i < entry->count; ++i, r += 12) {
        const u16 a = rd16(r + 8);
        const u32 k = rd16(r + 10) & 31u;
        const u16 rotation[3] = {static_cast<u16>((a >> 8) & 15), rd16(r + 6), static_cast<u16>(a >> 12)};
        spawn(profiles[k], (static_cast<u32>(flags[k]) << 16) | a, position_of(r), rotation, -1, 0xFFFF);
    }
}

void LoadExits(const ObjectTableEntry* entry, s8, u32) {
    const u8* r = table_records(entry, 14);
    if (!r) return;
    for (u32 i = 0; i < entry->count; ++i, r += 14) {
        const u32 param = (static_cast<u32>(r[10]) << 24) | (r[11] << 16) | (r[12] << 8) | r[13];
        const u16 rotation[3] = {static_cast<u16>(-rds16(r + 6)), static_cast<u16>(-rds16(r + 8)), 0};
        spawn(kProfileExit, param, position_of(r), rotation, -1, 0xFFFF);
    }
}

void LoadLevelObjects(const LevelHeader* header, u32 entrance, void* level_object) {
    vx_level_object_words.state.tables[2] = {};
    vx_level_object_words.state.tables[3] = {};
    if (!items_in_data(reinterpret_cast<const u8*>(header), sizeof(LevelHeader), 1)) {
        std::fprintf(stderr, "[level-objects] the level header at %p lies outside the level data -- no objects\n",
                     static_cast<const void*>(header));
        return;
    }
    if (header->fileId != 0) level_object_take_file(level_object, header->fileId);
    vx_level_object_words.state.objectCounter = 0;
    g_id_reported = false;
    if (header->mainList) LoadObjectList(ptr(header->mainList), -1, entrance);
    const u8* areas = ptr(header->areaTable);
    const u32 rows = header->areaCount ? items_in_data(areas, 12, header->areaCount) : 0;
    if (rows != header->areaCount)
        std::fprintf(stderr, "[level-objects] the area table holds %u of its %u rows inside the level data -- the rest skipped\n",
                     rows, header->areaCount);
    for (u32 i = 0; i < rows; ++i)
        if (const u32 list = rd32(areas + 12 * i)) LoadObjectList(ptr(list), static_cast<s8>(i), entrance);
    const bool follow_up = StartFollowUpScript();
    fBase_c* scene = static_cast<fBase_c*>(game_current_scene());
    const u8 mode = game_play_mode();
    if (mode != 2) scene_spawn_actor(kProfileMinimap, scene, 0, 0);
    if (mode == 0 && !SaveData::IsUnlockBitSet(7) && !follow_up) {
        Sound::StartSequence(37);
        StartTarkoScript(tarko_script_by_role(TarkoScriptRole::Opening));
    } else if (mode != 2) {
        scene_spawn_actor(kProfileHud, scene, 0, 0);
    }
}

u8* xl_seat_residency() { return vx_level_object_words.residency; }
s32& xl_seat_stray_id() { return vx_level_object_words.stray; }
const u32* xl_seat_identity_token(int n) { return n >= 0 && n < 3 ? &g_identity[n] : nullptr; }

s32 xl_seat_mark_overlay(s32 id) {
    for (int i = 0; i < 3; ++i) {
        if (static_cast<u32>(id) == static_cast<u32>(reinterpret_cast<uintptr_t>(&g_identity[i]))) {
            vx_level_object_words.residency[g_identity[i]] = 1;
            return static_cast<s32>(g_identity[i]);
        }
    }
    if (id >= 0 && id <= 127) {
        vx_level_object_words.residency[id] = 1;
        return id;
    }
    vx_level_object_words.stray = id;
    return id;
}

void level_objects_reset_for_tests() {
    vx_level_object_words.state = {};
    g_id_reported = false;
    std::memset(vx_level_object_words.residency, 0, sizeof vx_level_object_words.residency);
    vx_level_object_words.stray = -1;
}

// The level camera's word in the console image: the game's camera pointer, as the savestate reads
// it.
u32* data_0209f318() { return &level_object_state().camera.raw; }

// The level's rule for a player's facing in the collect and level-end events: no level keeps the
// player's own facing, so the special state turns the player to its record's angle in every level.
bool level_skips_record_angle() { return false; }

// The level's path records by index, for the floors whose polygons name a path: the kind-3 table,
// whole six-byte records inside the level data that holds them, and no further than its count; an
// index past either gives none.
const PathRecord* level_path_record(u32 index) {
    const PublishedTable& t = level_object_state().tables[3];
    if (!t.records || (reinterpret_cast<uintptr_t>(t.records) & 1) || index >= t.count) return nullptr;
    const GameDataSpan span = level_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return nullptr;
    const u64 whole = static_cast<u64>(span.end - t.records) / sizeof(PathRecord);
    if (index >= whole) return nullptr;
    return reinterpret_cast<const PathRecord*>(t.records + sizeof(PathRecord) * index);
}

// The level boot's entry to the level object tables: the level's record is its header, the collider
// its level object (the collision file the header names goes into it).
void LoadClsnAndObjects(void* level_record, int entrance, void* collider) {
    // No mounted level: nothing to load.
    if (!level_record) return;
    // The level boot is the one that fills the loader table, each boot anew.
    level_object_loaders_install();
    LoadLevelObjects(static_cast<const LevelHeader*>(level_record), static_cast<u32>(entrance), collider);
}

// The level's path nodes, for the path pointers of moving objects: the
// level's kind-2 table, published by records only. A path's nodes are found
// by index from the first, so the table reaches as far as the level data that
// holds it (whole nodes of three s16 words), not as far as its count byte
// says. A table outside the data, or one that does not start on a halfword,
// gives no nodes.
PathNodes level_path_nodes() {
    const u8* records = level_object_state().tables[2].records;
    if (!records || (reinterpret_cast<uintptr_t>(records) & 1)) return {nullptr, 0};
    const GameDataSpan span = level_data_span(records);
    if (!span.begin || records < span.begin || records >= span.end) return {nullptr, 0};
    const u64 count = static_cast<u64>(span.end - records) / 6;
    if (count == 0) return {nullptr, 0};
    return {reinterpret_cast<const s16*>(records), static_cast<u32>(count < 0xFFFFFFFFu ? count : 0xFFFFFFFFu)};
}
