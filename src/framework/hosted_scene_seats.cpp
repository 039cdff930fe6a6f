#include "hosting/seats/hosted_scene_seats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/census.h"
#include "hosting/seats/fader_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/minigame_module_seats.h"
#include "platform/env.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/mg_games.h"
#include "src/minigames/hosting/mg_hosting.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/download_play_scene.h"
#include "src/scenes/scene_handover.h"
#include "src/scenes/title_scene.h"
#include "src/versus/vs_entry_seat.h"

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

bool switch_starts_with_zero(const char* name) {
    const char* v = env_get(name);
    return v && v[0] == '0';
}

bool g_ov003_done, g_title_done;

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
void ov003_once() {
    if (g_ov003_done) return;
    g_ov003_done = true;
    module_check_and_relink(3);
}

SceneSlotCounters& starsel() { return scene_run_counters().starsel; }
SceneSlotCounters& gameover() { return scene_run_counters().gameover; }

s32 starsel_init(void* self) {
    ++starsel().init;
    cshim_dScStarSel_c_InitResources(static_cast<dScStarSel_c*>(self));
    return 1;
}
s32 starsel_cleanup(void* self) { return ++starsel().cleanup, cshim_dScStarSel_c_CleanupResources(static_cast<dScStarSel_c*>(self)); }
s32 starsel_behavior(void* self) { return ++starsel().behavior, cshim_dScStarSel_c_Behavior(static_cast<dScStarSel_c*>(self)); }
s32 starsel_render(void* self) { return ++starsel().render, cshim_dScStarSel_c_Render(static_cast<dScStarSel_c*>(self)); }
s32 starsel_render_noop(void*) { return ++starsel().render_noop, 1; }

s32 gameover_init(void* self) { return ++gameover().init, cshim_dScGameOver_c_InitResources(static_cast<dScGameOver_c*>(self)); }
s32 gameover_cleanup(void*) { return ++gameover().cleanup, 1; }
s32 gameover_behavior(void* self) { return ++gameover().behavior, cshim_dScGameOver_c_Behavior(static_cast<dScGameOver_c*>(self)); }
s32 gameover_render(void* self) { return ++gameover().render, cshim_dScGameOver_c_Render(static_cast<dScGameOver_c*>(self)); }

u32 g_gameover_table_after;
CompleteDestructor::entry_type* dbase_complete() { return dbase_seat().get<CompleteDestructor>(); }
void* gameover_d2(void* self, u32 ignored) {
    ++gameover().d2;
    void* r = dbase_complete()(self, ignored);
    g_gameover_table_after = *static_cast<const u32*>(self);
    return r;
}
void* gameover_d0(void* self) {
    ++gameover().d0;
    return dbase_seat().get<DeletingDestructor>()(self);
}

// The debug level select counts every slot it implements; its complete
// destructor is the process base's, after which it records word 0.
u32 g_dbglvlsel_table_after;
SceneSlotCounters& dbglvlsel() { return scene_run_counters().dbglvlsel; }
dScDbgLvlSel_c* dbglvlsel_of(void* self) { return static_cast<dScDbgLvlSel_c*>(self); }
s32 dbglvlsel_init(void* self) { return ++dbglvlsel().init, cshim_dScDbgLvlSel_c_InitResources(dbglvlsel_of(self)); }
s32 dbglvlsel_cleanup(void* self) {
    return ++dbglvlsel().cleanup, cshim_dScDbgLvlSel_c_CleanupResources(dbglvlsel_of(self));
}
s32 dbglvlsel_behavior(void* self) { return ++dbglvlsel().behavior, cshim_dScDbgLvlSel_c_Behavior(dbglvlsel_of(self)); }
s32 dbglvlsel_render(void* self) { return ++dbglvlsel().render, cshim_dScDbgLvlSel_c_Render(dbglvlsel_of(self)); }
bool dbglvlsel_pending_destroy(void* self) {
    ++dbglvlsel().pending_destroy;
    cshim_dScDbgLvlSel_c_OnPendingDestroy(dbglvlsel_of(self));
    return false;
}
void* dbglvlsel_d2(void* self, u32 ignored) {
    ++dbglvlsel().d2;
    void* r = dbase_complete()(self, ignored);
    g_dbglvlsel_table_after = *static_cast<const u32*>(self);
    return r;
}
void* dbglvlsel_d0(void* self) {
    ++dbglvlsel().d0;
    return dbase_seat().get<DeletingDestructor>()(self);
}

