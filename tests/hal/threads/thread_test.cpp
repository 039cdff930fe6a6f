// Console threads on fibers: sleeps and wake-ups through the idle wait, the
// scheduler's order, creation and adoption with their refusals, exits and the
// reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "tests/support/thread_child.h"
#include "fixtures.h"
#include "hal/online/comms_seam.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Slot 0 of the thread table is main and slot 1 is idle, so main's id is 0. The table holds
// records once the threads have booted, so the tests read it after a call that needs them.
OsThreadRecord* main_record() { return data_020a6134().table[0]; }

// Records the counters as the idle thread sees them in its first halt.
int snapshot_in_idle(u32) {
    // The pump runs on every idle halt, but the flag in `ok[0]` keeps the first sample. With three
    // sleeps in the test, later halts would otherwise overwrite the counters with higher values.
    if (!g_outcome->ok[0]) {
        g_outcome->ok[0] = true;
        g_outcome->values[0] = static_cast<u32>(thread_counter_values().saves);
        g_outcome->values[1] = static_cast<u32>(thread_counter_values().switches);
        g_outcome->values[2] = thread_host_current()->id;
    }
    return 0;
}

TEST(Threads, SleepOnTheVblankQueueRoundTrips) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        // The pump hook takes no pointer to the outcome, so it goes through this global, which has
        // to be set before the first sleep can reach idle.
        g_outcome = &out;
        comms_sleep_pump_set(snapshot_in_idle);
        for (int i = 0; i < 3; ++i) {
            out.log.add(100 + i);
            func_0201a4d0();
            out.log.add(200 + i);
            // Two views have to agree after the wake: the fiber the host is running and the
            // `current` pointer in the game's own thread state. A switch that updated one of them
            // would leave a 0 here.
            out.values[4 + i] = thread_host_current() == main_record() && data_020a6134().current == main_record();
        }
        out.values[8] = data_0209d4fc();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // In the idle thread's first halt: main's context was saved and one switch made.
    EXPECT_TRUE(o.ok[0]);
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 1u);
    EXPECT_EQ(o.values[2], 1u);
    // Main continues right after each sleep, current on both sides.
    EXPECT_THAT(o.log.list(), ElementsAre(100, 200, 101, 201, 102, 202));
    // The three flags are summed, so 3 means that both views named main after every sleep.
    EXPECT_EQ(o.values[4] + o.values[5] + o.values[6], 3u);
    EXPECT_EQ(o.values[8], 0u);
    // One sleep costs two switches, main to idle and idle back to main, so three sleeps give 6,
    // with a context save before each switch.
    EXPECT_EQ(o.counters.switches, 6u);
    EXPECT_EQ(o.counters.saves, 6u);
    EXPECT_EQ(o.counters.resumes, 5u);  // main three times, idle twice (its first run is an entry)
    EXPECT_EQ(o.counters.vbl_wakes, 3u);
    EXPECT_EQ(o.counters.entered, 1u);
    EXPECT_EQ(o.counters.refused + o.counters.unknown + o.counters.rejected, 0u);
}

TEST(Threads, EqualPriorityRunsTheLaterCreatedFirst) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // The arguments are the test slot, the entry, the value handed to the entry and the
        // priority. A lower number is more urgent: 8 goes ahead of main's 0x10.
        create_thread(0, entry_log, 1, 8);
        create_thread(1, entry_log, 2, 8);
        OSThreadInfo& m = data_020a6134();
        out.values[0] = m.list->id;
        out.values[1] = m.list->next->id;
        out.values[2] = m.list->next->next->id;
        // A queue is a bit mask indexed by thread id. The new threads have ids 2 and 3, so the
        // mask is 0x04 | 0x08 = 0x0C. Waking both with one call lets the list order decide who
        // runs first; two separate wakes would let the first thread run before the second was
        // ready.
        OsThreadQueue queue = static_cast<OsThreadQueue>((1u << g_threads[0].record.id) | (1u << g_threads[1].record.id));
        OS_WakeupThread(&queue);
        out.log.add(99);
        out.values[3] = thread_is_terminated(&g_threads[0].record) && thread_is_terminated(&g_threads[1].record);
        out.values[4] = m.table[2] || m.table[3];
        out.values[5] = m.list->id;
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], 3u);  // the second thread heads the list
    EXPECT_EQ(o.values[1], 2u);
    EXPECT_EQ(o.values[2], 0u);  // then main (0x10)
    // The thread with argument 2 heads the list and runs first, then the one with argument 1. Main
    // logs 99 after both have ended, because both outrank it.
    EXPECT_THAT(o.log.list(), ElementsAre(2, 1, 99));
    EXPECT_EQ(o.values[3], 1u);
    EXPECT_EQ(o.values[4], 0u);  // both ids given back
    EXPECT_EQ(o.values[5], 0u);  // both unlinked
    EXPECT_EQ(o.counters.adopted, 2u);
    EXPECT_EQ(o.counters.exited, 2u);
}

