// The seat builder: every slot of each synthetic row's hosted table, checked
// one by one against the base bodies, the row's own slots, the traps of its
// form and the destructor entries; the compiler-built table; the factory's
// choice of table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "tests/hosting/units/synthetic_units.h"

namespace {

using namespace synthetic_units;

// Calls word K of a table with zero arguments and returns its result (s32 or
// bool slots only).
using SlotCaller = long long (*)(const u32* words, void* self);
template <class I, int K> long long call_word(const u32* words, void* self) {
    using S = slot_at<I, K>;
    using R = typename S::result;
    if constexpr (std::is_same_v<R, s32> || std::is_same_v<R, bool>) {
        auto* e = reinterpret_cast<typename S::entry_type*>(static_cast<std::uintptr_t>(words[K]));
        typename S::arguments args{};
        return std::apply([&](auto... a) { return static_cast<long long>(e(self, a...)); }, args);
    } else {
        ADD_FAILURE() << "slot " << K << " is not called by this test";
        return 0;
    }
}
template <class I, int N> std::array<SlotCaller, N> callers() {
    return [&]<int... K>(std::integer_sequence<int, K...>) {
        return std::array<SlotCaller, N>{&call_word<I, K>...};
    }(std::make_integer_sequence<int, N>{});
}
// The generic trap's word for each slot.
template <class I, int N> std::array<u32, N> generic_trap_words() {
    return [&]<int... K>(std::integer_sequence<int, K...>) {
        return std::array<u32, N>{entry_word(unhosted_slot_trap<slot_at<I, K>>)...};
    }(std::make_integer_sequence<int, N>{});
}

// What a slot must hold:
//   b  the base body of the row's home (the default template for the image's
//      tables, the actor template for hub tables)
//   o  the row's own entry (calling it runs the body of that slot)
//   1  the shared body that returns 1
//   t  a trap of the row's own form (not a base word, not the generic trap)
//   g  the generic trap of that slot
//   c  the census over the unit's complete destructor
//   d  the unit's deleting entry
//   x  the dBgActor_c slot-31 entry
template <class Row> void check_seat(const char* want) {
    using Unit = HostingUnit<Row>;
    using SeatT = typename Unit::seat_type;
    constexpr int N = SeatT::words;
    using I = typename SeatT::interface;
    ASSERT_EQ(std::string(want).size(), static_cast<std::size_t>(N));
    SeatT base{};
    if constexpr (Row::home == TableHome::Image) {
        default_base_template(base);
    } else {
        // The hub set leaves 12 to the class; a row that names none returns false.
        actor_base_template(base);
        base.template put<slot::OnPendingDestroy>(returns<slot::OnPendingDestroy, false>);
    }
    const auto call = callers<I, N>();
    const auto generic = generic_trap_words<I, N>();
    Unit::seat();
    const SeatT& t = Unit::hosted_table();
    char dummy[64] = {};
    for (int k = 0; k < N; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k) + " (" + want[k] + ")");
        const u32 w = t.word[k];
        ASSERT_TRUE(seat_word_is_host_entry(w));
        switch (want[k]) {
        case 'b': EXPECT_EQ(w, base.word[k]); break;
        case 'o':
            calls().clear();
            EXPECT_EQ(call[k](t.word, dummy), k >= 18 && k <= 28 ? 100 + k : 1);
            EXPECT_EQ(calls(), std::vector<int>{k});
            break;
        case '1':
            calls().clear();
            EXPECT_EQ(call[k](t.word, dummy), 1);
            EXPECT_TRUE(calls().empty());
            break;
        case 't':
            EXPECT_NE(w, base.word[k]);
            EXPECT_NE(w, generic[k]);
            break;
        case 'g': EXPECT_EQ(w, generic[k]); break;
        case 'c': EXPECT_EQ(w, entry_word(census_wrapper<&Unit::destruct>)); break;
        case 'd': EXPECT_EQ(w, entry_word(deleting_destructor<&Unit::destruct>)); break;
        case 'x': EXPECT_EQ(w, entry_word(&dbgactor_slot31_entry)); break;
        default: FAIL() << "bad want";
        }
    }
    // A second run writes the same words.
    const SeatT before = t;
    Unit::seat();
    for (int k = 0; k < N; ++k) EXPECT_EQ(t.word[k], before.word[k]) << k;
}

