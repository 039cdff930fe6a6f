/*
 * Plays a minimal minigame whose slot functions note each call, most of them then handing over to
 * the base's body, so that a test can read how the framework drove a record. The seat starts as
 * the base's table with chosen slots replaced, and the factory makes records on it from the game
 * heap. The log is global and outlives the records, so its counts add up across a retry, while
 * `frames` and `askedMenu` belong to one record.
 */
#include "tests/support/mg_test_game.h"

#include <new>

#include "src/framework/heap.h"
#include "src/hud/hud_services.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/minigames/framework/mg_games.h"
#include "render/twod/twod_services.h"
#include "src/twod/vram_banks.h"

namespace {

using namespace slot;

MgTestGameLog g_log;
constexpr u16 kKeyB = 0x0002;  // the console's key layout

Heap* game_heap_now() { return static_cast<Heap*>(Memory::game_heap()); }
u32 heap_free() { return game_heap_now() ? slot_call<heap_slot::GetTotalFreeSize>(game_heap_now()) : 0; }

void add(std::string& to, int slot) { to += (to.empty() ? "" : " ") + std::to_string(slot); }

void note(int slot) {
    ++g_log.calls[slot];
    // The limit counts characters, three for a space and two digits; one-digit slots take two, so
    // more of them fit.
    if (g_log.order.size() < 64 * 3) add(g_log.order, slot);
    // The "7" stands for the slot 7 call that comes before slot 6 in a frame; the next line then
    // appends 6, giving "7 6".
    if (slot == 6 && g_log.calls[6] == 1) g_log.first_behavior = "7";
    if (!g_log.first_behavior.empty() && g_log.first_behavior.size() < 12 * 3) add(g_log.first_behavior, slot);
    g_log.last.push_back(slot);
    if (g_log.last.size() > 6) g_log.last.erase(g_log.last.begin());
}

MgTestGame* game_of(void* self) { return static_cast<MgTestGame*>(self); }
const MgBaseSeat& base() { return mg_base_seat(); }

bool before_init(void* self) {
    note(1);
    // Looked up before and after the base's body, so a buffer that was already there is not
    // counted as an allocation.
    const bool had = MgGetWorkBuffer() != nullptr;
    const bool r = base().get<BeforeInitResources>()(self);
    if (!had && MgGetWorkBuffer()) ++g_log.work_buffer_allocations;
    g_log.engine_3d_after_slot1 = GX::Is3DEnabled() != 0;
    return r;
}
s32 init(void* self) {
    note(0);
    // The factory leaves these two alone, so a record's counting starts here.
    game_of(self)->frames = 0;
    game_of(self)->askedMenu = 0;
    return 1;
}
// The comma runs note() first, so slots the base calls from inside its body are logged after this
// one.
void after_init(void* self, s32 outcome) { note(2), base().get<AfterInitResources>()(self, outcome); }
bool before_cleanup(void* self) { return note(4), base().get<BeforeCleanupResources>()(self); }
s32 cleanup(void*) { return note(3), 1; }
void after_cleanup(void* self, s32 outcome) {
    note(5);
    const bool had = MgGetWorkBuffer() != nullptr;
    // The record is freed inside a completed cleanup: nothing of it is read
    // after the base's body.
    if (outcome == kOutcomeDone) {
        base().get<AfterCleanupResources>()(self, outcome);
        g_log.buffer_after_slot5 = MgGetWorkBuffer() != nullptr;
        // Read once the base has given the record's block back, so it can be held against
        // heap_free_at_factory.
        g_log.heap_free_after_destroy = heap_free();
        return;
    }
    base().get<AfterCleanupResources>()(self, outcome);
    if (had && !MgGetWorkBuffer()) g_log.slot5_freed_for_other = true;
}
bool before_behavior(void* self) { return note(7), base().get<BeforeBehavior>()(self); }
s32 behavior(void* self) {
    note(6);
    MgTestGame* game = game_of(self);
    ++game->frames;
    // B asks for this game again, as a retry does: the scene change makes a
    // new record through the registry.
    if (game_keys_pressed(GetLocalPlayerIndex()) & kKeyB) {
        // Every press is counted, but only the first in the whole log asks for the scene. The
        // count is not the record's, so a press in the retried game does not start another retry.
        if (!g_log.b_presses++) {
            g_log.b_first_frame = static_cast<int>(game->frames);
            Scene::StartSceneFade(kMgTestGameScene, 0, 0);
        }
    }
    const u8* touch = hud_touch_record(GetLocalPlayerIndex());  // touching, new touch, x, y
    // Needs a touch that is also new; askedMenu then holds this record to one request, while a
    // later record may ask again.
    if (touch && touch[0] && touch[1] && !game->askedMenu) {
        game->askedMenu = 1;
        g_log.scene_requested = true;
        ++g_log.menu_requests;
        Scene::StartSceneFade(5, 0, 0);
    }
    return 1;
}
void after_behavior(void* self, s32 outcome) { note(8), base().get<AfterBehavior>()(self, outcome); }
bool before_render(void* self) { return note(10), base().get<BeforeRender>()(self); }
s32 render(void*) { return note(9), 1; }
void after_render(void* self, s32 outcome) { note(11), base().get<AfterRender>()(self, outcome); }
void destroy(MgTestGame* self) {
    note(16);
    ++g_log.destroyed;
    // The frame count has to be taken before Destroy() ends the record.
    g_log.record_frames.push_back(self->frames);
    self->Destroy();
}
void open_panel(void* self) { note(27), base().get<mg_slot::OnHitByMegaChar>()(self); }
// Counted only: the base's body is not run for this slot.
void start_round(void*, s32) { note(18); }
s32 hook1(void* self) { return note(22), base().get<mg_slot::GraphHook1>()(self); }
s32 hook0(void* self) { return note(23), base().get<mg_slot::GraphHook0>()(self); }
s32 sync_panel(void* self) { return note(24), base().get<mg_slot::SyncResultsPanel>()(self); }
s32 playing(void* self) { return note(25), base().get<mg_slot::IsPlaying>()(self); }
void panel_shown(void* self) { note(29), base().get<mg_slot::ShowResultsPanel>()(self); }
void panel_hidden(void* self) { note(30), base().get<mg_slot::HideResultsPanel>()(self); }

// Does nothing, because mg_test_game_seat() builds the table on its first use.
void seat_test_game() {}

}  // namespace