// A thread of lower priority than main that main then waits for through its
// join queue; its exit routine wakes main.
void entry_then_log_join(void* argument) { entry_log(argument); }

TEST(Threads, ExitRoutineWakesTheJoinQueueAndAThreadWithoutOneIsParked) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // Priority 0x18 is a higher number than main's 0x10, so this thread gets its turn when
        // main gives up the processor.
        create_thread(0, entry_then_log_join, 7, 0x18);
        OsThreadRecord& joined = g_threads[0].record;
        OS_WakeupThreadDirect(&joined);  // lower priority: main keeps running
        out.log.add(1);
        // Main's sleep is what lets the joined thread run. Its entry logs 7 and returns into the
        // exit routine, which wakes this queue, so 7 falls between main's 1 and 2.
        OS_SleepThread(&joined.join_queue);
        out.log.add(2);
        out.values[0] = joined.state;

        create_thread(1, entry_log, 8, 0x08);
        OsThreadRecord& parked = g_threads[1].record;
        // Creation stores the address of `thread_exit` in `lr`, which is where a returning entry
        // lands. It has to be cleared before the wake, because priority 0x08 outranks main and the
        // thread runs to its end inside the next call.
        parked.lr = 0;  // no exit routine
        OS_WakeupThreadDirect(&parked);
        out.log.add(3);
        out.values[1] = parked.state;
        out.values[2] = data_020a6134().table[parked.id].get() == &parked;  // never unlinked
        func_0201a4d0();                                                    // more switches: it is never chosen
        out.log.add(4);
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(o.log.list(), ElementsAre(1, 7, 2, 8, 3, 4));
    EXPECT_EQ(o.values[0], kOsThreadTerminated);
    EXPECT_EQ(o.values[1], kOsThreadTerminated);
    EXPECT_EQ(o.values[2], 1u);
    EXPECT_EQ(o.counters.entered, 3u);  // the two threads and idle
    // Both endings count as exits, including the parked one, though its table entry stays in
    // place.
    EXPECT_EQ(o.counters.exited, 2u);
}

// One way to damage a correctly created record, with the text the refusal must print. `spoil` is a
// plain function pointer, so the lambdas in the table can't capture anything.
struct AdoptionRefusal {
    const char* name;
    void (*spoil)(TestThread&);
    const char* reason;
};
// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const AdoptionRefusal& c, std::ostream* os) { *os << c.name; }

// Each entry damages a single field or guard word. Id 16 is the first value past the valid 0 to
// 15, and `pc_plus_4` holds the entry plus 4, so a 4 there means an entry of zero. In the last
// case top equals bottom, which also moves the place where the top guard would be looked for, yet
// the report must name the range.
const AdoptionRefusal kRefusals[] = {
    {"bottom guard", [](TestThread& t) { *p32_widen<u32>(t.record.stack_bottom) = 0; },
     "no 0x7bf9dd5b guard word at the stack base"},
    {"top guard", [](TestThread& t) { *p32_widen<u32>(t.record.stack_top - 4) = 0x12345678; },
     "no 0xfddb597d guard word at the stack top"},
    {"id", [](TestThread& t) { t.record.id = 16; }, "slot id out of the ROM's sixteen"},
    {"table", [](TestThread& t) { data_020a6134().table[t.record.id] = nullptr; },
     "data_020a6148[id] does not point back at this record (func_02058200 never allocated it)"},
    {"entry", [](TestThread& t) { t.record.pc_plus_4 = 4; }, "context +0x40 holds no entry pc (func_02058568 never ran)"},
    {"stack", [](TestThread& t) { t.record.stack_top = t.record.stack_bottom; },
     "stack bounds at +0x84/+0x88 are not a range"},
};