TEST(UnitSeats, CompilerTableClassNamedTraps) {
    check_seat<WeedRow>("obbobbobbobbbttbcdbbbbbbbbbbbbb");
    EXPECT_EQ(&HostingUnit<WeedRow>::hosted_table().word[0], &g_weed_image[0]) << "the image's table is seated";
}
TEST(UnitSeats, CollisionClassOf32Slots) { check_seat<SwitchRow>("obbobbobbobbbggbcdbbbobbbbbbbbbo"); }
TEST(UnitSeats, AbstractBaseOf33SlotsTrapsItsMainSlots) {
    check_seat<PathBaseRow>("tbbtbbtbbtbbbttbcdbbbbbbbbbbbbbxt");
}
TEST(UnitSeats, PathLiftSubclass) { check_seat<PathLiftRow>("obbobbobbobbbttbcdbbbbbbbbbbbbbxt"); }
TEST(UnitSeats, HubClassOwnsTwelveAndItsHits) { check_seat<HubRow>("obbobbobbobboggbcdbbboobbbbobbbx"); }
TEST(UnitSeats, TwoIdClassWithoutRender) { check_seat<TagRow>("obbobbobb1bbbttbcdbbbbbbbbbbbbb"); }

// A hit slot whose method gives back an actor answers that actor's address;
// the slot's own call passes the object and the player on.
alignas(8) unsigned char g_answered[16];
dActor_c* answer_actor(dActor_c* self, Player* player) {
    return reinterpret_cast<dActor_c*>(self == reinterpret_cast<dActor_c*>(player) ? g_answered + 8 : g_answered);
}
struct AddressRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TestAddress";
    static constexpr u32 size = sizeof(dActor_c);
    using base = ActorRoot;
    using own = OwnSlots<OwnAddress<slot::OnGroundPounded, &answer_actor>>;
};
TEST(UnitSeats, AnAddressSlotAnswersTheWordOfTheActorItsMethodGivesBack) {
    HostingUnit<AddressRow>::seat();
    auto& t = HostingUnit<AddressRow>::hosted_table();
    alignas(8) static unsigned char object[8];
    const auto pounded = t.template get<slot::OnGroundPounded>();
    EXPECT_EQ(u32(pounded(object, nullptr)), p32_narrow(g_answered));
    EXPECT_EQ(u32(pounded(object, reinterpret_cast<Player*>(object))), p32_narrow(g_answered + 8));
}

TEST(UnitSeats, HostedSlot12ReturnsFalseAndBaseBodiesKeepTheirResults) {
    HostingUnit<WeedRow>::seat();
    const u32* w = HostingUnit<WeedRow>::hosted_table().word;
    char dummy[64] = {};
    const auto call = callers<ActorInterface, 31>();
    EXPECT_EQ(call[12](w, dummy), 0) << "OnPendingDestroy";
    EXPECT_EQ(call[15](w, dummy), 1) << "OnHeapCreated";
    EXPECT_EQ(call[18](w, dummy), 0) << "OnDinnetTryEat";
    EXPECT_EQ(call[20](w, dummy), 1) << "Virtual50";
    for (int k = 21; k <= 28; ++k) EXPECT_EQ(call[k](w, dummy), 0) << k;
}

TEST(UnitSeats, TheCompilerBuiltTableDiffersOnlyInItsDestructorSlots) {
    HostingUnit<WeedRow>::seat();
    const auto& hosted = HostingUnit<WeedRow>::hosted_table();
    const auto& compiled = HostingUnit<WeedRow>::compiled_table();
    EXPECT_NE(&compiled.word[0], &hosted.word[0]);
    for (int k = 0; k < 31; ++k) {
        if (k == 16 || k == 17) {
            EXPECT_NE(compiled.word[k], hosted.word[k]) << k;
        } else {
            EXPECT_EQ(compiled.word[k], hosted.word[k]) << k;
        }
    }
}

