/*
 * Swaps the console code words of a minigame slot table for host entries. A list pairs console
 * addresses with counting seats, and the word walks write the seat over each word that matches a
 * row. mg_fill_framework_slots chains the steps: graphics block, scene fill, then the framework
 * list over the same table. A framework seat adds to the one shared counter set under its slot's
 * index and then runs its body. mg_count_raw_words tells how many words of a table are still
 * console addresses.
 */
#include "src/minigames/hosting/mg_seat_lists.h"

#include <array>

#include "hosting/seats/census.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/heap.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_counting_slots.h"
#include "hosting/seats/minigame_module_seats.h"
#include "src/minigames/hosting/mg_hosting.h"

namespace {

using namespace slot;
using namespace mg_slot;

MgHitCounters g_shared_hits;

MgHitCounters& shared() { return g_shared_hits; }

// The framework's bodies that the list runs beyond dScMgBase_c's own methods.
s32 default_step(dScMgBase_c*) { return 1; }
s32 nothing_zero(dScMgBase_c*) { return 0; }
void base_restart(dScMgBase_c*, s32) {}
bool pending_destroy(dScMgBase_c*) { return false; }
// Calls dtor_census_count while the object still stands, then Destroy. Unlike destroy_then_free it
// has no FreeToHeap call, and the slot's u32 argument is ignored.
void* census_then_destroy(dScMgBase_c* self, u32) {
    dtor_census_count(self);
    self->Destroy();
    return self;
}
// Destroy must run before FreeToHeap, which gives up the storage it works on. The returned pointer
// is then just an address and must not be dereferenced.
void* destroy_then_free(dScMgBase_c* self) {
    self->Destroy();
    Memory::FreeToHeap(self, static_cast<Heap*>(Memory::game_heap()));
    return self;
}

// S fixes both the argument list that B must accept and the counter that goes up, so a row with
// the wrong slot name would count under another slot.
template <class S, auto B> MgSeatRow row(u32 console) { return {console, mg_counted_word<S, B, &shared>()}; }

// Slots that share a body still need their own rows: default_step serves Behavior and Render, but
// 0x020B0618 and 0x020B04EC are different words and count separately. Keep the console words
// unique, because the lookup stops at the first match.
std::array<MgSeatRow, 28> build_framework_list() {
    return {{
        row<BeforeInitResources, &mg_counting_before_init_resources>(0x020B0930),
        row<AfterInitResources, &dScMgBase_c::AfterInitResources>(0x020B08F0),
        row<AfterCleanupResources, &dScMgBase_c::AfterCleanupResources>(0x020B0840),
        row<Behavior, &default_step>(0x020B0618),
        row<BeforeBehavior, &mg_counting_before_behavior>(0x020B0620),
        row<Render, &default_step>(0x020B04EC),
        row<BeforeRender, &dScMgBase_c::BeforeRender>(0x020B04F4),
        row<OnPendingDestroy, &pending_destroy>(0x020B04E8),
        row<CompleteDestructor, &census_then_destroy>(0x020B2A84),
        row<DeletingDestructor, &destroy_then_free>(0x020B2A18),
        row<StartRound, &base_restart>(0x020B299C),
        row<CanStartRound, &dScMgBase_c::CanStartRound>(0x020B2994),
        row<OnNewRecord, &nothing_zero>(0x020B2990),
        row<GetScoreBand, &nothing_zero>(0x020B298C),
        row<GraphHook1, &default_step>(0x020AE198),
        row<GraphHook0, &default_step>(0x020AE1A0),
        row<SyncResultsPanel, &dScMgBase_c::SyncResultsPanel>(0x020AE140),
        row<IsPlaying, &dScMgBase_c::IsPlaying>(0x020AE128),
        row<GetSceneKind, &dScMgBase_c::GetSceneKind>(0x020B04E0),
        row<mg_slot::OnHitByMegaChar, &dScMgBase_c::OnHitByMegaChar>(0x020AF27C),
        row<CloseResults, &dScMgBase_c::CloseResults>(0x020AF04C),
        row<ShowResultsPanel, &dScMgBase_c::ShowResultsPanel>(0x020AF094),
        row<HideResultsPanel, &dScMgBase_c::HideResultsPanel>(0x020AEED8),
        row<SetupSubScreenBg, &dScMgBase_c::SetupSubScreenBg>(0x020B2880),
        row<SetupMainScreenBg, &dScMgBase_c::SetupMainScreenBg>(0x020B27F4),
        row<SetupScreens, &dScMgBase_c::SetupScreens>(0x020B265C),
        row<WriteBgTiles, &dScMgBase_c::WriteBgTiles>(0x020AE3B4),
        row<HasSpawnFlag, &dScMgBase_c::HasSpawnFlag>(0x020AD660),
    }};
}

// Indexed by the slot numbers that the hit counters use, so the order must follow them.
constexpr const char* kSlotNames[kMgHitSlots] = {
    "InitResources", "BeforeInitResources", "AfterInitResources", "CleanupResources", "BeforeCleanupResources",
    "AfterCleanupResources", "Behavior", "BeforeBehavior", "AfterBehavior", "Render", "BeforeRender",
    "AfterRender", "OnPendingDestroy", "Virtual34", "Virtual38", "OnHeapCreated", "D2", "D0", "state-reset",
    "CanStartRound", "OnNewRecord", "GetScoreBand", "GraphHook1", "GraphHook0", "SyncResultsPanel", "IsPlaying",
    "GetSceneKind", "OnHitByMegaChar", "CloseResults", "ShowResultsPanel", "HideResultsPanel",
    "SetupSubScreenBg", "SetupMainScreenBg", "SetupScreens", "WriteBgTiles", "HasSpawnFlag", "slot 36"};

}  // namespace

MgHitCounters& mg_shared_hits() { return g_shared_hits; }

MgSeatList mg_framework_seat_list() {
    // Built on the first call and kept for the process, so the span returned from it stays valid.
    static const std::array<MgSeatRow, 28> list = build_framework_list();
    return list;
}

bool mg_seat_word(u32& word, MgSeatList list) {
    for (const MgSeatRow& r : list)
        if (word == r.console) {
            word = r.seat;
            return true;
        }
    return false;
}

// Words without a match stay as they are, so several lists can be applied to one table in turn.
u32 mg_seat_words(u32* table, u32 count, MgSeatList list) {
    u32 replaced = 0;
    for (u32 i = 0; i < count; ++i) replaced += mg_seat_word(table[i], list) ? 1 : 0;
    return replaced;
}

// For example 0x020B0930 counts as raw, while 0x02400000 lies just past the range and does not.
u32 mg_count_raw_words(const u32* table, u32 count) {
    u32 raw = 0;
    for (u32 i = 0; i < count; ++i) raw += mg_word_is_raw(table[i]) ? 1 : 0;
    return raw;
}

// `count` is in words, not bytes.
void mg_fill_framework_slots(u32* table, u32 count) {
    mg_seat_graphics_block();
    port_scene_fill_rom(table, static_cast<int>(count));
    mg_seat_words(table, count, mg_framework_seat_list());
}

// An index outside 0 to 36 gives "?", so callers may pass any int.
const char* mg_slot_name(int slot) { return slot >= 0 && slot < kMgHitSlots ? kSlotNames[slot] : "?"; }
