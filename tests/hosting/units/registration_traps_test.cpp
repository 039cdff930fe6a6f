// The units in the registry and at their traps: the synthetic table's rows go
// through the host's registration and spawn gate with their lines; the three
// trap forms print their lines and freeze only the trapped actor (or abort
// under VORNAX_FAULTS_FATAL); the census numbers its lines across classes and
// stays silent when switched off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "diag/actors/spawn_gate.h"
#include "diag/faults/fault_hooks.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/actors/quarantine.h"
#include "platform/env.h"
#include "platform/fiber.h"
#include "src/actors/common/coin.h"
#include "src/framework/brick_block.h"
#include "src/framework/hosting_parts.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/hosting/units/synthetic_units.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

using namespace synthetic_units;

// An abstract row that still has an id: its registry row has no factory.
struct NoFactoryRow : PathBaseRow {
    // Id 409 has to stay out of the synthetic table's other ids: the registration test counts it
    // among the six rows listed, then checks that its profile entry is still null because the row
    // brought no factory.
    static constexpr UnitId ids[] = {{409, "TEST_NO_FACTORY", true}};
};
// Record 402's says another id.
SpawnInfo* records_one_wrong(u16 id) {
    // The record is changed in place and the same pointer is handed back, so record_of(402) goes
    // on saying 499 for the rest of the process. Registration compares behaviorPriority with the
    // row's id, which is why this field is the one altered.
    SpawnInfo* r = record_of(id);
    if (id == 402) r->behaviorPriority = 499;
    return r;
}

// How %p spells an address is up to the C library, so the wanted lines are built through the same
// conversion instead of a fixed hex form.
std::string pointer_text(const void* p) {
    char t[32];
    std::snprintf(t, sizeof t, "%p", p);
    return t;
}

TEST(UnitRegistration, RowsJoinTheRegistryWithTheirLinesAndTheGateRefusesTheRest) {
    // Registration writes factories into shared records and fills process-wide tables, and the
    // body also sets an environment variable that it never restores, so the whole run is kept
    // apart from the other tests.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The variable has to be set before actor_registry_install_rows, which decides there which
        // rows to pass over.
        env_set("VORNAX_SKIP_CLASS", "TEST_HUB");
        using List = UnitList<WeedRow, SwitchRow, NoFactoryRow, HubRow, TagRow>;
        const ActorClassRow* rows = List::rows(&records_one_wrong);
        // Five row types give six ids because TagRow brings two: 401, 402, 409, 404, 405 and 406.
        c.eq(List::count, std::size_t{6}, "one row per id");
        StreamCapture out(stdout);
        StderrCapture err;
        actor_registry_install_rows(rows);
        // Four is what is left of the six: 404 is skipped by name and 409 has no factory. Id 402
        // still counts although its record is wrong. The skip is told on standard output, the two
        // complaints on standard error.
        c.eq(out.text(), std::string("  [reg] TEST_HUB skipped by VORNAX_SKIP_CLASS\n"
                                     "[reg] 4 actor classes registered, the gate is armed\n"),
             "standard output");
        c.eq(err.text(), "  [reg] TEST_SWITCH: SpawnInfo at " + pointer_text(record_of(402)) +
                             " says id 499, registry says 402 -- WRONG RECORD\n"
                             "  [reg] TEST_NO_FACTORY has no SpawnInfo or factory\n",
             "standard error");
        // The profile table is indexed by actor id, so a null entry means that the id was never
        // registered.
        P32<SpawnInfo>* profiles = profile_table().get();
        c.expect(profiles[401].get() == record_of(401) && record_of(401)->factory.get() == &HostingUnit<WeedRow>::create,
                 "the factory is written into the record, the record into the profile table");
        c.expect(profiles[402].get() == record_of(402), "a wrong record still registers");
        c.expect(record_of(405)->factory.get() == record_of(406)->factory.get() && profiles[405] && profiles[406],
                 "two ids share one factory");
        c.expect(!profiles[404] && !profiles[409], "skipped and factory-less rows are not entered");
        // Word 16 is the complete destructor's slot. An unseated hub table holds 0 there, so a
        // host entry in it shows that the row's builder has run.
        c.expect(seat_word_is_host_entry(HostingUnit<WeedRow>::hosted_table().word[16]), "the seat builder ran");
        c.eq(std::string(actor_class_name(406)), std::string("TEST_TAG"), "the rows name their ids");

        StreamCapture gate_out(stdout);
        StderrCapture gate_err;
        // The four calls share one pair of captures. Id 512 is refused without a line on either
        // stream, while 404 (0x194) gets one line on each for its two refusals; a line repeated
        // per attempt would break the comparisons below.
        c.eq(spawn_gate(401), kSpawnProceed, "registered");
        c.eq(spawn_gate(512), kSpawnRefuse, "id 512");
        c.eq(spawn_gate(404), kSpawnRefuse, "skipped, so not registered");
        c.eq(spawn_gate(404), kSpawnRefuse, "again");
        c.eq(gate_out.text(), std::string("  [spawn] actor 0x194 not registered, skipped\n"), "said once");
        c.eq(gate_err.text(), std::string("  [spawn-declined] actor 0x194 not registered\n"), "declined once");
    });
}