// ---- The state column ----

int g_state_seats = 0;
u32 g_slot16_at_state_seat = 1;
struct StatesRow;
void count_state_seat();
struct StatesRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    using base = ActorRoot;
    using states = StateSeat<&count_state_seat>;
};
void count_state_seat() {
    ++g_state_seats;
    g_slot16_at_state_seat = HostingUnit<StatesRow>::hosted_table().word[16];
}

TEST(UnitStates, TheStateSeatRunsOnceBeforeTheTableIsSeated) {
    HostingUnit<StatesRow>::seat();
    HostingUnit<StatesRow>::seat();
    EXPECT_EQ(g_state_seats, 1);
    EXPECT_EQ(g_slot16_at_state_seat, 0u) << "before the table's words";
    EXPECT_TRUE(seat_word_is_host_entry(HostingUnit<StatesRow>::hosted_table().word[16]));
}

#if __has_include("hosting/states/actor_state_ex.h")
// A three-row table of the image, seated cell by cell through the row's
// state column.
s32 state_enter(void*) { return 7; }
ActorStateEx g_image_rows[3] = {{{0x02100000, 0}, {0x02100010, 0}, 0},
                                {{0x02100020, 0}, {0x02100030, 0}, 0},
                                {{0, 0}, {0x02100040, 0}, 0}};
ActorStateEx* image_rows() { return g_image_rows; }
struct TestLift : dActor_c {
    u32 state;
};
constexpr char kLiftName[] = "TestLift";
constexpr StateSeatText kLiftText{"FATAL: TestLift state %u/%u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"};
constexpr StateSeatRecord kLiftRecords[] = {{0, 0, 0x02100000, &state_enter}, {1, 1, 0x02100030, &state_enter}};
struct CellStatesRow : UnitRow {
    using cls = TestLift;
    static constexpr TableHome home = TableHome::Hub;
    using base = ActorRoot;
    using states = States<ByIndex<&TestLift::state>, ActorStateEx, 3, kLiftName, BindTo<&image_rows>,
                          SeatCells<kLiftText, kLiftRecords>>;
};

TEST(UnitStates, CellRecordsBindAndSeatTheClassTable) {
    HostingUnit<CellStatesRow>::seat();
    EXPECT_EQ(CellStatesRow::states::table.rows, g_image_rows);
    EXPECT_EQ(g_image_rows[0].init.function, entry_word(&state_enter));
    EXPECT_EQ(g_image_rows[1].main.function, entry_word(&state_enter));
    EXPECT_EQ(g_image_rows[0].main.function, 0x02100010u) << "a cell without a record is left";
}
#endif

struct TableChoiceTest : UnitsTest {};

TEST_F(TableChoiceTest, ObjectsHoldTheirRowsTableAndAbstractBasesAreSeatedFirst) {
    HostingUnit<WeedRow>::seat();
    HostingUnit<PathLiftRow>::seat();
    fBase_c* weed = HostingUnit<WeedRow>::create();
    fBase_c* lift = HostingUnit<PathLiftRow>::create();
    ASSERT_NE(weed, nullptr);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(first_word(weed), HostingUnit<WeedRow>::compiled_table().address());
    EXPECT_EQ(first_word(lift), HostingUnit<PathLiftRow>::hosted_table().address());
    EXPECT_TRUE(seat_word_is_host_entry(HostingUnit<PathBaseRow>::hosted_table().word[16]))
        << "the subclass's builder seats the abstract base's table";
    EXPECT_EQ(log(), (std::vector<std::string>{"+anim1", "+model1", "+mesh1", "+path1", "+path2", "+path3",
                                               "+shadow1"}))
        << "base parts first, members first to last";
    slot_call<slot::CompleteDestructor>(reinterpret_cast<dActor_c*>(weed), 0u);
    slot_call<slot::CompleteDestructor>(reinterpret_cast<dActor_c*>(lift), 0u);
}

}  // namespace
