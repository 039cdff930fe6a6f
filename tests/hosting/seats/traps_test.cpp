// Slot traps, each kind run in a child process: its exact line, its exit or
// return value, and the hand-off of the actor and the reason to the quarantine;
// the slot-name tables; the particle seat check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "platform/env.h"
#include "src/particle/particle_manager.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"

namespace {

// Shared by the trap tests. Where a trap's output names an id, the test sets profile_id before the
// dispatch.
FakeActor g_actor;

// Each death test's child then starts as a new run of the program and works through the test from
// its beginning until it reaches the statement. Code ahead of the statement therefore runs again
// in the child and must be repeatable.
void threadsafe() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

// ---- Slot names ----

TEST(SlotNames, ActorAndProcessTablesInSlotOrder) {
    // One list serves both tables. Its first 16 names are common to them; the process table then
    // has its own two destructor names, while the actor table goes on to 31 names.
    const char* const want[31] = {
        "InitResources", "BeforeInitResources", "AfterInitResources", "CleanupResources",
        "BeforeCleanupResources", "AfterCleanupResources", "Behavior", "BeforeBehavior", "AfterBehavior", "Render",
        "BeforeRender", "AfterRender", "OnPendingDestroy", "Virtual34", "Virtual38", "OnHeapCreated",
        "~Player (D1)", "~Player (D0)", "OnDinnetTryEat", "OnTurnIntoEgg", "Virtual50", "OnGroundPounded",
        "OnAttacked1", "OnAttacked2", "OnKicked", "OnPushed", "OnHitByCannonBlastedChar", "OnHitByMegaChar",
        "OnHitFromUnderneath", "OnAimedAtWithEgg", "OnAimedAtWithEggReturnVec"};
    for (int i = 0; i < 31; ++i) EXPECT_STREQ(SlotNameTable[i], want[i]) << i;
    EXPECT_STREQ(SlotNameTable[31], "") << "an empty entry ends the table";
    for (int i = 0; i < 16; ++i) EXPECT_STREQ(ProcessSlotNameTable[i], want[i]) << i;
    EXPECT_STREQ(ProcessSlotNameTable[16], "~D1");
    EXPECT_STREQ(ProcessSlotNameTable[17], "~D0");
}

// ---- Fatal ----

struct FatalCase {
    const char* what;
    std::function<void()> dispatch;
    std::string line;
};

TEST(FatalTraps, EachPrintsItsLineAndAborts) {
    threadsafe();
    g_actor.profile_id = 0;
    // The two report cases call the report without going through a trap, so no slot has been
    // recorded and it prints -1. Each case has a child of its own, so a slot recorded by another
    // case cannot show up here.
    const FatalCase cases[] = {
        {"Player slot 13", [] { player_slot_trap_table().get<slot::Virtual34>()(&g_actor, 0, nullptr); },
         "FATAL: Player vtable slot 13 (Virtual34) is not hosted\n"},
        {"Player slot 30", [] { player_slot_trap_table().get<slot::OnAimedAtWithEggReturnVec>()(&g_actor, nullptr); },
         "FATAL: Player vtable slot 30 (OnAimedAtWithEggReturnVec) is not hosted\n"},
        {"Player slot 16", [] { player_slot_trap_table().get<slot::CompleteDestructor>()(&g_actor, 0); },
         "FATAL: Player vtable slot 16 (~Player (D1)) is not hosted\n"},
        {"process slot 17 on no object", [] { process_slot_trap_table().get<slot::DeletingDestructor>()(nullptr); },
         "FATAL: ? vtable slot 17 (~D0) is not hosted\n"},
        {"process slot 0", [] { process_slot_trap_table().get<slot::InitResources>()(&g_actor); },
         "FATAL: ? vtable slot 0 (InitResources) is not hosted\n"},
        {"Player report with no recorded slot", [] { player_slot_trap_report(&g_actor); },
         "FATAL: Player vtable slot -1 (the trap did not record its slot -- fix the thunk) is not hosted\n"},
        {"process report with no recorded slot", [] { process_slot_trap_report(nullptr); },
         "FATAL: ? vtable slot -1 (the trap did not record its slot -- fix the thunk) is not hosted\n"},
        {"ArrowSignRight slot 27", [] { arrow_sign_slot_trap<slot::OnHitByMegaChar>(&g_actor, nullptr); },
         "FATAL: ArrowSignRight vtable slot 27 trap\n"},
        {"ArrowSignRight slot 13", [] { arrow_sign_slot_trap<slot::Virtual34>(&g_actor, 1, nullptr); },
         "FATAL: ArrowSignRight vtable slot 13 trap\n"},
        {"Bird state 2", [] { bird_state2_trap(&g_actor); },
         "FATAL: Bird state 2 (ov009 0x0211145c) is an asm hatch, not C -- no host body exists\n"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.dispatch(), ::testing::KilledBySignal(SIGABRT), whole_line(c.line));
    }
}

// A trap's report finds the name from the recorded slot, so two slots sharing one trap would
// report the same number. The loops compare each pair once: 31 * 30 / 2 = 465 pairs for the player
// table and 18 * 17 / 2 = 153 for the process table.
TEST(FatalTraps, EveryPlayerAndProcessSlotHasItsOwnTrapThatRecordsIt) {
    threadsafe();
    for (int a = 0; a < 31; ++a) {
        EXPECT_TRUE(seat_word_is_host_entry(player_slot_trap_table().word[a])) << a;
        for (int b = a + 1; b < 31; ++b) EXPECT_NE(player_slot_trap_table().word[a], player_slot_trap_table().word[b]);
    }
    for (int a = 0; a < 18; ++a)
        for (int b = a + 1; b < 18; ++b) EXPECT_NE(process_slot_trap_table().word[a], process_slot_trap_table().word[b]);
    // The report reads the recorded word back, so the slot and name agree.
    EXPECT_EXIT(player_slot_trap_table().get<slot::OnHitFromUnderneath>()(&g_actor, nullptr),
                ::testing::KilledBySignal(SIGABRT), literal("slot 28 (OnHitFromUnderneath)"));
    EXPECT_EXIT(
        {
            player_slot_trap_table().get<slot::OnKicked>()(&g_actor, nullptr);
        },
        ::testing::KilledBySignal(SIGABRT), literal("slot 24 (OnKicked)"));
}

// ---- Quarantining ----

struct QuarantineCase {
    const char* what;
    // Written to the actor before the dispatch, so the expected texts can name it; the case
    // without an object expects 0.
    u16 id;
    std::function<void()> dispatch;
    std::string line;
    std::string reason;
};

// The actor stops at the quarantine: the trap's line, then the reason reaches it.
TEST(QuarantiningTraps, PrintTheirLineAndHandTheReasonToTheQuarantine) {
    threadsafe();
    // The base-table traps do not say which slot was called: slot 6, slot 31 and the destructor
    // give the same line, and the reason has slot -1. The Player slot 28 refusal names no actor id
    // in either text, so its 191 does not show.
    const QuarantineCase cases[] = {
        {"unhosted slot 13", 400, [] { unhosted_slot_trap<slot::Virtual34>(&g_actor, 64, nullptr); },
         "UNHOSTED: vtable slot 13 is not hosted (actor id 400 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot 13 on id 400 ?"},
        {"unhosted slot 14", 401, [] { unhosted_slot_trap<slot::Virtual38>(&g_actor, 64, nullptr); },
         "UNHOSTED: vtable slot 14 is not hosted (actor id 401 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot 14 on id 401 ?"},
        {"base table slot 6", 402, [] { base_table_dispatch_trap<slot::Behavior>(&g_actor); },
         "UNHOSTED: a dBgActor_c base-table slot dispatched (actor id 402 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot -1 on id 402 ?"},
        {"base table slot 31", 403, [] { base_table_dispatch_trap<slot::BgActorSlot31>(&g_actor); },
         "UNHOSTED: a dBgActor_c base-table slot dispatched (actor id 403 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot -1 on id 403 ?"},
        {"base table destructor", 404, [] { dbgactor_base_dtor_trap(&g_actor, 0); },
         "UNHOSTED: a dBgActor_c base-table slot dispatched (actor id 404 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot -1 on id 404 ?"},
        {"no object", 0, [] { unhosted_slot_trap<slot::Virtual34>(nullptr, 0, nullptr); },
         "UNHOSTED: vtable slot 13 is not hosted (actor id 0 ?, phase 0, spawn step 0)\n",
         "unhosted vtable slot 13 on id 0 ?"},
        {"Player slot 28", 191, [] { player_slot28_refusal(&g_actor, nullptr); },
         "UNHOSTED: Player vtable slot 28 (OnHitFromUnderneath) is not hosted -- two call sites, two conventions\n",
         "actor decline"},
    };
    for (const QuarantineCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_actor.profile_id = c.id;
        // EXPECT_DEATH accepts any signal or nonzero exit, so the case rests on the text: the
        // trap's whole line first, then the reason.
        EXPECT_DEATH(c.dispatch(), whole_line(c.line) + ".*" + reason_text(c.reason));
    }
}

// The switch and the descriptor change sit inside the statement, so they affect the child alone,
// where the dispatch count starts afresh and gives #1. The address is matched by a pattern because
// the child is a new run, in which the actor may lie elsewhere.
TEST(QuarantiningTraps, TheBaseTableDestructorTrapCountsLikeACensusWrapperFirst) {
    threadsafe();
    // Standard output joins standard error so that one expression sees both
    // lines in their order.
    EXPECT_DEATH(
        {
            env_set("VORNAX_DTORCALL_CENSUS", "1");
            dup2(2, 1);
            g_actor.profile_id = 405;
            dbgactor_base_dtor_trap(&g_actor, 0);
        },
        whole_line("[dtorcall] slot-16 dispatch #1  actor ") + "0x[0-9a-f]+  table \\(nil\\)\n" +
            literal("UNHOSTED: a dBgActor_c base-table slot dispatched (actor id 405 ?, phase 0, spawn step 0)\n") +
            ".*" + reason_text("unhosted vtable slot -1 on id 405 ?"));
}

// ---- Tolerant ----

TEST(TolerantTraps, ReturnZeroAndTheCallerGoesOn) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // With the variable set, the first trap would end the process with code 3, so it is
        // removed before any call.
        env_unset("VORNAX_FAULTS_FATAL");
        StderrCapture err;
        c.eq(base_slot_trap<slot::InitResources>(&g_actor), 0, "slot 0 returns");
        c.eq(base_slot_trap<slot::Virtual38>(&g_actor, 5, nullptr), 0, "slot 14 returns");
        c.expect(type_info_slot_trap(&g_actor) == nullptr, "the type_info slot returns null");
        // The traps run in this same process, so the address can be matched exactly. 32 bytes are
        // ample: 0x, 16 hex digits and the terminator take 19.
        char object[32];
        std::snprintf(object, sizeof object, "%p", static_cast<void*>(&g_actor));
        const std::string text = err.text();
        c.contains(text,
                   std::string("  UNHOSTED: ov002 base-table slot 0 is not hosted (abstract base InitResources, ROM word "
                               "is zero, object ") +
                       object + ")\n",
                   "slot 0 line");
        c.contains(text,
                   std::string("  UNHOSTED: ov002 base-table slot 14 is not hosted (fBase_c::Virtual38, not linked, object ") +
                       object + ")\n",
                   "slot 14 line");
        c.contains(text,
                   "  UNHOSTED: _ZTVSt9type_info slot 1, _ZNSt9type_infoD0Ev -- an .exceptix census row, not this "
                   "lane's to seat\n",
                   "type_info line");
    });
}