// Two ids on one hub table; only the first runs the seat builder.
struct TwinsRow : UnitRow {
    // The last field says whether the id's row runs the seat builder. With true on 411 alone,
    // skipping 411 leaves the table that 412 also uses without words.
    static constexpr UnitId ids[] = {{411, "TEST_SEATING_TWIN", true}, {412, "TEST_TWIN", false}};
    static constexpr u32 size = kActorEnd + 8;
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    using own = OwnSlots<Own<slot::Behavior, &body<6>>>;
};

TEST(UnitRegistration, TheTwinOfASkippedRowMakesNothingThroughAnEmptyTable) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SKIP_CLASS", "TEST_SEATING_TWIN");
        StreamCapture out(stdout);
        actor_registry_install_rows(UnitList<TwinsRow>::rows(&record_of));
        // The factory is read back from the record, where registration put it, so the test calls
        // what a spawn of 412 would find.
        ProcessFactory* factory = record_of(412)->factory.get();
        c.expect(profile_table().get()[412].get() == record_of(412) && factory, "the twin is registered");
        // Behavior is a slot this row fills itself, so a 0 there cannot be mistaken for a seated
        // word.
        c.eq(HostingUnit<TwinsRow>::hosted_table().word[slot::Behavior::index], 0u, "its table was never seated");
        // A failed check does not leave the body, so a null factory has to be stopped here before
        // it is called.
        if (!factory) return;
        StderrCapture err;
        c.expect(factory() == nullptr, "its factory makes nothing");
        c.expect(factory() == nullptr, "nor the next time");
        // The line names the class by its first id, 411, although the factory was reached through
        // 412: both ids share one factory. Two calls give one line, so the message latches while
        // the refusal does not.
        c.eq(err.text(),
             std::string("  [spawn] the class of TEST_SEATING_TWIN has no seated table (its seat builder never ran): "
                         "none is made\n"),
             "said once");
    });
}

// The program's own registry: with COIN skipped, its sibling RED_COIN is still
// registered on the coin's factory, but the coin's table was never seated, so
// the factory makes no object that would call through an empty table.
TEST(UnitRegistration, TheProgramsRedCoinMakesNothingWhenTheCoinIsSkipped) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SKIP_CLASS", "COIN");
        const ActorClassRow* red = nullptr;
        // The program's row list has no count; a row with an empty name ends it.
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            if (r->id == 289) red = r;
        c.expect(red != nullptr && std::string(red->name) == "RED_COIN", "the registry lists RED_COIN");
        if (!red || !red->factory) return;
        {
            // Registering the whole program prints lines of its own. These captures close with the
            // block, so the one opened after it holds just what the factory says.
            StreamCapture quiet(stdout);
            StderrCapture quiet_err;
            actor_registry_install_rows(actor_class_rows());
        }
        // Checked before the factory is called: if another row had seated the coin's table, a null
        // result below would have a different cause.
        c.expect(!HostingUnit<Coin_row>::is_seated(), "the coin's seat builder did not run");
        StderrCapture err;
        c.expect(red->factory() == nullptr, "RED_COIN's factory makes nothing");
        c.expect(red->factory() == nullptr, "nor the next time");
        c.eq(err.text(),
             std::string("  [spawn] the class of COIN has no seated table (its seat builder never ran): none is made\n"),
             "said once");
    });
}

