// What a normal exit (a return from main or a call of exit) tears down besides
// freeing memory. The runtime runs the exit functions in reverse order of
// registration, and a static object's destructor is registered when the object
// is constructed; so objects made on first use (function-local statics) go
// before those of the static initialisers, latest first.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "hosting/types.h"

// A group of worker threads that wait on one condition variable: the raster
// workers of the 3D engine and the lobby client's worker. The owner keeps it as
// a function-local static made on first use; its destruction at exit stops and
// joins the workers before anything they use is freed.
class WorkerPool {
public:
    enum class Stop {
        plain,               // the lobby worker: set the stop flag
        advance_generation,  // the raster pool: a new job generation too, so no waiter misses the stop
    };
    explicit WorkerPool(Stop stop = Stop::plain) : stop_kind_(stop) {}
    ~WorkerPool() { shutdown(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts one worker running body(pool).
    void start(std::function<void(WorkerPool&)> body);
    // The lock and the wake-up that workers wait on; stopping() and generation()
    // are read under the lock.
    std::mutex& mutex() { return mutex_; }
    std::condition_variable& wake() { return wake_; }
    bool stopping() const { return stop_; }
    u64 generation() const { return generation_; }
    // New work: the next job generation, every waiter woken.
    void publish();
    // Lock, (advance the generation,) set the stop flag, unlock, wake every
    // waiter, join every worker that exists and forget it. Nothing happens
    // for a pool that never started a worker.
    void shutdown();
    std::size_t workers() const { return threads_.size(); }

private:
    Stop stop_kind_;
    std::mutex mutex_;
    std::condition_variable wake_;
    u64 generation_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// "[widen] total calls %lu, scene frames declined %lu" when VORNAX_WIDEN_PROBE is
// set, not empty and not starting with "0".
void widen_probe_report();
// The exit functions of the static initialisers that this unit owns (the widen
// probe report). The program calls it from a static initialiser that runs
// before the default ones (host/entry), so these are torn down after the
// reports those register (the thread statistics among them). Idempotent.
void exit_teardown_static_register();
