// The hosted scene table: the scenes the host can create (the build's scene
// rows), their registration in the game's profile table, the scene-fill of raw
// code words, the beat table of graphics blocks and the live scene of the
// scenes' shared BeforeBehavior.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/framework.h"

// The build's list of the scene rows (cmake/HostedUnits.cmake).
#include "hosted_scenes.h"

namespace {

// The scene table: one row per scene row of the build (hosted_scenes.h), in
// scene id order, then the row with no name that ends it.
template <class List> struct SceneTable;
template <class... Rows> struct SceneTable<SceneList<Rows...>> {
    static_assert((unit_detail::has_text(Rows::scene_name) && ...), "every scene row gives its scene name");
    static constexpr std::array<HostedScene, sizeof...(Rows) + 1> sorted() {
        std::array<HostedScene, sizeof...(Rows) + 1> t{
            {{static_cast<u16>(Rows::id), Rows::scene_name, static_cast<u8>(Rows::sublevel ? 1 : 0), Rows::profile}...,
             {0, nullptr, 0}}};
        // Insertion sort by id (the end row stays last).
        for (std::size_t i = 1; i < sizeof...(Rows); ++i)
            for (std::size_t j = i; j > 0 && t[j - 1].id > t[j].id; --j) {
                const HostedScene swap = t[j - 1];
                t[j - 1] = t[j];
                t[j] = swap;
            }
        return t;
    }
    static constexpr std::array<HostedScene, sizeof...(Rows) + 1> rows = sorted();
};
constexpr const HostedScene* kScenes = SceneTable<HostedScenes>::rows.data();

constexpr u32 kFillAddresses[13] = {0x0202E638, 0x0202E62C, 0x0202E5F0, 0x0202E5D0, 0x0202E3D4,
                                    0x0202E3C8, 0x0202E3A4, 0x0202E398, 0x0204357C, 0x0204349C,
                                    0x02043494, 0x02043C80, 0x02043BF0};

struct BeatTable {
    int count = 0;
    void* tables[8] = {};
} g_beat;

// The result of the scene's last graphics block call (1 until one ran), kept
// in the image so that a savestate carries it.
struct SceneTailWords {
    int result;
};
VX_IMAGE_BAND_OBJECT(SceneTailWords, vornax_band_scene_tail, 16);
VX_IMAGE_BAND_START(scene_tail_band_start) { vornax_band_scene_tail.result = 1; }
SceneRunCounters g_counters;
// The scene the frame runs and whether it was asked to end, kept in the image
// so that a savestate carries them (the scene lies in the game heap).
struct LiveSceneWords {
    P32<fBase_c> scene;
    bool kill_requested;
};
VX_IMAGE_BAND_OBJECT(LiveSceneWords, vornax_band_live_scene, 16);

u16 profile_scene_id(const SpawnInfo* profile) {
    u16 id = 0;
    std::memcpy(&id, reinterpret_cast<const u8*>(profile) + 4, sizeof id);
    return id;
}

}  // namespace

const HostedScene* hosted_scenes() { return kScenes; }

std::string hosted_scene_profile_name(const HostedScene& row) {
    constexpr const char* kPrefix = "SCENE_";
    if (row.profile) return row.profile;
    if (std::strncmp(row.name, kPrefix, std::strlen(kPrefix)) != 0) return {};
    return std::string("g_profile_") + (row.name + std::strlen(kPrefix));
}

SceneRunCounters& scene_run_counters() { return g_counters; }

void hosted_scene_register_all() {
    int registered = 0;
    for (const HostedScene* row = kScenes; row->name; ++row) {
        SpawnInfo* profile = hosted_scene_profile(row->id);
        HostedSceneFactory* factory = hosted_scene_factory(row->id);
        if (!profile || !factory) continue;  // the class is not in this build
        const u16 says = profile_scene_id(profile);
        if (says != row->id) {
            std::fprintf(stderr, "  [scene] %s: SpawnInfo at %p says id %u, the spawn table says %u -- WRONG RECORD\n",
                         row->name, static_cast<void*>(profile), says, row->id);
            continue;
        }
        profile->factory = factory;
        profile_table().get()[row->id] = profile;
        hosted_scene_seat(row->id, profile);
        ++registered;
    }
    std::fprintf(stderr, "[scene] %d scene classes registered (ov003, ov005, ov006, ov007, ov075)\n", registered);
}

void hosted_scenes_register() { hosted_scene_register_all(); }

const char* hosted_scene_name(int id) {
    for (const HostedScene* row = kScenes; row->name; ++row)
        if (row->id == id) return row->name;
    return "?";
}

int scene_is_hosted(int id) {
    if (id < 0 || id > 511) return 0;
    return profile_record(static_cast<u16>(id)) ? 1 : 0;
}

int port_scene_fill_rom(u32* words, int count) {
    int raw = 0;
    for (int i = 0; i < count; ++i) {
        int row = -1;
        for (int k = 0; k < 13; ++k)
            if (words[i] == kFillAddresses[k]) row = k;
        const u32 body = row >= 0 ? scene_fill_rom_body(row) : 0;
        if (body)
            words[i] = body;
        else
            ++raw;
    }
    return raw;
}

int port_beat_register_graph(void* table) {
    for (int i = 0; i < g_beat.count; ++i)
        if (g_beat.tables[i] == table) return i;
    if (g_beat.count >= 8) return 8;
    g_beat.tables[g_beat.count] = table;
    return g_beat.count++;
}

bool beat_table_holds(const void* table) {
    for (int i = 0; i < g_beat.count; ++i)
        if (g_beat.tables[i] == table) return true;
    return false;
}

namespace {

// A block counts as registered when its four-slot table (its word 0) is in the
// beat table; a scene that registered the block object itself counts too.
bool block_registered(void* block) {
    if (beat_table_holds(block)) return true;
    u32 table = 0;
    std::memcpy(&table, block, sizeof table);
    return table != 0 && beat_table_holds(reinterpret_cast<void*>(static_cast<std::uintptr_t>(table)));
}

}  // namespace

int graph_block_tail() {
    static const bool off = switch_present("VORNAX_GRAPH_BLOCK_OFF");
    void* block = game_graphics_block();
    if (!off && block && block_registered(block)) {
        vornax_band_scene_tail.result = graphics_block_call_int(block, 2);
        return vornax_band_scene_tail.result;
    }
    vornax_band_scene_tail.result = 1;
    return 1;
}

int graph_block_tail_result() { return vornax_band_scene_tail.result; }

void graph_block_face_count(int slot, void* block) {
    if (slot >= 0 && slot < 4) ++g_counters.face[slot];
    if (block != game_graphics_block()) ++g_counters.face_wrong_block;
}

bool scene_before_behavior_body(fBase_c* scene) {
    const bool open = dScene_c_BeforeBehavior(scene);
    ++g_counters.before_behavior_asked;
    if (open) ++g_counters.before_behavior_opened;
    vornax_band_live_scene.scene = scene;
    if (scene->shouldBeKilled) vornax_band_live_scene.kill_requested = true;
    return open;
}

int scene_kill_request() {
    LiveSceneWords& w = vornax_band_live_scene;
    if (!w.scene) return 0;
    w.scene->shouldBeKilled = 1;
    w.kill_requested = true;
    return 1;
}
int scene_kill_requested() { return vornax_band_live_scene.kill_requested ? 1 : 0; }
void scene_kill_clear() { vornax_band_live_scene.kill_requested = false; }
void* scene_live() { return vornax_band_live_scene.scene.get(); }
u32 scene_before_behavior_count() { return g_counters.before_behavior_asked; }
