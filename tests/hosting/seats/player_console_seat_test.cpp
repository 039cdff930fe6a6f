// The Player's console method table: every word against its slot, the bodies
// of the Player's own slots through the dispatch, the opening-seen bit around
// slot 0, slot 9's two answers, the destructor's census, the traps that stay
// and slot 28's refusal.
#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <string>

#include "hal/level/level_services.h"
#include "hosting/seats/census.h"
#include "src/player/player_row.h"
#include "hosting/seats/player_services.h"
#include "hosting/seats/traps.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/player_states.h"
#include "test_wraps.h"

// What the cases note of the seat routine and of the Player's own bodies.
namespace {
int g_cells_seated;
u32 g_word0_at_cells;  // the table's slot 0 when the cells were seated
int g_init_calls, g_cleanup_calls, g_behavior_calls, g_draws;
int g_flags2_in_init = -1;
}  // namespace
// The Player's table of the game's data, bound under its key for the program.
ActorSeat g_table;
struct BoundTable {
    TestGameData data;
    BoundTable() { data.bind("seats.player", &g_table, sizeof g_table); }
} g_bound_table;

// The seat routine's state-cell check, watched: the cells are seated (the
// first state's Init cell, the one the game's data fills here, takes its
// wrapper) and what the table's slot 0 held at that time.
extern "C" {
void REAL_player_state_cells_check();
void WRAP_player_state_cells_check() {
    StateMemberFn& cell = test_player_states().objects[0].init;
    const u32 before = cell.function, word0 = g_table.word[0];
    REAL_player_state_cells_check();
    if (cell.function != before) {
        ++g_cells_seated;
        g_word0_at_cells = word0;
    }
}
}
// The Player's own set-up, step and clean-up, counted on their way to their
// bodies: the set-up notes the opening-seen byte it finds, and after it the
// byte's low bit is written, as the set-up's run may write the byte, to show
// what the slot keeps of it.
extern "C" {
s32 REAL_Player_InitResources(Player* player);
s32 WRAP_Player_InitResources(Player* player) {
    ++g_init_calls;
    g_flags2_in_init = *save_record_view().flags2;
    const s32 r = REAL_Player_InitResources(player);
    *save_record_view().flags2 |= 0x01;
    return r;
}
s32 REAL_player_behavior_host(Player* player);
s32 WRAP_player_behavior_host(Player* player) {
    ++g_behavior_calls;
    return REAL_player_behavior_host(player);
}
s32 REAL_Player_CleanupResources(Player* player);
s32 WRAP_Player_CleanupResources(Player* player) {
    ++g_cleanup_calls;
    return REAL_Player_CleanupResources(player);
}
}
// The Player's draw, counted on its way to its own body.
extern "C" {
void REAL_player_render_host(void* player);
void WRAP_player_render_host(void* player) {
    ++g_draws;
    REAL_player_render_host(player);
}
}

namespace {

using namespace slot;

const u32* table() { return g_table.word; }

void seat_fresh() {
    static const bool filled = [] {
        test_player_states().objects[0].init = {kPlayerStateRomCells[0][0], 0};
        return true;
    }();
    (void)filled;
    g_table = ActorSeat{};
    ProcessUnit<Player_row>::seat();
}

TEST(PlayerConsoleSeat, TheStateCellsAreSeatedBeforeTheTable) {
    seat_fresh();
    EXPECT_EQ(g_cells_seated, 1) << "the check ran, once a process";
    EXPECT_EQ(g_word0_at_cells, 0u) << "the cells come first";
    EXPECT_NE(table()[0], 0u);
}

TEST(PlayerConsoleSeat, EveryWordHoldsWhatItsSlotIsGiven) {
    seat_fresh();
    const u32* trap = player_slot_trap_table().word;
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(seat_word_is_host_entry(table()[k]));
        const bool trapped = k == 13 || k == 14 || k == 15 || k == 30;
        if (trapped)
            EXPECT_EQ(table()[k], trap[k]) << "left on the Player trap";
        else
            EXPECT_NE(table()[k], trap[k]) << "hosted";
    }
    // The inherited bodies are the actor base's and the process base's.
    const u32* actor = dactor_seat().word;
    for (int k : {1, 2, 4, 5, 7, 10, 19, 20, 29}) EXPECT_EQ(table()[k], actor[k]) << "slot " << k << " is dActor_c's";
    EXPECT_EQ(table()[12], entry_word(entry<OnPendingDestroy, &fBase_c::OnPendingDestroy>));
    EXPECT_EQ(table()[8], entry_word(empty<AfterBehavior>));
    EXPECT_EQ(table()[11], entry_word(empty<AfterRender>));
    // Slots 21-27 share one thunk, and 28 is a body of its own.
    for (int k = 21; k <= 27; ++k) EXPECT_EQ(table()[k], entry_word(&player_seat::hit_slot)) << k;
    EXPECT_EQ(table()[28], entry_word(&player_seat::hit_from_underneath));
    EXPECT_NE(table()[16], table()[17]);
    EXPECT_NE(table()[0], actor[0]);
    EXPECT_NE(table()[3], actor[3]);
    EXPECT_NE(table()[6], actor[6]);
    EXPECT_NE(table()[9], actor[9]);
    EXPECT_NE(table()[16], actor[16]);
}

// A record as large as an actor: the shared thunk of slots 21-27 sets the
// actor's flags, which lie past a process record's head.
struct FakeActorRecord : FakeActor {
    u8 body[sizeof(dActor_c) - sizeof(FakeActor)] = {};
};

