// The smallest complete class, written as every game class is: its struct, its
// methods and one row, and nothing else. A pacer walks for three frames, rests
// for two and walks again; its two states are the rows of a table of the
// game's image (here the test's rows, holding the cartridge's words until they
// are seated), proved and seated by its row's state column. The registry row,
// the seat builder, the factory, the destructors and the state operations all
// come from the row.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"
#include "tests/support/game_heap.h"

namespace {

// ---- The struct ----

struct Pacer : dActor_c {
    dCcAc_c cylinder;
    u32 state;
    u32 frames;
    u32 walked;

    s32 InitResources();
    s32 Behavior();
    s32 EnterWalk();
    s32 TickWalk();
    s32 EnterRest();
    s32 TickRest();
};
constexpr u32 kWalk = 0, kRest = 1;

// The cartridge's table of the two states, as the image holds it before the
// seat runs.
ActorState g_pacer_image[2] = {{{0x02140000, 0}, {0x02140010, 0}}, {{0x02140020, 0}, {0x02140030, 0}}};
ActorState* pacer_rows() { return g_pacer_image; }

// ---- The row ----

constexpr char kPacerStates[] = "Pacer";
constexpr StateSeatText kPacerText{
    "FATAL: Pacer state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"};
constexpr StateSeatRecord kPacerCells[] = {{0, 0, 0x02140000, state_method<&Pacer::EnterWalk>},
                                           {0, 1, 0x02140010, state_method<&Pacer::TickWalk>},
                                           {1, 0, 0x02140020, state_method<&Pacer::EnterRest>},
                                           {1, 1, 0x02140030, state_method<&Pacer::TickRest>}};

struct Pacer_row : UnitRow {
    using cls = Pacer;
    static constexpr UnitId ids[] = {{410, "TEST_PACER", true}};
    using base = ActorRoot;
    using members = Members<&Pacer::cylinder>;
    static constexpr TableHome home = TableHome::Hub;
    using states = States<ByIndex<&Pacer::state>, ActorState, 2, kPacerStates, BindTo<&pacer_rows>,
                          SeatCells<kPacerText, kPacerCells>>;
    using own = OwnSlots<Own<slot::InitResources, &Pacer::InitResources>, Own<slot::Behavior, &Pacer::Behavior>>;
};

// ---- The methods ----

s32 Pacer::InitResources() { return Pacer_row::states::ChangeState(this, kWalk); }
s32 Pacer::Behavior() { return Pacer_row::states::TickState(this); }
s32 Pacer::EnterWalk() {
    frames = 0;
    return 1;
}
s32 Pacer::TickWalk() {
    ++walked;
    if (++frames == 3) Pacer_row::states::ChangeState(this, kRest);
    return 1;
}
s32 Pacer::EnterRest() {
    frames = 0;
    return 1;
}
s32 Pacer::TickRest() {
    if (++frames == 2) Pacer_row::states::ChangeState(this, kWalk);
    return 1;
}

// ---- The tests ----

struct TwoStateClassTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 16;
    Heap* heap = nullptr;
    void SetUp() override {
        heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    const ActorClassRow& registry_row() const { return UnitList<Pacer_row>::rows(nullptr)[0]; }
};

TEST_F(TwoStateClassTest, ItsRowGivesItsRegistryRow) {
    const ActorClassRow* rows = UnitList<Pacer_row>::rows(nullptr);
    EXPECT_EQ(rows[0].id, 410);
    EXPECT_STREQ(rows[0].name, "TEST_PACER");
    EXPECT_EQ(rows[0].factory, &HostingUnit<Pacer_row>::create);
    EXPECT_EQ(rows[0].setup, &HostingUnit<Pacer_row>::seat);
    EXPECT_STREQ(rows[1].name, "") << "the table ends after the class's one id";
}

TEST_F(TwoStateClassTest, ItsSeatProvesTheStateRowsAndFillsItsTable) {
    registry_row().setup();
    const StateTable<ActorState>& table = Pacer_row::states::table;
    ASSERT_EQ(table.rows, g_pacer_image);
    EXPECT_EQ(table.bound, 2u);
    for (const ActorState& row : g_pacer_image) {
        EXPECT_TRUE(state_word_is_host_entry(row.init.function));
        EXPECT_TRUE(state_word_is_host_entry(row.main.function));
    }
    const auto& seat = HostingUnit<Pacer_row>::hosted_table();
    EXPECT_EQ(seat_first_bad_word(seat), -1) << "every word of the table is a host entry";
    EXPECT_EQ(seat.word[slot::InitResources::index], entry_word(entry<slot::InitResources, &Pacer::InitResources>));
    EXPECT_EQ(seat.word[slot::Behavior::index], entry_word(entry<slot::Behavior, &Pacer::Behavior>));
}

TEST_F(TwoStateClassTest, ItsObjectsWalkAndRestThroughTheirStates) {
    registry_row().setup();
    fBase_c* made = registry_row().factory();
    ASSERT_NE(made, nullptr);
    auto* pacer = static_cast<Pacer*>(static_cast<dActor_c*>(made));
    EXPECT_EQ(seat_words_of(pacer), HostingUnit<Pacer_row>::hosted_table().word);
    EXPECT_EQ(actor_list_tail(), &pacer->actorNode) << "the actor base was built";

    EXPECT_EQ(slot_call<slot::InitResources>(pacer), 1);
    EXPECT_EQ(pacer->state, kWalk);
    std::vector<u32> states;
    for (int frame = 0; frame < 6; ++frame) {
        slot_call<slot::Behavior>(pacer);
        states.push_back(pacer->state);
    }
    EXPECT_EQ(states, (std::vector<u32>{kWalk, kWalk, kRest, kRest, kWalk, kWalk}));
    EXPECT_EQ(pacer->walked, 4u);

    slot_call<slot::DeletingDestructor>(pacer);
    EXPECT_EQ(actor_list_tail(), nullptr) << "the destructor ran down to the actor base";
}

TEST(TwoStateClass, ACellThatIsNotTheCartridgesStopsTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_pacer_image[1].init.function = 0x02140024;
            HostingUnit<Pacer_row>::seat();
        },
        "FATAL: Pacer state 1/0: the sinit left 02140024/0, the ROM's own table says 02140020/0 -- WRONG BYTES");
}

}  // namespace