TEST(TolerantTraps, EachSlotCarriesItsText) {
    EXPECT_STREQ(base_slot_trap_text(0), "abstract base InitResources, ROM word is zero");
    EXPECT_STREQ(base_slot_trap_text(3), "abstract base CleanupResources, ROM word is zero");
    EXPECT_STREQ(base_slot_trap_text(6), "abstract base Behavior, ROM word is zero");
    EXPECT_STREQ(base_slot_trap_text(13), "fBase_c::Virtual34, not linked");
    EXPECT_STREQ(base_slot_trap_text(14), "fBase_c::Virtual38, not linked");
    EXPECT_EQ(base_slot_trap_text(9), nullptr);
}

TEST(TolerantTraps, UnderFaultsFatalAnyValueEndsTheRunWithCode3) {
    threadsafe();
    // What counts is whether the variable is set, not its value: the empty string and 0 are as
    // fatal as 1.
    for (const char* value : {"", "0", "1"}) {
        SCOPED_TRACE(std::string("VORNAX_FAULTS_FATAL=") + value);
        // If the trap returned, _Exit(0) would end the child with 0 and fail the check for 3.
        EXPECT_EXIT(
            {
                env_set("VORNAX_FAULTS_FATAL", value);
                base_slot_trap<slot::CleanupResources>(&g_actor);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3),
            literal("  UNHOSTED: ov002 base-table slot 3 is not hosted (abstract base CleanupResources, ROM word is zero"));
        EXPECT_EXIT(
            {
                env_set("VORNAX_FAULTS_FATAL", value);
                type_info_slot_trap(&g_actor);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3), literal("_ZTVSt9type_info slot 1"));
    }
}

