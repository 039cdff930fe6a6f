// The window's update off the game thread. On X11 showing the window's
// surface is a round trip to the display server, which copies the surface
// into its own picture before it answers: most of a software presentation's
// time is that wait. The software path writes the picture into the surface on
// the game thread, then hands the update to a thread of its own and goes on;
// the next presentation (or anything else that touches the surface) waits
// for that update to have returned first, so the surface is never written
// while the server reads it, and SDL replaces it (after a resize) only while
// no update is in flight.
#include <SDL.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "render/present/present.h"

namespace {

class UpdateThread {
public:
    UpdateThread() : thread_([this] { run(); }) {}
    ~UpdateThread() { stop(); }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return pending_ == nullptr; });
    }

    // Called with no update in flight (the caller waited first).
    void hand(SDL_Window* window) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = window;
            times_.handed_ns = monotonic_ns();
            times_.shown_ns = 0;
        }
        work_.notify_one();
    }

    PresentUpdateTimes times() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        work_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    // Whether the last update failed; the failure is told once.
    bool take_failure() {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool failed = !times_.ok;
        times_.ok = true;
        return failed;
    }

    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // An update handed before the stop is still carried out.
            work_.wait(lock, [&] { return pending_ != nullptr || stopped_; });
            if (!pending_) return;
            SDL_Window* window = pending_;
            lock.unlock();
            const bool ok = SDL_UpdateWindowSurface(window) == 0;
            const u64 shown = monotonic_ns();
            lock.lock();
            times_.shown_ns = shown;
            times_.ok = ok;
            pending_ = nullptr;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, idle_;
    SDL_Window* pending_ = nullptr;
    bool stopped_ = false;
    PresentUpdateTimes times_{0, 0, true};
    std::thread thread_;  // last: starts once the rest is made
};

// The update thread while it runs. Its holder is a function-local static made
// on the first update handed, so its exit destructor runs before the exit
// functions registered earlier (the device's release among them): an update
// in flight returns and the thread is joined first.
UpdateThread* g_update = nullptr;

struct UpdateHolder {
    UpdateHolder() : thread(std::make_unique<UpdateThread>()) { g_update = thread.get(); }
    ~UpdateHolder() {
        thread->stop();
        g_update = nullptr;
    }
    std::unique_ptr<UpdateThread> thread;
};

// Only X11 lets another thread show a window's surface: elsewhere the game
// thread keeps the update.
bool update_off_thread_here() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

void present_update_wait() {
    if (g_update) g_update->wait();
}

bool present_update_hand(void* window) {
    if (!window) return false;
    if (!g_update) {
        if (!update_off_thread_here()) return false;
        static UpdateHolder holder;
    }
    if (!g_update || g_update->stopped()) return false;
    g_update->wait();
    // The last handed update failed (the surface went with a resize, or the
    // server refused it): this one is the caller's own, so it says so.
    if (g_update->take_failure()) return false;
    g_update->hand(static_cast<SDL_Window*>(window));
    return true;
}

PresentUpdateTimes present_update_times() { return g_update ? g_update->times() : PresentUpdateTimes{0, 0, true}; }
