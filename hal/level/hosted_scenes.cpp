// The hosted scene table: the scenes the host can create, their registration in
// the game's profile table, the scene-fill of raw code words, the beat table of
// graphics blocks and the live scene of the scenes' shared BeforeBehavior.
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

namespace {

const HostedScene kScenes[] = {
    {4, "SCENE_STAR_SELECT", 1},     {1, "SCENE_TITLE", 0, "g_profile_QVNT"}, {374, "SCENE_MG_CURLING", 0},
    {366, "SCENE_MG_GARRO", 0},      {368, "SCENE_MG_PACHINKO", 0},   {376, "SCENE_MG_SMARTBALL", 0},
    {378, "SCENE_MG_COIN", 0},       {390, "SCENE_MG_FLOWER", 0},     {363, "SCENE_MG_MEMORY2", 0},
    {369, "SCENE_MG_PACHINKO2", 0},  {370, "SCENE_MG_BOMROOM", 0},    {375, "SCENE_MG_CURLING2", 0},
    {380, "SCENE_MG_PANEL", 0},      {361, "SCENE_MG_CUP", 0},        {362, "SCENE_MG_MEMORY1", 0},
    {364, "SCENE_MG_SLOT1", 0},      {367, "SCENE_MG_BOOMBOX", 0},    {371, "SCENE_MG_AMIDA", 0},
    {381, "SCENE_MG_MCARLO", 0},     {386, "SCENE_MG_SQUIRMET", 0},   {387, "SCENE_MG_SPEKKSEEK", 0},
    {388, "SCENE_MG_LUCKYSTARS", 0}, {389, "SCENE_MG_ESP3D", 0},      {365, "SCENE_MG_SLOT3", 0},
    {372, "SCENE_MG_JUMP", 0},       {373, "SCENE_MG_JUMP2", 0},      {377, "SCENE_MG_SNOWBALL", 0},
    {379, "SCENE_MG_CARD", 0},       {382, "SCENE_MG_MCARLO2", 0},    {383, "SCENE_MG_ROULETTE", 0},
    {384, "SCENE_MG_TRAMPOLINE", 0}, {385, "SCENE_MG_TRAMPOLINE2", 0}, {5, "SCENE_MG_MENU", 0, "g_profile_MINIGAME"},
    {6, "SCENE_VS_MENU", 0, "g_profile_ENTRY"}, {0, "SCENE_BOOT", 0}, {360, "SCENE_MULTIBOOT", 0},
    {8, "SCENE_GAMEOVER", 0},        {2, "SCENE_DBGLVLSEL", 0, "g_profile_TITLE"}, {0, nullptr, 0},
};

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