class AdoptionRefused : public ::testing::TestWithParam<AdoptionRefusal> {};

TEST_P(AdoptionRefused, LeavesTheCurrentThreadRunning) {
    // A static local can be used in the lambda without a capture. It is assigned on a separate
    // line because an initialiser would run once and keep the first case's function for later
    // parameters.
    static void (*spoil)(TestThread&);
    spoil = GetParam().spoil;
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // Priority 4 outranks main, so the wake below tries to switch at once and the refusal
        // happens inside that call.
        create_thread(0, entry_log, 5, 4);
        spoil(g_threads[0]);
        OS_WakeupThreadDirect(&g_threads[0].record);
        out.log.add(1);
        out.values[0] = thread_host_current() == main_record();
        out.values[1] = data_020a6134().current == main_record();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[thr] ARMRestoreContext: refusing thread 0x"));
    EXPECT_THAT(run.err, HasSubstr(std::string(" -- ") + GetParam().reason + "\n"));
    EXPECT_THAT(run.err, HasSubstr("could not be adopted; refusing"));
    // The thread would have logged 5, so a lone 1 shows that its entry did not run and that the
    // wake returned to main.
    EXPECT_THAT(o.log.list(), ElementsAre(1));
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 1u);
    EXPECT_EQ(o.counters.rejected, 1u);
    EXPECT_EQ(o.counters.entered, 0u);
    EXPECT_EQ(o.counters.switches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Guards, AdoptionRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "bottom guard" becomes "bottom_guard".
                             for (char& c : n) c = c == ' ' ? '_' : c;
                             return n;
                         });

TEST(Threads, SeventeenthThreadNeedingASlotIsRefused) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // Main and idle hold two slots; fourteen threads that run and exit take
        // the rest (slots are never given back, ids are).
        for (int i = 0; i < 14; ++i) {
            create_thread(i, entry_log, 10 + i, 4);
            // Priority 4 outranks main, so the thread runs and exits before this call returns. Its
            // id is free again for the next creation, while its fiber slot stays used.
            OS_WakeupThreadDirect(&g_threads[i].record);
        }
        // Creation still succeeds here, since an id is available. The refusal comes at the wake,
        // when the thread needs a seventeenth slot.
        create_thread(14, entry_log, 99, 4);
        out.values[0] = g_threads[14].record.id;
        OS_WakeupThreadDirect(&g_threads[14].record);
        out.log.add(1000);
        out.values[1] = thread_host_current() == main_record();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.counters.adopted, 14u);
    EXPECT_EQ(o.counters.rejected, 1u);
    EXPECT_EQ(o.values[0], 2u);  // the id came back
    EXPECT_EQ(o.values[1], 1u);
    // Fourteen threads log 10 to 23 and main logs 1000, which makes 15 entries. The refused
    // thread's 99 is absent.
    EXPECT_EQ(o.log.count, 15);
    EXPECT_EQ(o.log.events[13], 23);
    EXPECT_EQ(o.log.events[14], 1000);
    EXPECT_THAT(run.err, HasSubstr("(all sixteen taken)\n"));
    EXPECT_THAT(run.err, HasSubstr("[thr] ARMRestoreContext: no free fiber slot for thread 0x"));
}

TEST(Threads, CreationWithEveryIdTakenLeavesTheRecordUntouched) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // These threads are created but not woken, so they hold on to ids 2 to 15. With main and
        // idle on 0 and 1, all sixteen are taken.
        for (int i = 0; i < 14; ++i) create_thread(i, entry_log, i, 0x30);
        TestThread& extra = g_threads[14];
        // A fixed non-zero fill makes any write by the creation show up, even one that stores
        // zero. The comparison covers the whole struct, so guard words written to the stack would
        // be caught too.
        std::memset(&extra, 0xA5, sizeof extra);
        TestThread copy;
        std::memcpy(&copy, &extra, sizeof copy);
        // The stack is passed as its upper end, one past the last byte, followed by its size.
        func_02058200(&extra.record, entry_log, nullptr, extra.stack + sizeof extra.stack, sizeof extra.stack, 4);
        out.values[0] = std::memcmp(&copy, &extra, sizeof copy) == 0;
        out.values[1] = g_threads[13].record.id;
        out.values[2] = !irq_flag_query();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 15u);
    EXPECT_EQ(o.values[2], 1u);  // interrupts restored on the early way out
}

