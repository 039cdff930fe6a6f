// The versus entry's worker job on the console's threads, each case in a child
// process of its own (the thread manager is process-wide): the body runs on the
// job's console thread, not on the caller's; a body started while a job runs is
// called at once; the stack comes from the heap's tail and goes back only once
// the thread has ended; a record made again after its thread ended runs again;
// without a heap or a free thread the body runs at once, said in one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hal/threads/boot2_thread.h"
#include "hosting/init/init_services.h"
#include "hal/threads/os_thread.h"
#include "src/framework/heap.h"
#include "src/versus/vs_entry.h"
#include "tests/support/game_heap.h"
#include "tests/support/thread_child.h"

namespace {

using ::testing::HasSubstr;

constexpr u32 kHeapBytes = 256 * 1024;

struct JobRecord {
    u32 values[32];
    int log[32];
    int logged;
};
JobRecord* g_record;
OsThreadQueue g_park;  // the queue a parking body sleeps on

void note(int what) {
    if (g_record->logged < 32) g_record->log[g_record->logged++] = what;
}

// Notes its argument and the thread it runs on (1: the job's thread, 2: main).
void body_note(void* argument) {
    note(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
    OsThreadRecord* on = data_020a6134().current;
    note(on == &vs_job_state().thread ? 1 : on == data_020a6134().table[0].get() ? 2 : 3);
}

// Notes, then sleeps until main wakes it, then notes again.
void body_park(void* argument) {
    note(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
    OS_SleepThread(&g_park);
    note(static_cast<int>(reinterpret_cast<intptr_t>(argument)) + 1);
}

void* arg(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

Heap* heap_up() {
    thread_boot();
    return game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
}

std::vector<int> log_of(const JobRecord& r) { return std::vector<int>(r.log, r.log + r.logged); }

TEST(WorkerJob, TheBodyRunsOnTheJobsConsoleThreadAndTheStackGoesBackAtTheEnd) {
    JobRecord r{};
    ChildRun run = run_in_child({}, r, [](JobRecord& out) {
        g_record = &out;
        Heap* heap = heap_up();
        if (!heap) std::_Exit(3);
        const u32 free_before = heap_total_free(heap);
        out.values[0] = static_cast<u32>(VsAsyncJob(&body_note, arg(10), 15, nullptr, 4096));
        out.values[1] = vs_job_state().running;
        out.values[2] = free_before - heap_total_free(heap) >= 4096;  // still held: not yet asked
        out.values[3] = thread_is_terminated(&vs_job_state().thread);
        out.values[4] = static_cast<u32>(VsAsyncJobDone());
        out.values[5] = heap_total_free(heap) == free_before;
        out.values[6] = vs_job_state().running;
        out.values[7] = static_cast<u32>(VsAsyncJobDone());
        out.values[8] = vs_refused_seam_count();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u) << "a thread was started";
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u) << "the stack is taken from the heap";
    EXPECT_EQ(r.values[3], 1u) << "priority 15 runs ahead of main's 16, to its end";
    EXPECT_EQ(log_of(r), (std::vector<int>{10, 1})) << "run once, on the job's own thread";
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u) << "the stack is given back once the thread has ended";
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], 1u) << "no job: done";
    EXPECT_EQ(r.values[8], 1u) << "the system call between creation and wake-up is a refused seam";
    EXPECT_THAT(run.err, HasSubstr("  [vs] refused-subtree seam entered: func_02057f38 (idle answer; "
                                   "port/slice_vs.txt refusal block)\n"));
}

TEST(WorkerJob, ASecondBodyWhileOneRunsIsCalledAtOnceAndTheFirstEndsOnlyWhenWoken) {
    JobRecord r{};
    ChildRun run = run_in_child({}, r, [](JobRecord& out) {
        g_record = &out;
        Heap* heap = heap_up();
        if (!heap) std::_Exit(3);
        const u32 free_before = heap_total_free(heap);
        out.values[0] = static_cast<u32>(VsAsyncJob(&body_park, arg(20), 15, nullptr, 2048));
        note(1000);
        out.values[1] = static_cast<u32>(VsAsyncJobDone());
        out.values[2] = static_cast<u32>(VsAsyncJob(&body_note, arg(30), 15, nullptr, 2048));
        out.values[3] = static_cast<u32>(VsAsyncJobDone());
        out.values[4] = heap_total_free(heap) < free_before;
        OS_WakeupThread(&g_park);
        note(1001);
        out.values[5] = static_cast<u32>(VsAsyncJobDone());
        out.values[6] = heap_total_free(heap) == free_before;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u) << "the sleeping job has not ended";
    EXPECT_EQ(r.values[2], 1u) << "the second body ran at once";
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 1u) << "the stack stays taken while the thread lives";
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 1u);
    // The parked body first; the second body on main; the first's end when woken.
    EXPECT_EQ(log_of(r), (std::vector<int>{20, 1000, 30, 2, 21, 1001}));
}

