// The rasteriser's worker pool: lanes - 1 worker threads and the calling thread
// (lane 0) run one job together; one mutex, a condition variable for work and
// one for completion, and a job generation that tells a new job from a
// spurious wake-up.
//
// A frame runs its jobs back to back (the set-up, then the bands), so a
// worker that has finished a job watches the generation for a short while
// before it sleeps on the work variable, and the caller watches the done
// count for a while before it sleeps on the completion variable: a job that
// follows soon after, or lanes that finish close together, then start and end
// without waking a sleeping thread.
#pragma once

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "hosting/types.h"

// A job runs once on every lane: job(context, worker, lanes), worker 0 being the
// caller.
using RasterJob = void (*)(void* context, int worker, int lanes);

class RasterPool {
public:
    // Starts lanes - 1 workers (at most `max_started`, for tests). A worker that
    // cannot be started is reported and the pool runs with the lanes it has.
    explicit RasterPool(int lanes, int max_started = INT_MAX);
    ~RasterPool();
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    // The lanes a job runs on: the started workers plus the caller.
    int lanes() const { return lanes_; }
    // Runs the job on every lane and returns when all have finished. On a
    // stopped pool the caller runs every lane in turn.
    void run(RasterJob job, void* context);
    // Stops and joins the workers: under the lock a new job generation and the
    // stop flag, then every worker woken and joined and the thread list freed.
    // Harmless when already stopped.
    void stop();
    // The worker threads started and not yet joined.
    int running_workers() const { return static_cast<int>(workers_.size()); }

private:
    void worker_main(int worker);

    int lanes_ = 1;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_cv_;
    // Written under the mutex; read without it while a lane watches them.
    std::atomic<u64> generation_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
    bool stopped_ = false;
    RasterJob job_ = nullptr;
    void* context_ = nullptr;
};

// The process's pool, created on the first call with that lane count; later
// calls return the same pool whatever lane count they pass. It is made on first
// use and torn down at exit with the exit functions registered while the
// program runs, latest first (before those registered earlier).
RasterPool* raster_pool_get(int lanes);
void raster_pool_run(RasterPool* pool, RasterJob job, void* context);
