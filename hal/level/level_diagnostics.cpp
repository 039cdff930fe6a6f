/*
 * Debug spawning of actors, checked reads of the level's entrance and path tables, and
 * switch-controlled watches that report to stderr. The spawn helpers all end in DebugSpawnActor,
 * which turns down known bad requests before it reaches the game's own spawn. The table readers go
 * through level_entrance_words and level_path_count, whose counts cover only records lying whole
 * inside the level data, so an index below the count can be read. A separate pair saves and
 * restores a copy of the level globals, and the save has to come first.
 */
#include "hal/level/level_diagnostics.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hal/level/level_diagnostics_services.h"
#include "hal/level/level_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"
#include "hal/cartridge/load_file.h"
#include "hosting/framework/framework_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"
#include "src/game_services.h"
#include "host/frame/world/world_render.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/capture/bitmap_writer.h"
#include "render/window/dual_screen_layout.h"
#include "src/framework/actor.h"
#include "src/framework/process_create.h"

namespace {

// An actor that may be spawned only while the given level is booted; the text is for the refusal
// message.
struct Refusal {
    u32 id;
    int level;
    const char* text;
};
constexpr Refusal kRefusals[] = {
    {338, 1, "CASTLE_WATER (ov009)"},
    {339, 1, "METAL_NET (ov009)"},
    {342, 1, "FLAG (ov009)"},
    {343, 1, "BIRD (ov009)"},
};

// An actor that needs another one already in the actor list, because its behaviour searches for
// that partner without an end.
struct Partner {
    u32 id;
    const char* name;
    u32 partner;
    const char* partner_name;
};
constexpr Partner kPartners[] = {{19, "BRICK_BLOCK_SWITCH_ACTIVATED", 11, "EXCLAMATION_SWITCH"}};

constexpr u32 kEggActor = 9;

dActor_c* g_last_spawned = nullptr;
u16 g_spawn_counter = 0;
// One bit for each path index below 32, so that path_binding_guard reports an index once.
u32 g_reported_bindings = 0;

const char* name_of(u32 id) {
    const char* name = actor_class_name(id);
    return name ? name : "?";
}

void* local_player() { return game_player_actor(GetLocalPlayerIndex()); }

}  // namespace

// Takes whole world units and returns null when the spawn is refused or fails. Both tables are
// checked first, since the harm they prevent comes from the spawn itself or from the actor's first
// behaviour.
dActor_c* DebugSpawnActor(u32 id, u32 param, s32 x, s32 y, s32 z, u16 yaw, s32 area) {
    for (const Refusal& r : kRefusals) {
        if (r.id == id && level_current() != r.level) {
            std::fprintf(stderr,
                         "  [dbgspawn] actor %u is %s and level %d is booted, so its overlay's static initialisers never ran -- refusing rather than spawning it onto unconstructed file pointers\n",
                         id, r.text, level_current());
            return nullptr;
        }
    }
    for (const Partner& p : kPartners) {
        if (p.id == id && !dActor_c::FindWithActorId(u16(p.partner), nullptr)) {
            std::fprintf(stderr,
                         "  [dbgspawn] REFUSED actor %u (%s): its ROM Behavior walks the actor list for a partner actor %u (%s), this level has none, and that search never ends -- skipping this spawn; spell %u,%u to spawn the pair\n",
                         id, p.name, p.partner, p.partner_name, p.partner, id);
            return nullptr;
        }
    }
    // Positions are fixed point with 12 fraction bits: 100 becomes 409600, and 524287 is the
    // largest whole value that fits in 32 bits.
    Vec3 position{x << 12, y << 12, z << 12};
    u16 rotation[3] = {0, yaw, 0};
    // The area is narrowed to a signed byte, so 200 is passed as -56. The counter advances even
    // when the spawn returns null.
    fBase_c* spawned = Actor::Spawn(u16(id), param, &position, rotation, s8(area), g_spawn_counter++);
    auto* actor = static_cast<dActor_c*>(spawned);
    if (!actor) {
        std::fprintf(stderr, "[dbgspawn] actor %u (%s) param 0x%x at (%d, %d, %d) yaw %04x area %d -> %p\n", id,
                     name_of(id), param, x, y, z, yaw, area, static_cast<void*>(nullptr));
        return nullptr;
    }
    if (id == kEggActor) egg_owner_set(actor, local_player());
    g_last_spawned = actor;
    // Compares the stored area with the one asked for; a difference is reported but the actor is
    // kept.
    if (actor->area != area) {
        std::fprintf(stderr,
                     "  [dbgspawn] REGRESSION: asked for area %d and the spawned actor's mAreaId (+0xcc) reads %d -- some part of the spawn path is on the wrong byte again\n",
                     area, actor->area);
    }
    std::fprintf(stderr, "[dbgspawn] actor %u (%s) param 0x%x at (%d, %d, %d) yaw %04x area %d -> %p\n", id, name_of(id),
                 param, x, y, z, yaw, area, static_cast<void*>(actor));
    return actor;
}

