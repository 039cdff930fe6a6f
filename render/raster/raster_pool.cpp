// The rasteriser's worker pool.
#include "render/raster/raster_pool.h"

#include <immintrin.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/clock.h"
#include "render/raster/raster.h"

namespace {

// How long a worker watches for the next job, and the caller for the other
// lanes' end, before sleeping.
constexpr u64 kWorkerWatchNs = 30000;
constexpr u64 kCallerWatchNs = 200000;

// Watches `ready` for up to `ns` nanoseconds; whether it became true.
template <class Ready>
bool watch_for(u64 ns, Ready ready) {
    const u64 start = monotonic_ns();
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (ready()) return true;
            _mm_pause();
        }
        if (monotonic_ns() - start >= ns) return ready();
    }
}

}  // namespace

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
        const auto posted = [&] {
            return generation_.load(std::memory_order_acquire) != seen || stop_.load(std::memory_order_acquire);
        };
        RasterJob job;
        void* context;
        int lanes;
        {
            std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
            // The caller posts under the mutex, so once a post is seen the
            // lock is held only as long as the caller takes to notify.
            if (watch_for(kWorkerWatchNs, posted)) lock.lock();
            else {
                lock.lock();
                work_.wait(lock, posted);
            }
            if (stop_.load(std::memory_order_relaxed)) return;
            seen = generation_.load(std::memory_order_relaxed);
            job = job_;
            context = context_;
            lanes = lanes_;
        }
        job(context, worker, lanes);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == lanes - 1) {
            // The caller may be asleep on the completion variable: taking the
            // mutex orders this end after its last look at the count.
            { std::lock_guard<std::mutex> lock(mutex_); }
            done_cv_.notify_one();
        }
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
            job_ = job;
            context_ = context;
            done_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
    }
    if (stopped || lanes == 1) {
        for (int worker = 0; worker < lanes; ++worker) job(context, worker, lanes);
        return;
    }
    work_.notify_all();
    job(context, 0, lanes);
    const auto finished = [&] { return done_.load(std::memory_order_acquire) == lanes - 1; };
    if (watch_for(kCallerWatchNs, finished)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_cv_.wait(lock, finished);
}

void RasterPool::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stop_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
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
