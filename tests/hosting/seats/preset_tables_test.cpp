// The preset tables: the ArrowSignRight table as the program loads it, and the
// two abstract-class replacements, whose stray dispatches report and go to the
// quarantine instead of crashing, and whose destructors unwind the object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/preset_tables.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"
#include "platform/env.h"
#include "src/actors/common/rolling_log.h"
#include "src/actors/courses/fall_block.h"
#include "src/collision/bgw.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "hosted_units.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace slot;

// Gives the 32-bit word a table holds for the entry function f. The tests name the expected entry
// with its template arguments and compare the two words, so a slot passes only if it holds that
// very function.
template <class F> u32 w(F* f) { return entry_word(f); }

// The preset as start-up leaves it, in a fresh copy of the program (the
// level-common seat rewrites this table).
TEST(ArrowSignRight, ThePresetWords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const BgActorSeat& t = arrow_sign_right_table();
        // An answer of -1 means no slot has a bad word. For slots 17 to 30, which are not compared
        // one by one below, this is the only check made here.
        c.eq(seat_first_bad_word(t), -1, "every word seated");
        c.eq_hex(t.word[0], w(entry<InitResources, &ArrowSignRight::InitResources>), "slot 0");
        c.eq_hex(t.word[1], w(returns<BeforeInitResources, true>), "slot 1");
        c.eq_hex(t.word[2], w(entry<AfterInitResources, &fBase_c::AfterInitResources>), "slot 2");
        c.eq_hex(t.word[3], w(entry<CleanupResources, &ArrowSignRight::CleanupResources>), "slot 3");
        c.eq_hex(t.word[4], w(entry<BeforeCleanupResources, &fBase_c::BeforeCleanupResources>), "slot 4");
        c.eq_hex(t.word[5], w(entry<AfterCleanupResources, &fBase_c::AfterCleanupResources>), "slot 5");
        c.eq_hex(t.word[6], w(entry<Behavior, &ArrowSignRight::Behavior>), "slot 6");
        c.eq_hex(t.word[7], w(entry<BeforeBehavior, &fBase_c::BeforeBehavior>), "slot 7");
        c.eq_hex(t.word[8], w(empty<AfterBehavior>), "slot 8");
        c.eq_hex(t.word[9], w(entry<Render, &ArrowSignRight::Render>), "slot 9");
        c.eq_hex(t.word[10], w(entry<BeforeRender, &fBase_c::BeforeRender>), "slot 10");
        c.eq_hex(t.word[11], w(empty<AfterRender>), "slot 11");
        c.eq_hex(t.word[12], w(returns<OnPendingDestroy, false>), "slot 12");
        c.eq_hex(t.word[15], w(returns<OnHeapCreated, true>), "slot 15");
        // The trap is a template on the slot, so these four words are told apart by their slot
        // argument alone: with 13 and 14 swapped, both comparisons would fail.
        c.eq_hex(t.word[13], w(arrow_sign_slot_trap<Virtual34>), "slot 13");
        c.eq_hex(t.word[14], w(arrow_sign_slot_trap<Virtual38>), "slot 14");
        c.eq_hex(t.word[16], w(arrow_sign_slot_trap<CompleteDestructor>), "slot 16");
        c.eq_hex(t.word[31], w(arrow_sign_slot_trap<BgActorSlot31>), "slot 31");
    });
}

