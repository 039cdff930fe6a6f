// The worker pool: every lane runs each job once, a pool short of workers runs
// with the lanes it has, a stop joins every worker, and a stopped pool still
// finishes jobs on the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "render/raster/raster_pool.h"

namespace {

struct Tally {
    std::vector<std::atomic<int>> runs;
    std::atomic<int> lanes_seen{0};
    explicit Tally(int lanes) : runs(static_cast<std::size_t>(lanes)) {}
};

void count_job(void* context, int worker, int lanes) {
    Tally& t = *static_cast<Tally*>(context);
    t.runs[static_cast<std::size_t>(worker)].fetch_add(1);
    t.lanes_seen.store(lanes);
}

TEST(RasterPool, EveryLaneRunsEachJobOnce) {
    for (int lanes : {1, 2, 5}) {
        RasterPool pool(lanes);
        ASSERT_EQ(pool.lanes(), lanes);
        Tally tally(lanes);
        for (int i = 0; i < 200; ++i) pool.run(count_job, &tally);
        for (int w = 0; w < lanes; ++w) EXPECT_EQ(tally.runs[static_cast<std::size_t>(w)].load(), 200) << "lane " << w;
        EXPECT_EQ(tally.lanes_seen.load(), lanes);
    }
}

// Jobs that follow each other at once find the workers still watching for
// the next; jobs a while apart find them asleep; a job whose lanes end far
// apart leaves the caller asleep on the completion. Each lane runs each job
// once in every case.
TEST(RasterPool, JobsCloseTogetherOrApartRunEveryLaneOnce) {
    struct Case {
        const char* name;
        int gap_us;       // between the end of a job and the next one
        int worker_us;    // what each worker's share of a job takes
    };
    const Case cases[] = {
        {"back to back", 0, 0},
        {"apart", 2000, 0},
        {"a worker's share outlasting the caller's watch", 0, 1000},
    };
    for (const Case& k : cases) {
        struct Work {
            Tally tally{3};
            int worker_us = 0;
        } work;
        work.worker_us = k.worker_us;
        RasterPool pool(3);
        for (int i = 0; i < 20; ++i) {
            pool.run(
                [](void* c, int w, int lanes) {
                    Work& work = *static_cast<Work*>(c);
                    if (w != 0 && work.worker_us) std::this_thread::sleep_for(std::chrono::microseconds(work.worker_us));
                    count_job(&work.tally, w, lanes);
                },
                &work);
            for (int w = 0; w < 3; ++w)
                ASSERT_EQ(work.tally.runs[static_cast<std::size_t>(w)].load(), i + 1) << k.name << ", lane " << w;
            if (k.gap_us) std::this_thread::sleep_for(std::chrono::microseconds(k.gap_us));
        }
    }
}

TEST(RasterPool, CallerIsWorkerZero) {
    RasterPool pool(3);
    struct Seen {
        std::thread::id ids[3];
    } seen;
    pool.run([](void* c, int w, int) { static_cast<Seen*>(c)->ids[w] = std::this_thread::get_id(); }, &seen);
    EXPECT_EQ(seen.ids[0], std::this_thread::get_id());
    EXPECT_NE(seen.ids[1], std::this_thread::get_id());
    EXPECT_NE(seen.ids[1], seen.ids[2]);
}

TEST(RasterPool, WorkerThatCannotStartLeavesThePoolWithTheLanesItHas) {
    testing::internal::CaptureStderr();
    RasterPool pool(4, 1);  // only the first of three workers starts
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pool.lanes(), 2);
    EXPECT_NE(log.find("[raster] worker thread 2 of 3 could not be started"), std::string::npos) << log;
    Tally tally(4);
    pool.run(count_job, &tally);  // returns: nothing waits for the missing workers
    EXPECT_EQ(tally.runs[0].load(), 1);
    EXPECT_EQ(tally.runs[1].load(), 1);
    EXPECT_EQ(tally.runs[2].load(), 0);
    EXPECT_EQ(tally.lanes_seen.load(), 2);

    testing::internal::CaptureStderr();
    RasterPool none(3, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(none.lanes(), 1);
    Tally alone(1);
    none.run(count_job, &alone);
    EXPECT_EQ(alone.runs[0].load(), 1);
}

TEST(RasterPool, StopJoinsEveryWorkerAndAPoolOfOneLaneHasNoneToJoin) {
    for (int lanes : {1, 2, 4}) {
        RasterPool pool(lanes);
        EXPECT_EQ(pool.running_workers(), lanes - 1);
        Tally tally(lanes);
        pool.run(count_job, &tally);  // the workers are waiting for the next job when the stop comes
        pool.stop();
        EXPECT_EQ(pool.running_workers(), 0) << lanes;
    }
}

TEST(RasterPool, StoppedPoolRunsEveryLaneOnTheCaller) {
    RasterPool pool(3);
    pool.stop();
    pool.stop();  // harmless twice
    Tally tally(3);
    pool.run(count_job, &tally);
    for (int w = 0; w < 3; ++w) EXPECT_EQ(tally.runs[static_cast<std::size_t>(w)].load(), 1);
}

TEST(RasterPool, ProcessPoolKeepsItsFirstLaneCount) {
    RasterPool* first = raster_pool_get(3);
    ASSERT_NE(first, nullptr);
    const int lanes = first->lanes();
    EXPECT_EQ(raster_pool_get(7), first);
    EXPECT_EQ(raster_pool_get(1)->lanes(), lanes);
}

}  // namespace
