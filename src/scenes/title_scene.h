// The title and file-select scene (dScQVNT_c, scene 1): a thin scene around
// the title engine (src/title). It prepares both displays, hands the engine
// its frames and the display callback, and turns the engine's exit code into
// the next scene: the title again, an adventure on save file 0-2, the versus
// entry (with its heap) or the minigame menu. The resume word and the scene
// state byte it keeps in the file select's summary table carry over to the
// next title scene.
//
// Start: InitResources. Stop: CleanupResources (the engine's teardown). State:
// the scene record (the display callback and the draw-nothing fader at their
// cartridge offsets); the versus heap's pointer is in an image band and its
// record and arena lie in the console's own reserved range; the pending music
// is the file select's. Game thread.
#pragma once

#include <cstddef>

#include "hosting/seats/slots.h"
#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"

struct Heap;
namespace title {
struct TitleServiceTable;
}

struct dScQVNT_c : dScene_c {
    // The display callback: only its table word (slot 2 runs the engine's draw hook).
    struct graphCallback_c {
        using seat_interface = GraphicsBlockInterface;
        u32 seat;
    };
    graphCallback_c graphCallback;
    dFdDummy_c fader;  // draws nothing: the engine draws its own fades

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Gives the fader back and ends as the process base.
    void Destroy();
};
static_assert(sizeof(dScQVNT_c) == 100);
static_assert(offsetof(dScQVNT_c, graphCallback) == 80 && offsetof(dScQVNT_c, fader) == 84);

inline constexpr u16 kTitleScene = 1;

// The engine's exit codes the behaviour acts on.
enum TitleResult : u32 {
    kTitleRestart = 2,
    kTitleFile0 = 3,
    kTitleFile2 = 5,
    kTitleVersus = 6,
    kTitleMinigames = 7,
};

// The versus heap's fixed arena in the console's main memory.
inline constexpr u32 kVersusHeapBegin = 0x0211D9C0, kVersusHeapEnd = 0x02140D80;
inline constexpr u32 kVersusHeapBytes = kVersusHeapEnd - kVersusHeapBegin;
static_assert(kVersusHeapBytes == 144320);

// The base address the game's text routines add to message offsets, in the
// console image; the title copies the loaded message bank's base into it.
u32& MessageTextBase();

// The factory: 100 bytes from the game heap, the process base bound to the
// scene's table (flags 0x05), the callback's table and the fader in place.
fBase_c* dScQVNT_c_factory();

// The display callback's table (slots 0-3) and its slot 2.
const GraphicsBlockSeat& title_graph_callback_seat();
u32 dScQVNT_c_GraphCallback2(dScQVNT_c::graphCallback_c* self);

// The engine's exit code word (the host gate rewrites a versus request); null
// while the engine has no record.
s32* title_verdict_word(dScQVNT_c* title);

// The front end's six services as the engine's init takes them.
const title::TitleServiceTable& front_end_services();

// The title's host parts: its behaviour behind the host gate (versus is not
// offered, so a verdict of 6, versus, becomes 2 and the title starts over
// before its own behaviour sees it), its one-time work (the layout check, the
// fader seat and self-test) and, at every seating, the title module's tables
// and the graph callback's table in the beat.
s32 title_gated_behavior(dScQVNT_c* self);
void title_scene_once();
void title_scene_tables_seat();

// The title's layout check of its five symbols ("L2 PACK BROKEN" lines).
struct TitleLayout {
    bool hosted;  // false: the image holds no title data yet
    u32 address[5];
};
void title_layout_check(const TitleLayout& layout);

// Scene 1: its own slots count into the run's title counters, its behaviour
// behind the host gate; VORNAX_SCENE_SLOT0 and VORNAX_SCENE_SLOT9 starting
// with zero put the counted no-ops in slots 0 and 9; its own factory; once,
// its one-time work and overlay 7's check; at every seating, its module's
// tables.
struct dScQVNT_c_scene_row : SceneRow {
    using cls = dScQVNT_c;
    static constexpr int id = kTitleScene;
    static constexpr const char* table_key = "scenes.tables.title";
    static constexpr const char* scene_name = "SCENE_TITLE";
    static constexpr const char* profile = "g_profile_QVNT";
    static constexpr auto factory = &dScQVNT_c_factory;
    using once = Calls<&title_scene_once>;
    static constexpr int module = 7;
    using after = Calls<&title_scene_tables_seat>;
    static constexpr auto census_target = &dScQVNT_c::Destroy;
    static SceneSlotCounters& counters() { return scene_run_counters().title; }
    static u32& init_noops() { return scene_run_counters().init_noop; }
    using C = SceneSlotCounters;
    using own = OwnSlots<UnlessSwitchZero<kSceneSlot0Switch, CountedShared<slot::InitResources, &init_noops, 1>,
                                          Counted<slot::InitResources, &C::init, &dScQVNT_c::InitResources>>,
                         Counted<slot::CleanupResources, &C::cleanup, &dScQVNT_c::CleanupResources>,
                         Counted<slot::Behavior, &C::behavior, &title_gated_behavior>,
                         UnlessSwitchZero<kSceneSlot9Switch, CountedReturns<slot::Render, &C::render_noop, 1>,
                                          Counted<slot::Render, &C::render, &dScQVNT_c::Render>>,
                         CountedReturns<slot::OnPendingDestroy, &C::pending_destroy, false>>;
};

// The versus heap (null when absent); destroyed at every title start.
Heap* versus_heap();