// A Player made as the game makes one, on a game heap of its own, its table
// the one the seat fills; the game's data holds none of its files, so its
// set-up loads no model.
struct RealPlayer {
    static constexpr u32 kHeapBytes = 1u << 20;
    alignas(8) static inline u8 block[kPlayerBlockBytes];
    Player* player = nullptr;
    RealPlayer() {
        EXPECT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        player = new (block) Player();
    }
    ~RealPlayer() {
        player->~Player();
        game_heap::uninstall();
    }
};

TEST(PlayerConsoleSeat, ThePlayersOwnSlotsAnswerThroughTheDispatch) {
    seat_fresh();
    FakeActorRecord player;
    player.table = p32_narrow(table());
    EXPECT_EQ(slot_call<OnDinnetTryEat>(&player, nullptr), 1);
    for (s32 r : {slot_call<OnGroundPounded>(&player, nullptr), slot_call<OnAttacked1>(&player, nullptr),
                  slot_call<OnHitByMegaChar>(&player, nullptr)})
        EXPECT_EQ(r, 0) << "the shared thunk answers null";
    // The clean-up is the Player's own: what the set-up took from the heap goes back.
    RealPlayer real;
    const u32 free_before = heap_total_free(Memory::defaultHeapPtr().get());
    testing::internal::CaptureStderr();
    EXPECT_EQ(slot_call<InitResources>(real.player), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(real.player->mScratch.get(), nullptr) << "the set-up's heap blocks";
    // The step is the Player's own, once a frame.
    g_behavior_calls = 0;
    EXPECT_EQ(slot_call<Behavior>(real.player), 1);
    EXPECT_EQ(g_behavior_calls, 1);
    g_cleanup_calls = 0;
    EXPECT_EQ(slot_call<CleanupResources>(real.player), 1);
    EXPECT_EQ(g_cleanup_calls, 1);
    EXPECT_EQ(real.player->mScratch.get(), nullptr);
    EXPECT_EQ(heap_total_free(Memory::defaultHeapPtr().get()), free_before) << "every block given back";
}

TEST(PlayerConsoleSeat, SlotZeroRunsInitResourcesWithTheOpeningBitClearAndPutsItBack) {
    seat_fresh();
    for (u8 before : {u8(0x80), u8(0x00), u8(0xC4)}) {
        SCOPED_TRACE(before);
        RealPlayer real;
        *save_record_view().flags2 = before;
        g_init_calls = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(slot_call<InitResources>(real.player), 1) << "InitResources' result";
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_init_calls, 1);
        EXPECT_EQ(g_flags2_in_init, before & 0x7F) << "bit 7 is clear for the call, the rest kept";
        EXPECT_EQ(*save_record_view().flags2, u8(before | 0x01)) << "bit 7 put back, the call's writes kept";
        slot_call<CleanupResources>(real.player);
    }
}

TEST(PlayerConsoleSeat, SlotNineDrawsOnlyAPlayerOutsideThePlayerSlots) {
    seat_fresh();
    // Two Players (their bodies not loaded, so their draw adds nothing), in
    // the image, as the player table holds 32-bit words.
    alignas(8) static u8 held_block[kPlayerBlockBytes], other_block[kPlayerBlockBytes];
    Player* held = new (held_block) Player();
    Player* other = new (other_block) Player();
    game_player_actor_set(3, held);
    g_draws = 0;
    EXPECT_EQ(slot_call<Render>(held), 1);
    EXPECT_EQ(g_draws, 0) << "a Player of a player slot is drawn by the frame's player pass";
    EXPECT_EQ(slot_call<Render>(other), 1);
    EXPECT_EQ(g_draws, 1) << "any other Player is drawn here";
    game_player_actor_set(3, nullptr);
    other->~Player();
    held->~Player();
}

bool in_actor_list(const dActor_c* actor) {
    for (ActorListNode* n = actor_list_head(); n; n = n->next)
        if (n->owner.get() == actor) return true;
    return false;
}

TEST(PlayerConsoleSeat, SlotSixteenDestroysUnderTheCensus) {
    seat_fresh();
    alignas(8) static u8 block[kPlayerBlockBytes];
    Player* player = new (block) Player();
    EXPECT_EQ(player->seat, p32_narrow(table()));
    ASSERT_TRUE(in_actor_list(player));
    const u32 counted = dtor_census_dispatches();
    EXPECT_EQ(slot_call<CompleteDestructor>(player, 0u), static_cast<void*>(player));
    EXPECT_FALSE(in_actor_list(player)) << "the dActor_c part is gone";
    EXPECT_EQ(dtor_census_dispatches(), counted + 1);
}

TEST(PlayerConsoleSeat, TheTrapsThatStayAreFatalAndSlot28QuarantinesThePlayer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seat_fresh();
    static FakeActor player;
    player.table = p32_narrow(table());
    player.profile_id = 191;
    EXPECT_DEATH(slot_call<Virtual34>(&player, 0u, nullptr),
                 whole_line("FATAL: Player vtable slot 13 (Virtual34) is not hosted\n"));
    EXPECT_DEATH(slot_call<OnHeapCreated>(&player),
                 whole_line("FATAL: Player vtable slot 15 (OnHeapCreated) is not hosted\n"));
    EXPECT_DEATH(slot_call<OnAimedAtWithEggReturnVec>(&player, nullptr),
                 whole_line("FATAL: Player vtable slot 30 (OnAimedAtWithEggReturnVec) is not hosted\n"));
    EXPECT_DEATH(slot_call<OnHitFromUnderneath>(&player, nullptr),
                 whole_line("UNHOSTED: Player vtable slot 28 (OnHitFromUnderneath) is not hosted -- two call sites, "
                            "two conventions\n") +
                     ".*" + reason_text("unhosted vtable slot 28 on the Player"));
}

}  // namespace