// Each call runs in the death test's child process, so the abort ends only that child and the
// parent goes on to the next slot with the same bound record.
TEST(ArrowSignRight, ItsTrapsNameTheirSlot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static FakeActor sign;
    seat_bind(&sign, arrow_sign_right_table());
    EXPECT_EXIT(slot_call<DeletingDestructor>(&sign), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: ArrowSignRight vtable slot 17 trap\n"));
    EXPECT_EXIT(slot_call<OnKicked>(&sign, nullptr), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: ArrowSignRight vtable slot 24 trap\n"));
}

// ---- The abstract classes ----

struct StrayCase {
    const char* what;
    // Kept as a function, so each case fetches its class's table when the loop reaches it.
    BgActorSeat& (*table)();
    // Has to be one of the numbers the switch in the test handles. Any other would make no call at
    // all, and the case would fail because nothing died.
    int slot;
    // The whole line expected on stderr, with its newline. The last word depends on the slot: the
    // cases for 0, 3 and 6 say null, those for 13 and 14 say unhosted.
    std::string line;
    // The quarantine's reason, looked for after the line above; it repeats the class symbol, the
    // slot and the actor id.
    std::string reason;
};

// In the threadsafe style the child starts the program again and runs this test up to its own
// death statement, so the record's id and table are set up afresh there before the dispatch.
TEST(AbstractTables, AStrayDispatchReportsAndDeclinesTheActor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StrayCase cases[] = {
        {"FallBlock slot 0", fall_block_replacement_table, 0,
         "UNHOSTED: _ZTV16daObjFallBlock_c slot 0 dispatched (actor id 410 ?); the class is abstract and the ROM word "
         "is null\n",
         "_ZTV16daObjFallBlock_c slot 0 on id 410 ?"},
        {"FallBlock slot 13", fall_block_replacement_table, 13,
         "UNHOSTED: _ZTV16daObjFallBlock_c slot 13 dispatched (actor id 410 ?); the class is abstract and the ROM word "
         "is unhosted\n",
         "_ZTV16daObjFallBlock_c slot 13 on id 410 ?"},
        {"FallBlock slot 3", fall_block_replacement_table, 3,
         "UNHOSTED: _ZTV16daObjFallBlock_c slot 3 dispatched (actor id 410 ?); the class is abstract and the ROM word "
         "is null\n",
         "_ZTV16daObjFallBlock_c slot 3 on id 410 ?"},
        {"Maruta slot 6", maruta_replacement_table, 6,
         "UNHOSTED: _ZTV13daObjMaruta_c slot 6 dispatched (actor id 410 ?); the class is abstract and the ROM word is "
         "null\n",
         "_ZTV13daObjMaruta_c slot 6 on id 410 ?"},
        {"Maruta slot 14", maruta_replacement_table, 14,
         "UNHOSTED: _ZTV13daObjMaruta_c slot 14 dispatched (actor id 410 ?); the class is abstract and the ROM word is "
         "unhosted\n",
         "_ZTV13daObjMaruta_c slot 14 on id 410 ?"},
    };
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One record serves all the cases; binding the case's table on each turn replaces the one
        // left by the turn before.
        static FakeActor actor;
        actor.profile_id = 410;
        seat_bind(&actor, c.table());
        // slot_call takes its slot as a template argument, so the case's run-time number has to be
        // turned into one by a switch.
        const auto dispatch = [&] {
            switch (c.slot) {
            case 0: slot_call<InitResources>(&actor); break;
            case 3: slot_call<CleanupResources>(&actor); break;
            case 6: slot_call<Behavior>(&actor); break;
            case 13: slot_call<Virtual34>(&actor, 64u, nullptr); break;
            case 14: slot_call<Virtual38>(&actor, 64u, nullptr); break;
            }
        };
        // EXPECT_DEATH accepts any exit other than a clean zero, so it is the text that ties the
        // death to this class and slot.
        EXPECT_DEATH(dispatch(), whole_line(c.line) + ".*" + reason_text(c.reason));
    }
}

// Compares first the words particular to a class and then the defaults shared by both tables.
// Slots 0, 3, 13, 14, 16 and 17 of both, Maruta's slot 6 and FallBlock's slot 12 are covered here
// only by the check for bad words.
TEST(AbstractTables, TheSlotsTheCartridgeFillsAreHosted) {
    const BgActorSeat& maruta = maruta_replacement_table();
    const BgActorSeat& fall = fall_block_replacement_table();
    EXPECT_EQ(seat_first_bad_word(maruta), -1);
    EXPECT_EQ(seat_first_bad_word(fall), -1);
    EXPECT_EQ(maruta.word[9], w(entry<Render, &Bird::Render>)) << "the shared actor render";
    EXPECT_EQ(fall.word[6], w(entry<Behavior, &daObjFallBlock_c::Behavior>));
    EXPECT_EQ(fall.word[9], w(entry<Render, &daObjFallBlock_c::Render>));
    EXPECT_EQ(maruta.word[27], w(entry<OnHitByMegaChar, &RollingLog::OnHitByMegaChar>)) << "the logs' own";
    EXPECT_EQ(fall.word[27], w(entry<OnHitByMegaChar, &daObjFallBlock_c::OnHitByMegaChar>));
    EXPECT_EQ(maruta.word[31], w(&dbgactor_slot31_entry));
    EXPECT_EQ(fall.word[31], w(entry<BgActorSlot31, &daObjFallBlock_c::Break>));
    EXPECT_EQ(maruta.word[12], w(empty<OnPendingDestroy>));
    // The rest are the level-common defaults.
    BgActorSeat defaults = {};
    // The defaults are built into a table of the test's own, so the expected words follow whatever
    // level_common_base_set writes and need no second list here.
    level_common_base_set(defaults);
    for (int s : {1, 2, 4, 5, 7, 8, 10, 11, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30}) {
        EXPECT_EQ(maruta.word[s], defaults.word[s]) << s;
        EXPECT_EQ(fall.word[s], defaults.word[s]) << s;
    }
}

// An object of either abstract class: a background actor's bytes, its table
// word first (the destructors reach its model and mesh members).
struct alignas(8) AbstractFake {
    // The word takes the first four bytes and rest is shortened by as much, so members lie at
    // their dBgActor_c offsets and the destructors' writes stay inside the record.
    u32 table = 0;
    u8 rest[sizeof(dBgActor_c) - 4] = {};
};

TEST(AbstractTables, TheDestructorRunsWithoutATrapAndLeavesTheBaseTable) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The count is kept with the variable unset too, which the last check of this test relies
        // on.
        env_unset("VORNAX_DTORCALL_CENSUS");
        for (BgActorSeat& (*table)() : {maruta_replacement_table, fall_block_replacement_table}) {
            // Zeroed once only: the second class gets the record as the first one's destructors
            // left it, with just the table word bound again.
            static AbstractFake actor;
            seat_bind(&actor, table());
            c.expect(slot_call<CompleteDestructor>(&actor, 0u) == &actor, "slot 16 returns the object");
            c.eq_hex(actor.table, image_dbgactor_base_table().address(), "the object names the shared base table");
            // Slot 16 has left the base table in the object. Without binding again, the next call
            // would look up slot 17 there and not in the table under test.
            seat_bind(&actor, table());
            c.expect(slot_call<DeletingDestructor>(&actor) == &actor, "slot 17 returns the object");
            c.eq_hex(actor.table, image_dbgactor_base_table().address(), "after the deleting destructor too");
        }
        // Two tables with one slot-16 call each make 2; the slot-17 calls add nothing, or the
        // count would be 4.
        c.eq(dtor_census_dispatches(), 2u, "each slot-16 destruction went through the census");
    });
}