TEST(Threads, CreationLaysOutTheRecordAndGuardsTheStack) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        create_thread(0, entry_log, 0x1234, 9);
        OsThreadRecord& r = g_threads[0].record;
        // The 32-bit address just past the stack array, from which the other expected addresses
        // are derived.
        u32 top = p32_narrow(g_threads[0].stack + sizeof g_threads[0].stack);
        out.values[0] = r.pc_plus_4 == p32_narrow(reinterpret_cast<const void*>(&entry_log)) + 4;
        out.values[1] = r.cpsr;
        // The top word holds the guard, so the supervisor stack starts at top - 4 and the thread's
        // own stack 0x40 bytes lower. With a top of 0x1000 that gives 0xFFC and 0xFBC.
        out.values[2] = r.sp_svc == top - 4 && r.sp == top - 4 - 0x40;
        out.values[3] = r.r[0];
        // An entry that returns jumps to the exit routine through this register.
        out.values[4] = r.lr == p32_narrow(reinterpret_cast<const void*>(&thread_exit));
        out.values[5] = r.stack_bottom == top - 1024 && r.stack_top == top;
        out.values[6] = *p32_widen<u32>(top - 4) == kOsStackTopGuard && *p32_widen<u32>(top - 1024) == kOsStackBottomGuard;
        out.values[7] = r.state;
        out.values[8] = r.id;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], kCpsrModeSystem);  // host entry points are even: no Thumb bit
    EXPECT_EQ(o.values[2], 1u);
    EXPECT_EQ(o.values[3], 0x1234u);
    EXPECT_EQ(o.values[4], 1u);
    EXPECT_EQ(o.values[5], 1u);
    EXPECT_EQ(o.values[6], 1u);
    // A new thread is waiting, not ready, so it can't be scheduled until something wakes it.
    EXPECT_EQ(o.values[7], kOsThreadWaiting);
    EXPECT_EQ(o.values[8], 2u);
}

TEST(Threads, RescheduleIsHeldWhileBlockedOrInInterruptMode) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        OSThreadInfo& m = data_020a6134();
        thread_boot();
        // Changing the priority alone does not move idle in the list, so the list is relinked by
        // hand with idle first and main last. Without this main would stay the best choice, and
        // the test would pass even if the holds did nothing.
        m.table[1]->priority = 0;  // idle would now run at once
        m.list = m.table[1];
        m.table[1]->next = m.table[0];
        m.table[0]->next = nullptr;
        m.blocked = 1;
        // While `blocked` is set, the request returns 1 and is remembered in `pending`.
        out.values[0] = static_cast<u32>(func_02057f54());
        out.values[1] = m.pending;
        // Both fields are cleared so that the second half tests interrupt mode alone; a `pending`
        // left at 1 would hide a missing write there.
        m.blocked = 0;
        m.pending = 0;
        irq_mode_enter();
        out.values[2] = ARMProcessorMode();
        out.values[3] = static_cast<u32>(func_02057f54());
        out.values[4] = m.pending;
        irq_mode_leave();
        out.values[5] = ARMProcessorMode();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 1u);
    EXPECT_EQ(o.values[2], kCpsrModeIrq);
    EXPECT_EQ(o.values[3], 1u);
    EXPECT_EQ(o.values[4], 1u);
    EXPECT_EQ(o.values[5], kCpsrModeSystem);
    // The hold takes effect before any context is saved, so both counters stay at zero.
    EXPECT_EQ(o.counters.saves + o.counters.switches, 0u);
}

TEST(Threads, ProcessorModeIgnoresInterruptsWithDet3Off) {
    Outcome o{};
    // With this setting at 0, entering interrupt mode leaves the reported mode at system, whereas
    // the test above sees the interrupt mode after the same call.
    ChildRun run = run_in_child({{"VORNAX_DET3", "0"}}, o, [](Outcome& out) {
        irq_mode_enter();
        out.values[0] = ARMProcessorMode();
        irq_mode_leave();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], kCpsrModeSystem);
}