// The flag is separate from the area so that area 0 can be asked for; without it the player's own
// area is used. The shift drops the fraction: a player at 409700 gives 100, and the actor stands
// at 409600.
dActor_c* debug_spawn_at_player_area(u32 id, u32 param, s32 area, bool area_given) {
    auto* player = static_cast<dActor_c*>(local_player());
    if (!player) {
        std::fprintf(stderr, "  [dbgspawn] no player yet, spawning actor %u at the origin\n", id);
        return DebugSpawnActor(id, param, 0, 0, 0, 0, area_given ? area : 0);
    }
    return DebugSpawnActor(id, param, player->position.x >> 12, player->position.y >> 12, player->position.z >> 12,
                           player->rotation[1], area_given ? area : player->area);
}

dActor_c* debug_spawn_at_player(u32 id, u32 param) { return debug_spawn_at_player_area(id, param, 0, false); }

dActor_c* debug_spawn_last() { return g_last_spawned; }

void debug_spawn_counter_reset() {
    g_spawn_counter = 0;
    g_last_spawned = nullptr;
}

// Drops a floor path binding that the node walk cannot hold, by writing 255, the value for no
// binding. Returns 1 when it dropped one.
int path_binding_guard(void* player) {
    u8* index = player ? player_floor_path_index(player) : nullptr;
    if (!index || *index == 255) return 0;
    const u8* table = nullptr;
    int count = 0;
    level_path_table(&table, &count);
    // Records are 6 bytes with the node count in byte 2, so index 4 reads byte 26. An index past
    // the table gives -1, which fails the test below just as a count over 3 does.
    int nodes = table && *index < count ? table[6 * *index + 2] : -1;
    if (table && *index < count && nodes <= 3) return 0;
    u32 binding = *index;
    *index = 255;
    // Indices of 32 and above have no bit in the mask and are dropped without a message.
    if (binding < 32 && !(g_reported_bindings & (1u << binding))) {
        g_reported_bindings |= 1u << binding;
        std::fprintf(stderr,
                     "  [path] ASSERT: binding %u has %d nodes and the node walk holds 3 -- the level cannot produce this, so the floor record is wrong\n",
                     binding, nodes);
    }
    return 1;
}

// Unset gives 0 and a positive whole number gives itself; any other text, such as "2x" or "0",
// gives 1. The value is read once and kept.
int fx_trace_level() {
    static const int level = [] {
        const char* value = env_get("VORNAX_FX_TRACE");
        if (!value) return 0;
        char* end = nullptr;
        long n = std::strtol(value, &end, 10);
        return (end != value && *end == 0 && n > 0) ? int(n) : 1;
    }();
    return level;
}

bool model_shrink_enabled() {
    static const bool on = switch_present("VORNAX_MODEL_SHRINK");
    return on;
}

int level_entrance_count() {
    int count = 0;
    return level_entrance_words(&count) ? count : 0;
}

