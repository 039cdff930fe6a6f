// Time and process identity.
#pragma once

#include <cstdint>

struct LocalTime {
    int year, month, day, hour, minute, second;
};

LocalTime local_time_now();
unsigned long process_id();
// Whether a process of this id runs on this machine (one this process may not
// signal counts as running).
bool process_running(unsigned long pid);

// The monotonic clock in nanoseconds, and sleeps on it.
std::uint64_t monotonic_ns();
void sleep_ns(std::uint64_t ns);
void sleep_until_ns(std::uint64_t deadline);
inline void sleep_ms(unsigned ms) { sleep_ns(std::uint64_t{ms} * 1000000u); }