// ---- The particle seat check ----

u32 g_tables[13][2];
u32 g_billboard[6];

// Both values lie above the rejected range, which ends at 0x023FFFFF. The tests spoil single words
// afterwards, so they call this first each time to undo the last change.
void fill_good() {
    for (auto& t : g_tables) t[0] = t[1] = 0x10002000;
    for (u32& w : g_billboard) w = 0x10003000;
}
void run_check() {
    const u32* tables[13];
    for (int i = 0; i < 13; ++i) tables[i] = g_tables[i];
    // The last argument is the billboard table's address as the messages print it: word 2 is
    // reported at 0x02099000 + 2 * 4 = 0x02099008, word 5 at 0x02099014.
    particle_seat_check_words(tables, g_billboard, 0x02099000);
}

TEST(ParticleSeatCheck, HostPointersPassAtTheRangesEdges) {
    // The rejected range runs from 0x01FF0000 to 0x023FFFFF, so the first two values are its
    // nearest neighbours on either side. A bad word would abort, so run_check returning is the
    // pass.
    for (u32 word : {0x01FEFFFFu, 0x02400000u, 0x10002000u}) {
        fill_good();
        g_tables[5][1] = word;
        g_billboard[3] = word;
        run_check();
    }
    fill_good();
    g_billboard[0] = g_billboard[1] = 0;
    run_check();
    SUCCEED() << "words 0 and 1 of the billboard table are not dispatch words";
}