// The brick blocks: BIG_BRICK_BLOCK runs no seat builder of its own and
// shares the table the black brick block's row seats. With the three rows that
// seat it skipped, BIG_BRICK_BLOCK is still registered, and its factory (the
// class's own, over the unit's) makes nothing rather than an object on an
// empty table.
TEST(UnitRegistration, TheBigBrickBlockMakesNothingWhenTheRowsThatSeatItAreSkipped) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The variable takes several class names separated by spaces. All three must be listed,
        // since any one of these rows left in would seat the shared table.
        env_set("VORNAX_SKIP_CLASS", "BLACK_BRICK_BLOCK BRICK_BLOCK_SWITCH_ACTIVATED FORTRESS_TOWER_WALL");
        const ActorClassRow* big = nullptr;
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            if (r->id == 16) big = r;
        c.expect(big != nullptr && std::string(big->name) == "BIG_BRICK_BLOCK", "the registry lists BIG_BRICK_BLOCK");
        if (!big || !big->factory) return;
        // A null setup is what makes this case possible: a row with its own builder would seat the
        // table even with the other three skipped.
        c.expect(big->setup == nullptr, "its row runs no seat builder");
        {
            StreamCapture quiet(stdout);
            StderrCapture quiet_err;
            actor_registry_install_rows(actor_class_rows());
        }
        c.expect(!HostingUnit<daObjBlockL_c_row>::is_seated(), "the brick blocks' seat builder did not run");
        StderrCapture err;
        c.expect(big->factory() == nullptr, "BIG_BRICK_BLOCK's factory makes nothing");
        c.expect(big->factory() == nullptr, "nor the next time");
        c.eq(err.text(),
             std::string("  [spawn] the class of BRICK_BLOCK has no seated table (its seat builder never ran): none is "
                         "made\n"),
             "said once");
    });
}

// ---- Traps ----

struct UnitTrapsTest : UnitsTest {
    // Rows are installed after the base fixture's own set-up and before any object is made. The
    // trap lines print names such as TEST_WEED, which come from the installed rows, and the
    // capture keeps the registration line out of the test's output.
    void SetUp() override {
        UnitsTest::SetUp();
        StreamCapture quiet(stdout);
        actor_registry_install_rows(Table::rows(&record_of));
    }
    // A unit's object with the profile id the framework gives it at creation.
    static dActor_c* make(fBase_c* (*create)(), u16 id) {
        // Calling create directly goes past the framework's spawn path, so the profile id must be
        // written by hand. It cannot be worked out from the factory either: TagRow's serves both
        // 405 and 406. A null result is passed on for the caller to check.
        auto* a = reinterpret_cast<dActor_c*>(create());
        if (a) a->profileId = id;
        return a;
    }
};

// Calls go through the table the object itself holds, so what runs is the word seated there. The
// arguments are fillers: a trap reports the slot and the actor, not what it was passed.
void dispatch(dActor_c* a, int slot) {
    switch (slot) {
    case 0: slot_call<slot::InitResources>(a); break;
    case 13: slot_call<slot::Virtual34>(a, 64u, static_cast<Heap*>(nullptr)); break;
    case 14: slot_call<slot::Virtual38>(a, 64u, static_cast<Heap*>(nullptr)); break;
    case 16: slot_call<slot::CompleteDestructor>(a, 0u); break;
    // Slot 32 lies past the 31 words of a plain actor table, so its word is taken straight from
    // the object's table, widened from 32 bits to a pointer and called as that slot's entry type.
    // Use it just for objects whose table has 33 words.
    case 32:
        reinterpret_cast<slot::PathLiftSlot32::entry_type*>(static_cast<std::uintptr_t>(seat_words_of(a)[32]))(a);
        break;
    default: ADD_FAILURE() << "no dispatch for slot " << slot;
    }
}