// The members the destructor destroys are the background actor's own: the
// moving mesh goes back to the plain world's table and the model's data is
// emptied, for either class.
template <class C> void members_destroyed(Checks& c, BgActorSeat& (*table)(), const char* name) {
    alignas(8) static u8 storage[sizeof(dBgActor_c)];
    // No constructor runs on this storage, so the destructor meets zeroed members apart from the
    // file and the table word set below.
    std::memset(storage, 0, sizeof storage);
    auto* actor = reinterpret_cast<dBgActor_c*>(storage);
    auto* object = reinterpret_cast<C*>(storage);
    // Both pointers view the same storage, so equal addresses mean that the class's accessor and
    // dBgActor_c place the model at the same offset.
    c.expect(static_cast<void*>(model_member(object)) == static_cast<void*>(actor->model),
             std::string(name) + ": the model member is the background actor's model");
    c.expect(mesh_member(object) == &actor->mesh, std::string(name) + ": the mesh member is its moving mesh");
    static u8 file_bytes[4];
    // The file must start non-null, or the last check would pass on zeroed storage even if the
    // destructor had left the model alone.
    reinterpret_cast<Model*>(actor->model)->data.file = file_bytes;
    seat_bind(storage, table());
    slot_call<CompleteDestructor>(storage, 0u);
    // The mesh's first word is its table word. It was zero before the call, so the value read here
    // was written by the destructor.
    c.eq_hex(*reinterpret_cast<u32*>(&actor->mesh), dbgw_seat().address(),
             std::string(name) + ": the mesh names the plain world's table");
    c.expect(reinterpret_cast<Model*>(actor->model)->data.file.get() == nullptr,
             std::string(name) + ": the model's data is emptied");
}

TEST(AbstractTables, TheDestructorDestroysTheBackgroundActorsMembers) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_DTORCALL_CENSUS");
        members_destroyed<daObjMaruta_c>(c, maruta_replacement_table, "Maruta");
        members_destroyed<daObjFallBlock_c>(c, fall_block_replacement_table, "FallBlock");
    });
}

TEST(AbstractTables, UnderTheCensusASlot16DestructionWritesOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The matcher sees only the child's stderr, so the child points descriptor 1 at descriptor 2
    // to let the census line on stdout be matched. The flush is needed because _Exit leaves stdio
    // buffers unwritten. The parent cannot read the child's counter, so the exit status carries
    // it: 0 if exactly one dispatch was counted.
    EXPECT_EXIT(
        {
            env_set("VORNAX_DTORCALL_CENSUS", "1");
            dup2(2, 1);
            static AbstractFake actor;
            seat_bind(&actor, fall_block_replacement_table());
            slot_call<CompleteDestructor>(&actor, 0u);
            std::fflush(stdout);
            std::_Exit(dtor_census_dispatches() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), literal("[dtorcall] slot-16 dispatch #1  actor "));
}

}  // namespace
