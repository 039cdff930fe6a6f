// The smallest complete scene class, written as every scene is: its struct,
// its methods and one row, and nothing else. A curtain opens for two frames,
// then shows until asked to close; its two states are the rows of a table of
// the game's image (here the test's rows, holding the cartridge's words until
// they are seated), proved and seated by its row's state column. The registry
// entry, the seat builder, the factory and the destructors all come from the
// row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hosting/seats/census.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/scene.h"
#include "tests/support/game_heap.h"

namespace {

// ---- The struct ----

struct Curtain : dScene_c {
    // Row number in the state table: 0 is opening, 1 is showing. ByIndex reads it to pick the row
    // that runs.
    u32 state;
    u32 frames;
    // Ticks spent showing. No method resets it, so the count of 2 in the test needs it to start at
    // zero.
    u32 shown;

    s32 InitResources();
    s32 Behavior();
    s32 EnterOpening();
    s32 TickOpening();
    s32 EnterShowing();
    s32 TickShowing();
};
// These double as row numbers of g_curtain_image and as the first number of each kCurtainCells
// record, so the three must keep the same order.
constexpr u32 kOpening = 0, kShowing = 1;

// The cartridge's table of the two states, as the image holds it before the
// seat runs.
ActorState g_curtain_image[2] = {{{0x02150000, 0}, {0x02150010, 0}}, {{0x02150020, 0}, {0x02150030, 0}}};
ActorState* curtain_rows() { return g_curtain_image; }

// ---- The row ----

constexpr char kCurtainStates[] = "Curtain";
constexpr StateSeatText kCurtainText{
    "FATAL: Curtain state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"};
// Each record gives the state, the cell (0 for init, 1 for main), the word the image must hold
// there and the method that takes its place. A changed image word needs the same change here.
constexpr StateSeatRecord kCurtainCells[] = {{0, 0, 0x02150000, state_method<&Curtain::EnterOpening>},
                                             {0, 1, 0x02150010, state_method<&Curtain::TickOpening>},
                                             {1, 0, 0x02150020, state_method<&Curtain::EnterShowing>},
                                             {1, 1, 0x02150030, state_method<&Curtain::TickShowing>}};

struct Curtain_scene_row : SceneRow {
    using cls = Curtain;
    static constexpr int id = 499;
    static constexpr const char* scene_name = "SCENE_CURTAIN";
    // Curtain's own fields begin where dScene_c ends.
    static constexpr u32 clear_from = sizeof(dScene_c);
    using states = States<ByIndex<&Curtain::state>, ActorState, 2, kCurtainStates, BindTo<&curtain_rows>,
                          SeatCells<kCurtainText, kCurtainCells>>;
    using own = OwnSlots<Own<slot::InitResources, &Curtain::InitResources>, Own<slot::Behavior, &Curtain::Behavior>>;
};

// ---- The methods ----

s32 Curtain::InitResources() { return Curtain_scene_row::states::ChangeState(this, kOpening); }
s32 Curtain::Behavior() { return Curtain_scene_row::states::TickState(this); }
s32 Curtain::EnterOpening() {
    frames = 0;
    return 1;
}
s32 Curtain::TickOpening() {
    // The change is made inside the second tick, so that frame already ends in kShowing, while
    // TickShowing first runs on the frame after.
    if (++frames == 2) Curtain_scene_row::states::ChangeState(this, kShowing);
    return 1;
}
s32 Curtain::EnterShowing() { return 1; }
s32 Curtain::TickShowing() {
    ++shown;
    return 1;
}

// ---- The tests ----

using Registry = SceneList<Curtain_scene_row>;
using Unit = SceneUnit<Curtain_scene_row>;

struct TwoStateSceneTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 16;
    void SetUp() override { ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr); }
    void TearDown() override { game_heap::uninstall(); }
};

TEST_F(TwoStateSceneTest, ItsRowGivesItsRegistryEntry) {
    const SceneEntry* row = Registry::find(499);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->factory, &Unit::create);
    EXPECT_EQ(row->seat, &Unit::seat);
    EXPECT_EQ(Registry::find(498), nullptr) << "no other id is the row's";
}

