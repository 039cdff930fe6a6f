// A class not built yet is a row marked unbuilt: its main slots idle (each
// answers 1 and says nothing but the mark's line, once, on the first
// InitResources), the further slots it names idle too, its traps as the row
// says, its census destroying nothing. Each idle slot reached is noted once,
// as "<class>::<slot>", in the one list the stand-ins' report prints; the
// seat builder lists the class's name. Clearing the mark and naming methods
// is all that building the class takes: the built row beside it, the same
// class with its methods, shows the slots leaving the list. A method that
// built code calls by name is an idle member, noted as "<class>::<Method>".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/stand_ins_reached.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"
#include "tests/support/game_heap.h"

namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Not built: a hub actor with one id, its line, an idle egg slot.
struct TestUnbuiltLurker_row : UnitRow {
    static constexpr Unbuilt unbuilt{"TestUnbuiltLurker",
                                     "[test] the lurker is not built: it stands still and is not drawn\n"};
    static constexpr UnitId ids[] = {{411, "TEST_LURKER", true}};
    static constexpr u32 size = sizeof(dActor_c) + 16;
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char probe_name[] = "TEST_LURKER";
    using own = OwnSlots<ProbedIdle<&unbuilt_no_model>, Idle<slot::OnTurnIntoEgg>, Idle<slot::Virtual50, 7>>;
};
// Not built and no object of its own: a row with no ids and no base part (a
// cast class whose table only the level's image holds), no line.
struct TestUnbuiltCast_row : UnitRow {
    static constexpr Unbuilt unbuilt{"TestUnbuiltCast"};
    static constexpr TableHome home = TableHome::Hub;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "test-cast";
};
struct TestCastObject {
    u32 table;
    u8 rest[60];
};

// The same lurker built: its methods named, the mark cleared.
struct TestBuiltLurker : dActor_c {
    u32 frames;
    s32 InitResources() { return 1; }
    s32 CleanupResources() { return 1; }
    s32 Behavior() { return ++frames, 1; }
};
struct TestBuiltLurker_row : UnitRow {
    using cls = TestBuiltLurker;
    static constexpr UnitId ids[] = {{412, "TEST_BUILT_LURKER", true}};
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    using own = OwnSlots<MainSlots<TestBuiltLurker>>;
};

// Not built and not hosted (no id): only the two methods that built code calls
// by name stand, as idle members.
struct TestUnbuiltNamed_row : UnitRow {
    static constexpr Unbuilt unbuilt{"TestUnbuiltNamed", "[test] the named class is not built: nothing answers\n"};
};
u8* test_named_counter(int) { return unbuilt_member<TestUnbuiltNamed_row, "Counter">(static_cast<u8*>(nullptr)); }
void test_named_hatch() { unbuilt_member<TestUnbuiltNamed_row, "Hatch">(); }
// A minigame game's row marks itself with a flag and names its class.
struct TestUnbuiltGame_row {
    static constexpr bool unbuilt = true;
    static constexpr const char* class_name = "TestUnbuiltGame";
};
s32 test_game_check() { return unbuilt_member<TestUnbuiltGame_row, "CheckTables">(0); }

struct UnbuiltRowTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 16;
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
};

TEST_F(UnbuiltRowTest, ItsSlotsIdleSayTheLineOnceAndAreNotedOnceEach) {
    HostingUnit<TestUnbuiltLurker_row>::seat();
    EXPECT_TRUE(listed(unbuilt_classes_seated(), "TestUnbuiltLurker")) << "the seat builder lists the class";
    EXPECT_EQ(seat_first_bad_word(HostingUnit<TestUnbuiltLurker_row>::hosted_table()), -1);
    fBase_c* made = UnitList<TestUnbuiltLurker_row>::rows(nullptr)[0].factory();
    ASSERT_NE(made, nullptr) << "a marked row with a base part still makes its objects";
    auto* lurker = static_cast<dActor_c*>(made);

    ::testing::internal::CaptureStderr();
    const s32 first = slot_call<slot::InitResources>(lurker);
    const s32 second = slot_call<slot::InitResources>(lurker);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(said, "[test] the lurker is not built: it stands still and is not drawn\n") << "once, on the first";

    struct Case {
        const char* slot;
        s32 answer;
    };
    const Case cases[] = {{"CleanupResources", slot_call<slot::CleanupResources>(lurker)},
                          {"Behavior", slot_call<slot::Behavior>(lurker)},
                          {"Render", slot_call<slot::Render>(lurker)},
                          {"OnTurnIntoEgg", slot_call<slot::OnTurnIntoEgg>(lurker, static_cast<Player*>(nullptr))},
                          {"Virtual50", slot_call<slot::Virtual50>(lurker)}};
    const s32 expected[] = {1, 1, 1, 0, 7};
    const std::vector<std::string> reached = unbuilt_slots_reached();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].answer, expected[i]) << cases[i].slot;
        EXPECT_TRUE(listed(reached, std::string("TestUnbuiltLurker::") + cases[i].slot)) << cases[i].slot;
    }
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "TestUnbuiltLurker::InitResources"), 1);
    EXPECT_FALSE(listed(reached, "TestUnbuiltLurker::OnDinnetTryEat")) << "a slot never run is not noted";
    EXPECT_TRUE(std::is_sorted(reached.begin(), reached.end()));

    slot_call<slot::DeletingDestructor>(lurker);
    EXPECT_EQ(actor_list_tail(), nullptr) << "with a base part, the unit's own destructor still runs";
}

