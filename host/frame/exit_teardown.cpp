// The worker pools' stop-and-join and the widen probe's exit report.
#include "host/frame/exit_teardown.h"

#include <cstdio>
#include <cstdlib>

#include "host/settings/env_switch.h"
#include "host/frame/frame_loop_services.h"

void WorkerPool::start(std::function<void(WorkerPool&)> body) {
    threads_.emplace_back([this, body = std::move(body)] { body(*this); });
}

void WorkerPool::publish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
    }
    wake_.notify_all();
}

void WorkerPool::shutdown() {
    if (threads_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_kind_ == Stop::advance_generation) ++generation_;
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
}

void widen_probe_report() {
    static const bool on = switch_nonzero_on("VORNAX_WIDEN_PROBE");
    if (!on) return;
    unsigned long calls = 0, declined = 0;
    clipper_widen_counts(&calls, &declined);
    std::fprintf(stderr, "[widen] total calls %lu, scene frames declined %lu\n", calls, declined);
}

void exit_teardown_static_register() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit(widen_probe_report);
}