TEST_F(TwoStateSceneTest, ItsSeatProvesTheStateRowsAndFillsItsTable) {
    // The rows are file-wide and stay seated, so when the fixture's tests share a process, the
    // later seat call meets host entries instead of the cartridge's words.
    Registry::find(499)->seat();
    const StateTable<ActorState>& table = Curtain_scene_row::states::table;
    ASSERT_EQ(table.rows, g_curtain_image);
    for (const ActorState& row : g_curtain_image) {
        EXPECT_TRUE(state_word_is_host_entry(row.init.function));
        EXPECT_TRUE(state_word_is_host_entry(row.main.function));
    }
    const ProcessSeat& seat = Unit::table();
    EXPECT_EQ(seat_first_bad_word(seat), -1) << "every word of the table is a host entry";
    EXPECT_EQ(seat.word[slot::InitResources::index], entry_word(entry<slot::InitResources, &Curtain::InitResources>));
    EXPECT_EQ(seat.word[slot::Behavior::index], entry_word(entry<slot::Behavior, &Curtain::Behavior>));
    ProcessSeat shared{};
    scene_base_slots(shared);
    // Slots 0 and 6 are the row's own, and 16 and 17 are checked below against the destructor
    // entries.
    for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15})
        EXPECT_EQ(seat.word[k], shared.word[k]) << "slot " << k << " is the scene base's";
    EXPECT_EQ(seat.word[slot::CompleteDestructor::index], entry_word(&dbase_complete));
    EXPECT_EQ(seat.word[slot::DeletingDestructor::index], entry_word(&dbase_deleting));
}

TEST_F(TwoStateSceneTest, ItsObjectsOpenThenShowThroughTheirStates) {
    Registry::find(499)->seat();
    fBase_c* made = Registry::find(499)->factory();
    ASSERT_NE(made, nullptr);
    auto* curtain = static_cast<Curtain*>(static_cast<dScene_c*>(made));
    EXPECT_EQ(seat_words_of(curtain), Unit::table().word);
    // Both bits of the mask must be set; other flags are ignored.
    EXPECT_EQ(curtain->flags & 0x05u, 0x05u) << "a scene record's flags";

    // InitResources has to come before the first Behavior, since it enters the opening state and
    // zeroes frames.
    EXPECT_EQ(slot_call<slot::InitResources>(curtain), 1);
    EXPECT_EQ(curtain->state, kOpening);
    std::vector<u32> states;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(slot_call<slot::Behavior>(curtain), 1);
        states.push_back(curtain->state);
    }
    // Frame 1 brings frames to 1, frame 2 brings it to 2 and switches, and frames 3 and 4 each add
    // one to shown, which gives 2.
    EXPECT_EQ(states, (std::vector<u32>{kOpening, kShowing, kShowing, kShowing}));
    EXPECT_EQ(curtain->shown, 2u);
    EXPECT_EQ(slot_call<slot::CleanupResources>(curtain), 1) << "a slot the row leaves answers 1";

    // The census count runs on across tests, so only the difference around the call is compared.
    const u32 dispatches = dtor_census_dispatches();
    slot_call<slot::CompleteDestructor>(curtain, 0u);
    EXPECT_EQ(dtor_census_dispatches() - dispatches, 1u) << "slot 16 is counted in the destructor census";
    // Slot 16 destroys the object but leaves its block allocated, so the block is given back
    // separately.
    Memory::operator_delete(made);
}

TEST(TwoStateScene, ACellThatIsNotTheCartridgesStopsTheStart) {
    // In this style the child process starts the program afresh and runs just this test, so its
    // rows still hold the cartridge's words, whatever ran earlier. The altered cell is likewise
    // written in the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_curtain_image[1].init.function = 0x02150024;
            Unit::seat();
        },
        "FATAL: Curtain state 1/0: the sinit left 02150024/0, the ROM's own table says 02150020/0 -- WRONG BYTES");
}

}  // namespace
