#include "platform/background_copy.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

struct Copier {
    std::atomic<unsigned> posted{0};    // number of the copy last started
    std::atomic<unsigned> finished{0};  // number of the copy last ended
    void* dst = nullptr;
    const void* src = nullptr;
    std::size_t bytes = 0;
    pid_t owner = 0;  // the process whose thread it is
    bool made = false;
    bool running = false;  // a copy was started and not yet waited for
};

Copier g;

void copier_loop() {
    unsigned seen = 0;
    for (;;) {
        g.posted.wait(seen, std::memory_order_acquire);
        seen = g.posted.load(std::memory_order_acquire);
        std::memcpy(g.dst, g.src, g.bytes);
        g.finished.store(seen, std::memory_order_release);
        g.finished.notify_one();
    }
}

bool have_thread() {
    if (g.made) return g.owner == getpid();
    g.made = true;
    try {
        std::thread(copier_loop).detach();
    } catch (...) {
        return false;
    }
    g.owner = getpid();
    return true;
}

}  // namespace

bool background_copy_start(void* dst, const void* src, std::size_t bytes) {
    background_copy_wait();
    if (bytes == 0) return true;
    if (!have_thread()) return false;
    g.dst = dst;
    g.src = src;
    g.bytes = bytes;
    g.running = true;
    g.posted.fetch_add(1, std::memory_order_release);
    g.posted.notify_one();
    return true;
}

void background_copy_wait() {
    if (!g.running) return;
    const unsigned want = g.posted.load(std::memory_order_relaxed);
    // The copy takes about as long as the caller's own work: spin briefly
    // before sleeping, so a copy that is nearly done costs no wake-up.
    for (int i = 0; i < 2000; ++i) {
        if (g.finished.load(std::memory_order_acquire) == want) {
            g.running = false;
            return;
        }
    }
    for (unsigned now = g.finished.load(std::memory_order_acquire); now != want;
         now = g.finished.load(std::memory_order_acquire))
        g.finished.wait(now, std::memory_order_acquire);
    g.running = false;
}