TEST(ParticleSeatCheck, AZeroOrConsoleWordAbortsWithItsLine) {
    threadsafe();
    struct Case {
        const char* what;
        // Table, word and value are not used when billboard is 0 or more; the loop then picks the
        // value itself.
        int table, word;
        u32 value;
        int billboard;  // index of a billboard word to spoil instead, or -1
        std::string line;
    };
    // The particle address in each line moves by 16 per table: table 3 gives 0x0208f3a4 + 3 * 0x10
    // = 0x0208f3d4 and table 12 gives 0x0208f464. A particle word of zero has its own message,
    // while the billboard words share one message for zero and range.
    const Case cases[] = {
        {"a null word", 0, 1, 0, -1, "FATAL: particle vtable 0208f3a4 slot 1 is null -- nothing seated it\n"},
        {"a console address", 12, 0, 0x02000000, -1,
         "FATAL: particle vtable 0208f464 slot 0 holds a QV address 02000000, not a host pointer\n"},
        {"the range's last word", 3, 1, 0x023FFFFF, -1,
         "FATAL: particle vtable 0208f3d4 slot 1 holds a QV address 023fffff, not a host pointer\n"},
        {"a billboard word in the range", 0, 0, 0, 2,
         "FATAL: billboard dispatch word 02099008 holds 01ff0000, not a host pointer\n"},
        {"a zero billboard word", 0, 0, 0, 5, "FATAL: billboard dispatch word 02099014 holds 00000000, not a host pointer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_good();
        if (c.billboard >= 0) {
            g_billboard[c.billboard] = c.billboard == 2 ? 0x01FF0000 : 0;
        } else {
            g_tables[c.table][c.word] = c.value;
        }
        EXPECT_EXIT(run_check(), ::testing::KilledBySignal(SIGABRT), whole_line(c.line));
    }
}

// The check reads the image's own tables: seated, they pass (and the
// billboard words are asked for after them); an image table the seat did not
// fill stops the game with its line.
TEST(ParticleSeatCheck, TheImageTablesAreChecked) {
    threadsafe();
    dPa_c::seat_particle_callback_tables();
    u32* billboard = image_billboard_handler_table();
    ASSERT_NE(billboard, nullptr);
    // The particle seat is not relied on for these words; filling them with values the check
    // accepts leaves the particle tables as the only thing that can fail.
    for (int w = 0; w < 6; ++w) billboard[w] = 0x10003000u;
    particle_seat_check();
    // The table is spoiled inside the statement, so the change stays in the child and the next
    // death test starts from seated ones. Both words are zero, but slot 0 is the one reported,
    // since the check aborts at the first bad word.
    EXPECT_EXIT(
        {
            u32* table = image_particle_table(4);
            table[0] = table[1] = 0;
            particle_seat_check();
        },
        ::testing::KilledBySignal(SIGABRT), literal("FATAL: particle vtable 0208f3e4 slot 0 is null -- nothing seated it\n"));
    // Table 12 is the last of the 13 and slot 1 its last word, so the check is shown to reach the
    // end of the particle tables.
    EXPECT_EXIT(
        {
            image_particle_table(12)[1] = 0x02000000u;
            particle_seat_check();
        },
        ::testing::KilledBySignal(SIGABRT),
        literal("FATAL: particle vtable 0208f464 slot 1 holds a QV address 02000000, not a host pointer\n"));
}

}  // namespace