// One trap to provoke and its two texts: line is what the trap prints itself, reason is what it
// hands to the quarantine. They differ in wording and are matched separately.
struct TrapCase {
    const char* what;
    fBase_c* (*create)();
    u16 id;
    int slot;
    std::string line;
    std::string reason;
};

TEST_F(UnitTrapsTest, EachFormPrintsItsLineAndHandsItsReasonToTheQuarantine) {
    // In the threadsafe style the child starts the test program again and runs this test from its
    // beginning, so the fixture's registration is repeated there before the trap is reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The named and parameterised forms carry a class word in both texts. The generic form has
    // none and adds phase and spawn step to its line, but not to its reason: slot 13 of 402 ends
    // in "phase 0, spawn step 0" on the line alone.
    const TrapCase cases[] = {
        {"named", &HostingUnit<WeedRow>::create, 401, 13,
         "UNHOSTED: Weed vtable slot 13 is not hosted (actor id 401 TEST_WEED)\n",
         "unhosted Weed vtable slot 13 on id 401 TEST_WEED"},
        {"named, two-id class", &HostingUnit<TagRow>::create, 406, 14,
         "UNHOSTED: TagT vtable slot 14 is not hosted (actor id 406 TEST_TAG)\n",
         "unhosted TagT vtable slot 14 on id 406 TEST_TAG"},
        {"parameterised", &HostingUnit<PathLiftRow>::create, 403, 14,
         "UNHOSTED: path-lift vtable slot 14 is not hosted (actor id 403 TEST_PATH_LIFT)\n",
         "unhosted path-lift vtable slot 14 on id 403 TEST_PATH_LIFT"},
        {"parameterised, the path-lift slot", &HostingUnit<PathLiftRow>::create, 403, 32,
         "UNHOSTED: path-lift vtable slot 32 is not hosted (actor id 403 TEST_PATH_LIFT)\n",
         "unhosted path-lift vtable slot 32 on id 403 TEST_PATH_LIFT"},
        {"generic", &HostingUnit<SwitchRow>::create, 402, 13,
         "UNHOSTED: vtable slot 13 is not hosted (actor id 402 TEST_SWITCH, phase 0, spawn step 0)\n",
         "unhosted vtable slot 13 on id 402 TEST_SWITCH"},
        {"census of a class without a destructor", &HostingUnit<NoDtorRow>::create, 407, 16,
         "UNHOSTED: vtable slot 16 is not hosted (actor id 407 TEST_NO_DTOR, phase 0, spawn step 0)\n",
         "unhosted vtable slot 16 on id 407 TEST_NO_DTOR"},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        dActor_c* a = make(c.create, c.id);
        ASSERT_NE(a, nullptr);
        // The dispatch has no guarded step around it, so the process must die, with the trap's
        // line first and the reason after it.
        EXPECT_DEATH(dispatch(a, c.slot), whole_line(c.line) + ".*" + reason_text(c.reason));
    }
}

TEST_F(UnitTrapsTest, TheAbstractBasesMainSlotsTrapWithTheBasesWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // While the base part is built the object holds the base's hosted table.
    HostingUnit<PathLiftRow>::seat();
    // An abstract row makes no object, so zeroed static bytes take the place of one whose base
    // part is under construction. They need just the two things the trap reads: a profile id and a
    // table.
    static u8 object[512];
    reinterpret_cast<dActor_c*>(object)->profileId = 403;
    // The choice of table decides the result. Slot 0 of the subclass's table is its own
    // InitResources, while the base's table holds a trap there.
    seat_bind(object, HostingUnit<PathBaseRow>::hosted_table());
    EXPECT_DEATH(dispatch(reinterpret_cast<dActor_c*>(object), 0),
                 whole_line("UNHOSTED: PathLiftActor_c-base vtable slot 0 is not hosted (actor id 403 TEST_PATH_LIFT)\n") +
                     ".*" + reason_text("unhosted PathLiftActor_c-base vtable slot 0 on id 403 TEST_PATH_LIFT"));
}