// Returns 0 and leaves the outputs unwritten when the index is outside the table.
int level_entrance_record(int index, s32* x, s32* y, s32* z, s32* yaw) {
    int count = 0;
    const u8* table = level_entrance_words(&count);
    if (!table || index < 0 || index >= count) return 0;
    const u8* record = table + 16 * index;
    // Joins two bytes, low byte first, and sign-extends: 0x38 followed by 0xFF is 0xFF38, which
    // reads as -200.
    auto s16_at = [record](int at) { return s32(s16(u16(record[at] | (record[at + 1] << 8)))); };
    *x = s16_at(2);
    *y = s16_at(4);
    *z = s16_at(6);
    *yaw = s16_at(10);
    return 1;
}

const u8* level_entrance_table(int* count) {
    int n = 0;
    const u8* table = level_entrance_words(&n);
    *count = table ? n : 0;
    return table;
}

// The outputs agree: either a table with a positive count, or null with 0.
void level_path_table(const u8** table, int* count) {
    int n = level_path_count();
    const u8* words = level_path_table();
    *table = n > 0 ? words : nullptr;
    *count = n > 0 && words ? n : 0;
}

const void* level_no_objects(int* count) {
    *count = 0;
    return nullptr;
}

namespace {
int g_descriptor_level = -1;
}  // namespace

int level_descriptor_level() { return g_descriptor_level; }
void level_descriptor_record(int level) { g_descriptor_level = level; }


namespace {

bool intro_watch_on() {
    static const bool on = switch_present("VORNAX_INTRO_WATCH");
    return on;
}
bool intro_file_watch_on() {
    static const bool on = switch_present("VORNAX_INTRO_WATCH");
    return on;
}

constexpr std::size_t kLevelGlobalsBytes = 204;
u8 g_globals_copy[kLevelGlobalsBytes];
u32 g_word_copy = 0;
bool g_globals_saved = false;

}  // namespace

void intro_flag_watch() {
    if (!intro_watch_on()) return;
    static bool seen = false;
    static int last = 0;
    int bit = (save_record_flags2() >> 7) & 1;
    // The first call only records the bit, so a message means a real change between two calls.
    if (seen && bit != last) std::fprintf(stderr, "  [intro] flags2 bit 7 %d -> %d\n", last, bit);
    seen = true;
    last = bit;
}

void intro_file_watch(const char* label) {
    if (!intro_file_watch_on()) return;
    // The intro overlay's shared file record, the game data's object of that
    // name (zeros without it).
    u32 file_id = 0, references = 0;
    void* data = nullptr;
    const GameDataObject* record = game_data_object("data_ov085_02130744");
    // The size is checked before the cast, so a record too short for a SharedFilePtr is reported
    // as zeros instead of being read.
    if (record && record->size >= sizeof(SharedFilePtr)) {
        const SharedFilePtr* file = reinterpret_cast<const SharedFilePtr*>(record->home);
        file_id = file->file_id;
        references = file->ref_count;
        data = file->data.get();
    }
    std::fprintf(stderr, "  [watch] %-28s data_ov085_02130744 fileID %u numRefs %u filePtr %p\n", label, file_id,
                 references, data);
}

// Block and word are copied together or not at all, and the saved flag is set only after both
// copies.
void level_globals_save_copy() {
    u8* block = level_globals_block();
    u32* word = level_globals_word();
    if (!block || !word) return;
    std::memcpy(g_globals_copy, block, kLevelGlobalsBytes);
    g_word_copy = *word;
    g_globals_saved = true;
}

// Does nothing until a copy has been saved. The flag stays set, so the same copy can be restored
// repeatedly.
void level_globals_restore_copy() {
    u8* block = level_globals_block();
    u32* word = level_globals_word();
    if (!g_globals_saved || !block || !word) return;
    std::memcpy(block, g_globals_copy, kLevelGlobalsBytes);
    *word = g_word_copy;
}

