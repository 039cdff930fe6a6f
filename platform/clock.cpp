/*
 * Reads the wall clock and the monotonic clock, sleeps, and tests process ids. Both sleeps end in
 * sleep_until_ns on the monotonic clock, so setting the system time does not stretch or cut them.
 */
#include "platform/clock.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

LocalTime local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

bool process_running(unsigned long pid) {
    const pid_t id = static_cast<pid_t>(pid);
    // kill treats zero and negative ids as process groups. Casting back catches ids that do not
    // fit: 4294967297 would narrow to 1.
    if (id <= 0 || static_cast<unsigned long>(id) != pid) return false;
    // Signal 0 delivers nothing and only tests for the process.
    return kill(id, 0) == 0 || errno == EPERM;
}

std::uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

void sleep_ns(std::uint64_t ns) { sleep_until_ns(monotonic_ns() + ns); }

void sleep_until_ns(std::uint64_t deadline) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000u);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000u);
    // The deadline is absolute, so starting again after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