TEST(WorkerJob, JobAfterJobEachRunsOnAFreshThreadFarMoreOftenThanThereAreThreads) {
    JobRecord r{};
    ChildRun run = run_in_child({}, r, [](JobRecord& out) {
        g_record = &out;
        if (!heap_up()) std::_Exit(3);
        for (int i = 0; i < 24; ++i) {
            const int started = VsAsyncJob(&body_note, arg(i), 15, nullptr, 1024);
            out.values[0] += started == 0;
            out.values[1] += VsAsyncJobDone() == 1;
        }
        out.values[2] = thread_counter_values().entered >= 24;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 24u) << "every job got a thread";
    EXPECT_EQ(r.values[1], 24u);
    EXPECT_EQ(r.values[2], 1u);
    ASSERT_EQ(r.logged, 32);  // the log holds the first sixteen jobs
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.log[2 * i], i);
        EXPECT_EQ(r.log[2 * i + 1], 1) << "job " << i << " on the job's thread";
    }
}

TEST(WorkerJob, AGivenStackTakesNothingFromTheHeap) {
    JobRecord r{};
    ChildRun run = run_in_child({}, r, [](JobRecord& out) {
        g_record = &out;
        Heap* heap = heap_up();
        if (!heap) std::_Exit(3);
        static u8* stack = static_cast<u8*>(low_map(4096));
        const u32 free_before = heap_total_free(heap);
        out.values[0] = static_cast<u32>(VsAsyncJob(&body_note, arg(5), 12, stack, 4096));
        out.values[1] = heap_total_free(heap) == free_before;
        out.values[2] = vs_job_state().thread.stack_top == p32_narrow(stack + 4096);
        out.values[3] = vs_job_state().thread.priority;
        out.values[4] = static_cast<u32>(VsAsyncJobDone());
        out.values[5] = heap_total_free(heap) == free_before;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 12u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u) << "nothing freed that was not taken";
    EXPECT_EQ(log_of(r), (std::vector<int>{5, 1}));
}

struct Refusal {
    const char* name;
    void (*prepare)();
    const char* line;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Every console thread id taken: creation leaves the record outside the table.
void take_every_thread() {
    static OsThreadRecord records[kOsThreadMax];
    static u8* stacks = static_cast<u8*>(low_map(kOsThreadMax * 256));
    for (unsigned i = 0; i < kOsThreadMax; ++i)
        func_02058200(&records[i], &body_note, nullptr, stacks + (i + 1) * 256, 256, 30);
}

const Refusal kRefusals[] = {
    {"no heap", [] { game_heap::uninstall(); },
     "[vs] worker job: no 4096-byte stack in the default heap; the job runs at once\n"},
    // A heap that stops the game on a failed allocation does so here too; one
    // that answers null leaves the job to run at once.
    {"a heap too small that answers null",
     [] {
         Heap* small = game_heap::install(game_heap::region<2048>(), 2048);
         if (small) small->flags &= ~kHeapCrashOnFailure;
     },
     "[vs] worker job: no 4096-byte stack in the default heap; the job runs at once\n"},
    {"every thread taken", &take_every_thread, "[vs] worker job: no free console thread; the job runs at once\n"},
};

class WorkerJobRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(WorkerJobRefused, TheBodyRunsAtOnceOnTheCallersThreadAndNothingIsHeld) {
    static const Refusal* c;
    c = &GetParam();
    JobRecord r{};
    ChildRun run = run_in_child({}, r, [](JobRecord& out) {
        g_record = &out;
        Heap* heap = heap_up();
        if (!heap) std::_Exit(3);
        c->prepare();
        Heap* now = Memory::defaultHeapPtr().get();
        const u32 free_before = now ? heap_total_free(now) : 0;
        out.values[0] = static_cast<u32>(VsAsyncJob(&body_note, arg(7), 15, nullptr, 4096));
        out.values[1] = vs_job_state().running;
        out.values[2] = static_cast<u32>(VsAsyncJobDone());
        out.values[3] = now ? heap_total_free(now) == free_before : 1;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u) << "the stack, when taken, is given back";
    EXPECT_EQ(log_of(r), (std::vector<int>{7, 2})) << "on main";
    EXPECT_THAT(run.err, HasSubstr(c->line));
}

INSTANTIATE_TEST_SUITE_P(Refusals, WorkerJobRefused, ::testing::ValuesIn(kRefusals));

}  // namespace