// The words whose lines are written whole: each pair is the trap's form with
// its word, and a trap of that word prints it.
TEST_F(UnitTrapsTest, AWordWithItsOwnLinesPrintsTheFormWithItsWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_FALSE(unit_detail::word_trap_lines().empty());
    for (const unit_detail::WordTrapLines& own : unit_detail::word_trap_lines()) {
        SCOPED_TRACE(own.word);
        const std::string word = own.word;
        // These are the format strings before they are filled in, so the %d, %u and %s are
        // compared as plain characters.
        EXPECT_EQ(std::string(own.line), "UNHOSTED: " + word + " vtable slot %d is not hosted (actor id %u %s)\n");
        EXPECT_EQ(std::string(own.reason), "unhosted " + word + " vtable slot %d on id %u %s");
    }
    HostingUnit<WeedRow>::seat();
    // Id 0 belongs to no synthetic row, so its name is asked for at run time and not written into
    // the wanted text.
    const std::string name = actor_class_name(0);
    static char reason[128];
    // With a null object the id falls back to 0, so the format's fields become 14, 0 and that
    // name.
    EXPECT_DEATH(unit_detail::word_trap(nullptr, 14, "ov085", reason),
                 whole_line("UNHOSTED: ov085 vtable slot 14 is not hosted (actor id 0 " + name + ")\n") + ".*" +
                     reason_text("unhosted ov085 vtable slot 14 on id 0 " + name));
}

TEST_F(UnitTrapsTest, ATrapOnNoObjectNamesIdZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostingUnit<WeedRow>::seat();
    const std::string name = actor_class_name(0);
    // There is no object to read a table from, so the entry is taken from the class's hosted table
    // and called with a null self.
    EXPECT_DEATH(HostingUnit<WeedRow>::hosted_table().get<slot::Virtual34>()(nullptr, 0, nullptr),
                 whole_line("UNHOSTED: Weed vtable slot 13 is not hosted (actor id 0 " + name + ")\n"));
}

// The guarded call takes a plain function over a void pointer, so each step is wrapped in one.
void step_slot13(void* actor) { dispatch(static_cast<dActor_c*>(actor), 13); }
void step_behaviour(void* actor) { slot_call<slot::Behavior>(static_cast<dActor_c*>(actor)); }

// Guarded steps on a fiber, as the process lists run them: the trapped actor,
// then the other, then the trapped one again.
struct Steps {
    // The results hold what the guarded calls return: 0 for a step that ran to its end, 1 for one
    // passed over because its actor is frozen.
    dActor_c* trapped;
    dActor_c* other;
    int results[3];
    Fiber* back;
};
// The order is the test. The first step traps and freezes its actor, the second shows that the
// list goes on, and the third gives the frozen actor a Behavior its class does host, so the freeze
// alone can keep it from running.
void run_steps(void* arg) {
    auto* s = static_cast<Steps*>(arg);
    s->results[0] = process_call_guarded(&step_slot13, s->trapped);
    s->results[1] = process_call_guarded(&step_behaviour, s->other);
    s->results[2] = process_call_guarded(&step_behaviour, s->trapped);
    // Control goes back to the fiber that started this one, which then deletes it.
    fiber_switch(s->back);
}

TEST_F(UnitTrapsTest, OnlyTheTrappedActorIsFrozen) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        TempDir dir;
        env_set("TEMP", dir.path().c_str());
        // A value inherited from the caller's environment would turn the trap into an abort and
        // end the run before the other actor steps.
        env_unset("VORNAX_FAULTS_FATAL");
        fault_hooks_install();
        Steps s{make(&HostingUnit<WeedRow>::create, 401), make(&HostingUnit<TagRow>::create, 405), {}, nullptr};
        StderrCapture err;
        // The thread must become a fiber before it can switch to another, and run_steps needs this
        // handle to come back, so it is stored before the switch.
        s.back = fiber_from_thread();
        Fiber* f = fiber_create(256 * 1024, run_steps, &s);
        // This returns once run_steps has switched back. Until then s must stay alive on this
        // stack, and f may be deleted just after it.
        fiber_switch(f);
        fiber_delete(f);
        c.contains(err.text(), "UNHOSTED: Weed vtable slot 13 is not hosted (actor id 401 TEST_WEED)\n", "the line");
        c.contains(err.text(), "  (quarantining actor: unhosted Weed vtable slot 13 on id 401 TEST_WEED)\n",
                   "the reason");
        c.expect(actor_is_quarantined(s.trapped), "the trapped actor is frozen");
        c.expect(!actor_is_quarantined(s.other), "the other is not");
        c.eq(s.results[1], 0, "the other actor still steps");
        // A frozen actor that still stepped would make this two, since both classes record their
        // Behavior in the same list.
        c.eq(calls().size(), std::size_t{1}, "its Behavior ran once");
        c.eq(s.results[2], 1, "the frozen one is skipped");
    });
}

