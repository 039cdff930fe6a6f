// The scenes' shared base-slot bodies, the scene-fill rows' bodies, the
// title's host parts its row names, and the seat step of the scene
// registration.
#include "hosting/seats/hosted_scene_seats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/fader_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/units/scene_unit.h"
#include "hosting/seats/minigame_module_seats.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/mg_games.h"
#include "src/scenes/scene_handover.h"
#include "src/scenes/title_scene.h"

namespace {

using namespace slot;

// ---- The shared base-slot bodies ----

bool before_init(void* self) { return dScQVNT_c_BeforeInitResources(static_cast<dScene_c*>(self)); }
bool before_behavior(void* self) {
    fBase_c* scene = static_cast<fBase_c*>(self);
    const bool open = scene_before_behavior_body(scene);
    title_gate_report("beh", self, open);
    return open;
}
void after_behavior(void*, s32) { ++scene_run_counters().after_behavior; }
bool before_render(void* self) {
    const bool open = static_cast<dScene_c*>(self)->BeforeRender();
    title_gate_report("ren", self, open);
    return open;
}

// The file-select summary's five symbols the title's layout check compares.
constexpr const char* kTitleLayoutNames[5] = {"data_0209b33c", "data_0209b340", "data_0209b34b", "data_0209b34e",
                                              "data_0209b3d8"};

// Where the game's data holds the five symbols; not hosted unless it holds
// them all.
TitleLayout title_layout_symbols() {
    TitleLayout l{true, {}};
    for (int i = 0; i < 5; ++i) {
        const GameDataObject* o = game_data_object(kTitleLayoutNames[i]);
        if (!o || !o->home) return {};
        l.address[i] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(o->home));
    }
    return l;
}

// A title module table by name with at least `words` words; null when the
// game's data lacks it or it is shorter.
u32* title_module_words(const char* name, u32 words) {
    const GameDataObject* o = game_data_object(name);
    return o && o->home && o->size >= 4 * words ? reinterpret_cast<u32*>(o->home) : nullptr;
}

// The title module's tables take the host's entries: the graph-callback table
// (data_ov007_021032b0: 0 the shared default body, 1 and 3 the step that
// returns 1, 2 the title's graph callback), which joins the beat; the front
// end's six-entry service table (the first six of data_ov007_02103290's
// eight words); the engine's allocation and free hooks (data_ov007_02103254,
// data_ov007_02103258).
void title_module_tables_seat() {
    if (u32* table = title_module_words("data_ov007_021032b0", 4)) {
        std::memcpy(table, title_graph_callback_seat().word, sizeof(GraphicsBlockSeat));
        port_beat_register_graph(table);
    }
    u32 services[6];  // the table's six 32-bit entry words
    std::memcpy(services, &front_end_services(), sizeof services);
    if (u32* table = title_module_words("data_ov007_02103290", 8)) std::memcpy(table, services, sizeof services);
    if (u32* hook = title_module_words("data_ov007_02103254", 1)) *hook = services[0];
    if (u32* hook = title_module_words("data_ov007_02103258", 1)) *hook = services[1];
}
}  // namespace

void scene_base_slots_into(ProcessSeat& t) {
    const ProcessSeat& scene = dscene_seat();
    t.put<BeforeInitResources>(&before_init);
    t.put<AfterInitResources>(entry<AfterInitResources, &dBase_c::AfterInitResources>);
    t.word[4] = scene.word[4];
    t.word[5] = scene.word[5];
    t.put<BeforeBehavior>(&before_behavior);
    t.put<AfterBehavior>(&after_behavior);
    t.put<BeforeRender>(&before_render);
    t.put<AfterRender>(empty<AfterRender>);
    t.put<Virtual34>(entry<Virtual34, &fBase_c::Virtual34>);
    t.put<Virtual38>(entry<Virtual38, &fBase_c::Virtual38>);
    t.put<OnHeapCreated>(returns<OnHeapCreated, true>);
}

// The scene-fill address table's rows, in its order (hal/level's
// port_scene_fill_rom): each is the cartridge's body of one slot the scene
// classes share. -1 is the shared body that answers 1.
constexpr int kFillRowSlot[13] = {-1, 15, 14, 13, 5, 4, 3, 2, 11, 10, 8, 7, 1};

u32 scene_fill_rom_body(int row) {
    if (row < 0 || row >= 13) return 0;
    const int slot = kFillRowSlot[row];
    if (slot < 0) return p32_narrow(reinterpret_cast<const void*>(&DefaultSlotReturnOne));
    ProcessSeat base{};
    scene_base_slots_into(base);
    base.word[3] = dscene_seat().word[3];
    return base.word[slot];
}

void title_layout_check(const TitleLayout& l) {
    if (!l.hosted) return;
    static const s32 offsets[5] = {0, 4, 15, 18, 156};
    for (int i = 0; i < 5; ++i) {
        const s32 at = static_cast<s32>(l.address[i] - l.address[0]);
        if (at != offsets[i])
            std::fprintf(stderr, "  [scene] L2 PACK BROKEN: %s at +%d, ROM says +%d\n", kTitleLayoutNames[i], at,
                         offsets[i]);
    }
}

s32 title_gated_behavior(dScQVNT_c* self) {
    if (s32* verdict = title_verdict_word(self); verdict && *verdict == 6) {
        *verdict = 2;
        std::fputs("[title] VS refused (multiplayer is disabled): verdict 6 -> 2, the title restarts\n", stderr);
    }
    return cshim_dScQVNT_c_Behavior(self);
}

void title_scene_once() {
    title_layout_check(title_layout_symbols());
    fader_seat();
    if (switch_present("VORNAX_EA6C_SELFTEST")) fader_dummy_selftest();
}

void title_scene_tables_seat() {
    title_module_tables_seat();
    // The scene's graph callback dispatches through the host's own table, which
    // the beat must know so that the display gate asks it.
    port_beat_register_graph(const_cast<GraphicsBlockSeat*>(&title_graph_callback_seat()));
}

void hosted_scene_seat(u16 id, SpawnInfo*) {
    // A test program's own game seats its own table after the framework's
    // graphics block; every other id is its scene row's.
    if (mg_game_row(id)) {
        mg_seat_graphics_block();
        mg_game_seat(id);
        return;
    }
    if (const SceneEntry* row = scene_class_row(id)) row->seat();
}
