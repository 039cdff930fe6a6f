// The rasteriser's worker pool.
#include "render/raster/raster_pool.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "render/raster/raster.h"

RasterPool::RasterPool(int lanes, int max_started) {
    if (lanes < 1) lanes = 1;
    const int wanted = lanes - 1;
    for (int i = 0; i < wanted; ++i) {
        const int worker = i + 1;
        try {
            if (i >= max_started) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // lanes_ is read by the workers only under the mutex after a job is posted.
            workers_.emplace_back([this, worker] { worker_main(worker); });
        } catch (const std::system_error& error) {
            std::fprintf(stderr,
                         "[raster] worker thread %d of %d could not be started (%s); drawing with %d lane(s)\n", worker,
                         wanted, error.what(), i + 1);
            std::fflush(stderr);
            break;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    lanes_ = static_cast<int>(workers_.size()) + 1;
}

RasterPool::~RasterPool() { stop(); }

void RasterPool::worker_main(int worker) {
    u64 seen = 0;
    for (;;) {
        RasterJob job;
        void* context;
        int lanes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [&] { return generation_ != seen || stop_; });
            if (stop_) return;
            seen = generation_;
            job = job_;
            context = context_;
            lanes = lanes_;
        }
        job(context, worker, lanes);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++done_;
        }
        done_cv_.notify_one();
    }
}

void RasterPool::run(RasterJob job, void* context) {
    int lanes;
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lanes = lanes_;
        stopped = stopped_;
        if (!stopped && lanes > 1) {
            ++generation_;
            job_ = job;
            context_ = context;
            done_ = 0;
        }
    }
    if (stopped || lanes == 1) {
        for (int worker = 0; worker < lanes; ++worker) job(context, worker, lanes);
        return;
    }
    work_.notify_all();
    job(context, 0, lanes);
    std::unique_lock<std::mutex> lock(mutex_);
    done_cv_.wait(lock, [&] { return done_ == lanes - 1; });
}

void RasterPool::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        ++generation_;
        stop_ = true;
        stopped_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

namespace {

// The process's pool while it exists, for raster_pool_shutdown.
RasterPool* g_process_pool = nullptr;

// Owns the process's pool. It is a function-local static, made on first use
// (the first multi-lane frame), so its exit destructor is registered then:
// the workers are stopped and joined before the exit functions registered
// earlier run (the flush of standard output among them) and before anything
// of the static initialisers is torn down.
struct ProcessPool {
    explicit ProcessPool(int lanes) : pool(std::make_unique<RasterPool>(lanes)) { g_process_pool = pool.get(); }
    ~ProcessPool() {
        pool->stop();
        g_process_pool = nullptr;
    }
    std::unique_ptr<RasterPool> pool;
};

}  // namespace

RasterPool* raster_pool_get(int lanes) {
    static ProcessPool holder(lanes);
    return holder.pool.get();
}

void raster_pool_run(RasterPool* pool, RasterJob job, void* context) { pool->run(job, context); }

void raster_pool_shutdown() {
    if (g_process_pool) g_process_pool->stop();
}