TEST_F(UnitTrapsTest, FaultsFatalTurnsTheTrapIntoAnAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dActor_c* a = make(&HostingUnit<WeedRow>::create, 401);
    ASSERT_NE(a, nullptr);
    // The variable is set inside the death statement, so it changes the child's environment and
    // leaves later tests in this process alone.
    EXPECT_DEATH(
        {
            env_set("VORNAX_FAULTS_FATAL", "1");
            dispatch(a, 13);
        },
        literal("  (VORNAX_FAULTS_FATAL: unhosted Weed vtable slot 13 on id 401 TEST_WEED -> hard abort)\n"));
}

// ---- Census ----

struct UnitCensusTest : UnitTrapsTest {};

// Three destructions through slot 16 of the objects' own (hosted) tables, two
// classes interleaved; what the census printed.
std::string census_run(UnitCensusTest& t, std::string& want) {
    dActor_c* objects[] = {t.make(&HostingUnit<PathLiftRow>::create, 403), t.make(&HostingUnit<HubRow>::create, 404),
                           t.make(&HostingUnit<PathLiftRow>::create, 403)};
    StreamCapture out(stdout);
    for (int i = 0; i < 3; ++i) {
        // The wanted line is put together before the slot is called, while the object's first word
        // still names its table. Numbering starts at 1, so the process must not have counted a
        // destruction earlier.
        want += "[dtorcall] slot-16 dispatch #" + std::to_string(i + 1) + "  actor " + pointer_text(objects[i]) +
                "  table " + pointer_text(p32_widen<void>(first_word(objects[i]))) + "\n";
        slot_call<slot::CompleteDestructor>(objects[i], 0u);
    }
    return out.text();
}

TEST_F(UnitCensusTest, LinesAreNumberedAcrossClassesInCallOrder) {
    // Any value that is neither empty nor begins with 0 turns the lines on; "yes" shows that it
    // need not be a number.
    for (const char* value : {"1", "yes"}) {
        SCOPED_TRACE(value);
        // A new process per value starts the count at zero again; in one process the second round
        // would begin at #4.
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            env_set("VORNAX_DTORCALL_CENSUS", value);
            std::string want;
            c.eq(census_run(*this, want), want, "one line per destruction, numbered across classes");
            c.eq(dtor_census_dispatches(), 3u, "counted");
        });
    }
}

TEST_F(UnitCensusTest, SilentWhenOffButStillCounting) {
    // The null entry stands for an unset variable. "0yes" shows that a leading 0 is enough to
    // switch the lines off, whatever follows it.
    const char* const values[] = {"0", "", "0yes", nullptr};
    for (const char* value : values) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (value) {
                env_set("VORNAX_DTORCALL_CENSUS", value);
            } else {
                env_unset("VORNAX_DTORCALL_CENSUS");
            }
            std::string want;
            c.eq(census_run(*this, want), std::string(), "silent");
            c.eq(dtor_census_dispatches(), 3u, "counted all the same");
            // Destructions are logged with a leading minus and constructions with a plus. The sum
            // follows the order of the objects: six parts for each path lift and two for the hub
            // object, 14 in all, so the census must still pass every call on to the real
            // destructor.
            long torn = 0;
            for (const std::string& e : log()) torn += e[0] == '-';
            c.eq(torn, 6L + 2L + 6L, "the destructors ran behind the census");
        });
    }
}

}  // namespace