TEST(Threads, NoFiberRefusesEveryAttempt) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_THREAD_NOFIBER", "1"}, {"VORNAX_THREAD_TRACE", ""}}, o, [](Outcome& out) {
        // The switch to idle is refused, so the sleep returns straight to main without a wake-up.
        // The second call shows that the state left behind still allows another attempt.
        func_0201a4d0();
        out.log.add(1);
        func_0201a4d0();
        out.log.add(2);
        out.values[0] = data_020a6134().current == main_record();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(o.log.list(), ElementsAre(1, 2));
    // One refusal per sleep, both from 0 to 1.
    EXPECT_EQ(o.counters.refused, 2u);
    EXPECT_EQ(o.counters.switches, 0u);
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_THAT(run.err, HasSubstr("[thr] VORNAX_THREAD_NOFIBER=1: refusing 0 -> 1\n"));
}

TEST(Threads, NoCreateNeverAdopts) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_THREAD_NOCREATE", "1"}}, o, [](Outcome& out) {
        g_outcome = &out;
        // The record is valid and outranks main, so the setting is the sole reason for its
        // refusal. It is counted under `nocreate`, and its 3 is missing from the log.
        create_thread(0, entry_log, 3, 4);
        OS_WakeupThreadDirect(&g_threads[0].record);
        out.log.add(1);
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(o.log.list(), ElementsAre(1));
    EXPECT_EQ(o.counters.nocreate, 1u);
    EXPECT_THAT(run.err, HasSubstr("[thr] VORNAX_THREAD_NOCREATE=1: refusing to adopt created thread 0x"));
}

// Saving the context of a record no creation made is refused with its line,
// and the running thread stays.
TEST(Threads, SavingAnUnknownThreadsContextIsRefused) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        g_outcome = &out;
        // Static, so it starts zeroed and outlives the call. The id 9 is in range, but no table
        // entry was made for it.
        static OsThreadRecord stranger{};
        stranger.id = 9;
        out.values[0] = static_cast<u32>(ARMSaveContext(&stranger));
        out.values[1] = thread_host_current() == main_record();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 1u);
    EXPECT_EQ(o.counters.saves, 0u);
    // A regular expression is used because the record's address differs between runs; the brackets
    // and parentheses are escaped to match literally.
    EXPECT_THAT(run.err, ::testing::ContainsRegex(
                             "\\[thr\\] ARMSaveContext: unknown thread 0x[0-9a-f]+ -- thread creation \\(func_02058200\\) is not linked; refusing\n"));
}

TEST(Threads, AForeignOsThreadCannotSwitch) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        // Booting here ties the fibers to this OS thread before the other one starts. Otherwise
        // the foreign thread could be the one to boot them and become their owner.
        thread_boot();
        std::thread foreign([] { func_0201a4d0(); });
        // Joining first means the shared thread state is read after the foreign thread has
        // finished with it.
        foreign.join();
        out.values[0] = data_020a6134().current == main_record();
        // The foreign call went through the game's sleep code before its switch was refused, so
        // the current thread and the queue word are put back before main sleeps again.
        thread_resync_current();
        data_0209d4fc() = 0;
        // The owner's own switches still work: the foreign attempt left no fiber behind.
        func_0201a4d0();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[thr] ARMRestoreContext from OS thread "));
    EXPECT_THAT(run.err, HasSubstr(", the fibers belong to "));
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.counters.foreign, 1u);
    // Both switches belong to the owner's last sleep; the foreign attempt adds to `foreign` alone.
    EXPECT_EQ(o.counters.switches, 2u);
    EXPECT_EQ(o.counters.vbl_wakes, 1u);
}

// One setting of the environment with the verdict the proof must reach, and whether it must also
// report that it repaired main's state.
struct ProofCase {
    const char* name;
    ChildEnv env;
    const char* verdict;
    bool repaired;
};
void PrintTo(const ProofCase& c, std::ostream* os) { *os << c.name; }

class StartupProof : public ::testing::TestWithParam<ProofCase> {};