MgTestGameLog& mg_test_game_log() { return g_log; }

const MgBaseSeat& mg_test_game_seat() {
    static const MgBaseSeat seat = [] {
        MgBaseSeat s{};
        // The base's entries must go in first: copied later, they would overwrite the slots put
        // below.
        mg_base_seat_into(s);
        s.put<BeforeInitResources>(&before_init);
        s.put<InitResources>(&init);
        s.put<AfterInitResources>(&after_init);
        s.put<BeforeCleanupResources>(&before_cleanup);
        s.put<CleanupResources>(&cleanup);
        s.put<AfterCleanupResources>(&after_cleanup);
        s.put<BeforeBehavior>(&before_behavior);
        s.put<Behavior>(&behavior);
        s.put<AfterBehavior>(&after_behavior);
        s.put<BeforeRender>(&before_render);
        s.put<Render>(&render);
        s.put<AfterRender>(&after_render);
        s.put<CompleteDestructor>(census_wrapper<&destroy>);
        s.put<mg_slot::OnHitByMegaChar>(&open_panel);
        s.put<mg_slot::StartRound>(&start_round);
        s.put<mg_slot::GraphHook1>(&hook1);
        s.put<mg_slot::GraphHook0>(&hook0);
        s.put<mg_slot::SyncResultsPanel>(&sync_panel);
        s.put<mg_slot::IsPlaying>(&playing);
        s.put<mg_slot::ShowResultsPanel>(&panel_shown);
        s.put<mg_slot::HideResultsPanel>(&panel_hidden);
        return s;
    }();
    return seat;
}

fBase_c* mg_test_game_factory() {
    g_log.heap_free_at_factory = heap_free();
    void* block = Memory::operator_new(sizeof(MgTestGame));
    if (!block) return nullptr;
    // The block is sized for the whole MgTestGame but only an fBase_c is constructed in it;
    // Construct() then builds the rest on the test's seat. A failed allocation returns null before
    // this, with `constructed` unchanged.
    auto* game = static_cast<MgTestGame*>(new (block) fBase_c);
    game->Construct(mg_test_game_seat());
    ++g_log.constructed;
    // Read after Construct(), which takes these launch values in.
    g_log.launch_word12 = game->launchWord12;
    g_log.high_score = game->highScore;
    g_log.name_text = game->nameText;
    return game;
}

extern "C" const MgGameRow mg_test_game_row = {kMgTestGameScene, &mg_test_game_factory, &seat_test_game};
