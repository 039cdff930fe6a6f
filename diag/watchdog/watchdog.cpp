#include "diag/watchdog/watchdog.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"

namespace {
// Runs on the main thread when the watchdog fires: prints where it stands and
// ends the run.
void watchdog_report(int) {
    static const char head[] = "[watchdog] the main thread is here:\n";
    (void)!write(2, head, sizeof head - 1);
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, 2);
    _exit(3);
}
}  // namespace

void watchdog_start(int seconds) {
    pthread_t main_thread = pthread_self();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = watchdog_report;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR2, &sa, nullptr);
    std::thread([seconds, main_thread] {
        sleep_ns(std::uint64_t(seconds) * 1000000000u);
        std::fprintf(stderr, "[watchdog] %d s passed; stopping the main thread\n", seconds);
        std::fflush(stdout);
        pthread_kill(main_thread, SIGUSR2);
        sleep_ms(2000);  // the report could not run: end the run from here
        _exit(3);
    }).detach();
}