TEST_F(UnbuiltRowTest, AMarkedRowWithoutABaseDestroysNothingAndKeepsItsTraps) {
    HostingUnit<TestUnbuiltCast_row>::seat();
    const auto& seat = HostingUnit<TestUnbuiltCast_row>::hosted_table();
    EXPECT_EQ(seat_first_bad_word(seat), -1);
    alignas(16) static TestCastObject object;
    std::memset(&object, 0xA5, sizeof object);
    seat_bind(&object, seat);
    const TestCastObject before = object;
    slot_call<slot::CompleteDestructor>(reinterpret_cast<dActor_c*>(&object), 0u);
    EXPECT_EQ(std::memcmp(&before, &object, sizeof object), 0) << "the idle census touches nothing";
    EXPECT_TRUE(listed(unbuilt_slots_reached(), "TestUnbuiltCast::destructor"));
    EXPECT_EQ(seat.word[slot::Virtual34::index],
              entry_word(unit_detail::trap_entry<TestUnbuiltCast_row, slot::Virtual34>()))
        << "the row's own trap stays in 13";
}

TEST_F(UnbuiltRowTest, AnIdleStateRoutineAnswersOneAndIsNoted) {
    EXPECT_EQ(idle_state<TestUnbuiltCast_row>(static_cast<TestCastObject*>(nullptr), 3u), 1);
    EXPECT_TRUE(listed(unbuilt_slots_reached(), "TestUnbuiltCast::state"));
}

TEST_F(UnbuiltRowTest, TheStandInsListHoldsTheUnbuiltSlotsReached) {
    HostingUnit<TestUnbuiltLurker_row>::seat();
    fBase_c* made = UnitList<TestUnbuiltLurker_row>::rows(nullptr)[0].factory();
    ASSERT_NE(made, nullptr);
    slot_call<slot::Behavior>(static_cast<dActor_c*>(made));
    EXPECT_TRUE(listed(stand_ins_reached(), "TestUnbuiltLurker::Behavior"));
    slot_call<slot::DeletingDestructor>(static_cast<dActor_c*>(made));
}

TEST_F(UnbuiltRowTest, AnIdleMemberAnswersItsValueSaysTheLineOnceAndIsNotedOnce) {
    ::testing::internal::CaptureStderr();
    u8* const first = test_named_counter(1);
    u8* const second = test_named_counter(2);
    test_named_hatch();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(said, "[test] the named class is not built: nothing answers\n") << "once, for all its idle bodies";
    const std::vector<std::string> reached = unbuilt_slots_reached();
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "TestUnbuiltNamed::Counter"), 1);
    EXPECT_TRUE(listed(reached, "TestUnbuiltNamed::Hatch"));
    EXPECT_TRUE(listed(stand_ins_reached(), "TestUnbuiltNamed::Counter")) << "in the one list the roads read";
    EXPECT_TRUE(listed(unbuilt_classes_seated(), "TestUnbuiltNamed")) << "a class with no seat is listed when reached";
}

TEST_F(UnbuiltRowTest, AGameRowsFlagMarksItsIdleMembersUnderItsClassName) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(test_game_check(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a game's row gives no line";
    EXPECT_TRUE(listed(unbuilt_slots_reached(), "TestUnbuiltGame::CheckTables"));
}

TEST_F(UnbuiltRowTest, TheBuiltClassRunsItsMethodsAndReachesNothingUnbuilt) {
    HostingUnit<TestBuiltLurker_row>::seat();
    EXPECT_FALSE(listed(unbuilt_classes_seated(), "TestBuiltLurker"));
    fBase_c* made = UnitList<TestBuiltLurker_row>::rows(nullptr)[0].factory();
    ASSERT_NE(made, nullptr);
    auto* lurker = static_cast<TestBuiltLurker*>(static_cast<dActor_c*>(made));
    EXPECT_EQ(slot_call<slot::Behavior>(lurker), 1);
    EXPECT_EQ(lurker->frames, 1u);
    for (const std::string& n : unbuilt_slots_reached()) EXPECT_EQ(n.find("TestBuiltLurker"), std::string::npos) << n;
    slot_call<slot::DeletingDestructor>(lurker);
}

}  // namespace