TEST_P(StartupProof, ReportsItsVerdict) {
    Outcome o{};
    ChildRun run = run_in_child(GetParam().env, o, [](Outcome& out) {
        thread_startup_proof();
        out.values[0] = thread_host_current() == main_record() && data_020a6134().current == main_record();
        out.values[1] = main_record()->state;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[thr] PROOF begin: calling src/func_0201a4d0 (OS_SleepThread(data_0209d4fc)), current=0\n"));
    // The added newline makes the verdict end its line, so a longer verdict with the same
    // beginning would not match.
    EXPECT_THAT(run.err, HasSubstr(std::string("VERDICT ") + GetParam().verdict + "\n"));
    EXPECT_THAT(run.err, HasSubstr("[thr] PROOF-STATS saves="));
    // Comparing with the expected flag checks both directions: the repair line must appear without
    // fibers and must be absent after a real round trip.
    EXPECT_EQ(contains(run.err, "[thr] PROOF control: state repaired\n"), GetParam().repaired);
    EXPECT_EQ(o.values[0], 1u);
    // Main has to be ready in both cases. Without a switch no wake-up makes it so, which is why
    // the repair is needed there.
    EXPECT_EQ(o.values[1], kOsThreadReady);
}

INSTANTIATE_TEST_SUITE_P(Proof, StartupProof,
                         ::testing::Values(ProofCase{"switching", {}, "ROUND-TRIP", false},
                                           ProofCase{"nofiber", {{"VORNAX_THREAD_NOFIBER", "1"}}, "NO-SWITCH", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Threads, ProofLineCountsTheRoundTrip) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome&) { thread_startup_proof(); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // One sleep gives two switches and one wake. The queue word is back to 0000, and
    // `main_state=1` is the ready state.
    EXPECT_THAT(run.err, HasSubstr("[thr] PROOF switches=2 vbl_wakes=1 starved=0 refused=0 word=0000 current=0 "
                                   "main_state=1 VERDICT ROUND-TRIP\n"));
}

TEST(Threads, TraceLinesAndTheExitReport) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_THREAD_TRACE", "1"}}, o, [](Outcome&) {
        func_0201a4d0();
        std::exit(0);  // the exit report runs
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[thr] boot main=0x"));
    EXPECT_THAT(run.err, HasSubstr("entry=func_02057e34 | mgr=0x"));
    EXPECT_THAT(run.err, HasSubstr("[thr] created fiber 0x"));
    EXPECT_THAT(run.err, HasSubstr("for thread 1 (stack 256 KiB)\n"));
    // The word 0001 is main's bit, 1 << 0, set while main waits in the queue. The wake clears it,
    // so the switch back shows 0000.
    EXPECT_THAT(run.err, HasSubstr("[thr] switch 0 -> 1  (sleep)  d4fc=0001\n"));
    EXPECT_THAT(run.err, HasSubstr("[thr] halt: d4fc=0001 -> OS_WakeupThread\n"));
    EXPECT_THAT(run.err, HasSubstr("[thr] switch 1 -> 0  (wake)  d4fc=0000\n"));
    EXPECT_THAT(run.err, HasSubstr("[thr] resume 0\n"));
    // Two saves but one resume: main is resumed, while idle's single run is a first entry and
    // counts under `entered`.
    EXPECT_THAT(run.err, HasSubstr("[thr] EXIT-STATS saves=2 switches=2 resumes=1 refused=0 halts=1 pump=0 "
                                   "framepump=0 vbl_enter=0 vbl_dispatch=0 vbl_wakes=1 starved=0 unknown=0 adopted=0 "
                                   "entered=1 exited=0 rejected=0 nocreate=0 deferred=0 irqswitch=0\n"));
}

TEST(Threads, NoExitReportWithoutItsSwitches) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome&) {
        func_0201a4d0();
        // Ends the same way as the traced run, so the report has the same chance to appear and its
        // absence comes from the settings.
        std::exit(0);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("EXIT-STATS")));
    EXPECT_THAT(run.err, Not(HasSubstr("[thr] switch")));
}

// The proof also runs before main when the program starts with the switch:
// here the test program itself is started with it, listing its tests.
TEST(Threads, ProofRunsAtProcessStart) {
    char self[4096];
    // `readlink` adds no terminator, so one byte is held back for it: at most 4095 bytes are read
    // and the zero fits at index 4095.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // Must come before the write below, since a failed call returns -1 and would index in front of
    // the buffer.
    ASSERT_GT(n, 0);
    self[n] = '\0';
    VornaxRunOptions options;
    options.program = self;
    options.copy_binary = false;
    // Listing prints the test names and runs none, so the child does not start itself again and
    // the verdict can't come from a test body.
    options.args = {"--gtest_list_tests"};
    options.env = {{"VORNAX_THREAD_PROOF", "1"}};
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("VERDICT ROUND-TRIP\n"));
    // The proof setting alone also turns on the exit report, whose counts match a single round
    // trip.
    EXPECT_THAT(run.err, HasSubstr("[thr] EXIT-STATS saves=2 switches=2"));
}

}  // namespace