SceneSlotCounters& title() { return scene_run_counters().title; }
s32 title_init_noop(void*) { return ++scene_run_counters().init_noop, 1; }
s32 title_render_noop(void*) { return ++title().render_noop, 1; }
dScQVNT_c* title_of(void* self) { return static_cast<dScQVNT_c*>(self); }
s32 title_init(void* self) { return ++title().init, cshim_dScQVNT_c_InitResources(title_of(self)); }
s32 title_cleanup(void* self) { return ++title().cleanup, cshim_dScQVNT_c_CleanupResources(title_of(self)); }
s32 title_render(void* self) { return ++title().render, cshim_dScQVNT_c_Render(title_of(self)); }
bool title_pending_destroy(void*) { return ++title().pending_destroy, false; }
// The title's host gate: versus is not offered, so a verdict of 6 (versus)
// becomes 2 and the title starts over before its own behaviour sees it.
s32 title_behavior(void* self) {
    ++title().behavior;
    if (s32* verdict = title_verdict_word(title_of(self)); verdict && *verdict == 6) {
        *verdict = 2;
        std::fputs("[title] VS refused (multiplayer is disabled): verdict 6 -> 2, the title restarts\n", stderr);
    }
    return cshim_dScQVNT_c_Behavior(title_of(self));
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

u32 gameover_table_after_destruction() { return g_gameover_table_after; }
u32 dbglvlsel_table_after_destruction() { return g_dbglvlsel_table_after; }

void seat_dScStarSel_c(SpawnInfo*) {
    ov003_once();
    ProcessSeat& t = image_scene_table(4);
    scene_base_slots(t);
    t.put<InitResources>(&starsel_init);
    t.put<CleanupResources>(&starsel_cleanup);
    t.put<Behavior>(&starsel_behavior);
    t.put<Render>(switch_starts_with_zero("VORNAX_SCENE_SLOT9") ? &starsel_render_noop : &starsel_render);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.put<CompleteDestructor>(census_wrapper<&cshim_dScStarSel_c_Dtor>);
    t.put<DeletingDestructor>(deleting_destructor<&cshim_dScStarSel_c_Dtor>);
}

void seat_dScGameOver_c(SpawnInfo*) {
    ov003_once();
    ProcessSeat& t = image_scene_table(8);
    scene_base_slots(t);
    t.put<InitResources>(&gameover_init);
    t.put<CleanupResources>(&gameover_cleanup);
    t.put<Behavior>(&gameover_behavior);
    t.put<Render>(&gameover_render);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.put<CompleteDestructor>(&gameover_d2);
    t.put<DeletingDestructor>(&gameover_d0);
}

void seat_dScDbgLvlSel_c(SpawnInfo*) {
    ov003_once();
    ProcessSeat& t = image_scene_table(2);
    scene_base_slots(t);
    t.put<InitResources>(&dbglvlsel_init);
    t.put<CleanupResources>(&dbglvlsel_cleanup);
    t.put<Behavior>(&dbglvlsel_behavior);
    t.put<Render>(&dbglvlsel_render);
    t.put<OnPendingDestroy>(&dbglvlsel_pending_destroy);
    t.put<CompleteDestructor>(&dbglvlsel_d2);
    t.put<DeletingDestructor>(&dbglvlsel_d0);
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

void seat_dScQVNT_c(SpawnInfo*) {
    if (!g_title_done) {
        g_title_done = true;
        title_layout_check(title_layout_symbols());
        fader_seat();
        if (switch_present("VORNAX_EA6C_SELFTEST")) fader_dummy_selftest();
        module_check_and_relink(7);
    }
    ProcessSeat& t = image_scene_table(1);
    scene_base_slots(t);
    t.put<InitResources>(switch_starts_with_zero("VORNAX_SCENE_SLOT0") ? &title_init_noop : &title_init);
    t.put<CleanupResources>(&title_cleanup);
    t.put<Behavior>(&title_behavior);
    t.put<Render>(switch_starts_with_zero("VORNAX_SCENE_SLOT9") ? &title_render_noop : &title_render);
    t.put<OnPendingDestroy>(&title_pending_destroy);
    t.put<CompleteDestructor>(census_wrapper<&cshim_dScQVNT_c_Dtor>);
    t.put<DeletingDestructor>(deleting_destructor<&cshim_dScQVNT_c_Dtor>);

    title_module_tables_seat();
    // The scene's graph callback dispatches through the host's own table, which
    // the beat must know so that the display gate asks it.
    port_beat_register_graph(const_cast<GraphicsBlockSeat*>(&title_graph_callback_seat()));
}

void hosted_scene_seat(u16 id, SpawnInfo* profile) {
    switch (id) {
        case 4: seat_dScStarSel_c(profile); break;
        case 8: seat_dScGameOver_c(profile); break;
        case 2: seat_dScDbgLvlSel_c(profile); break;
        case 1: seat_dScQVNT_c(profile); break;
        case 0: seat_dScBoot_c(); break;
        case 360: seat_dScMB_c(); break;
        case 6: VsEntry_Seat(); break;
        // The menu's set-up is its module's own; a minigame's begins with the
        // framework's graphics block.
        case 5: mg_seat_menu_scene(); break;
        default:
            // A minigame's set-up is its hosting row's fill; a test program's
            // own game seats its own table.
            if (mg_game_row(id)) {
                mg_seat_graphics_block();
                mg_game_seat(id);
            } else {
                mg_scene_fill(id);
            }
            break;
    }
}
