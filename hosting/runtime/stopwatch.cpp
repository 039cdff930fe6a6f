// Stopwatch records on the system's 64-bit tick. All arithmetic is 64-bit and
// wraps as the console's does (done on unsigned words, so no overflow traps).
#include "hosting/runtime/runtime.h"
#include "hosting/runtime/runtime_services.h"

namespace {
s64 now() { return static_cast<s64>(OS_ReadTick64()); }
s64 minus(s64 a, s64 b) { return static_cast<s64>(static_cast<u64>(a) - static_cast<u64>(b)); }
}  // namespace

void Timer_Reset(Stopwatch* watch) {
    watch->value = 0;
    watch->running = 0;
}

s64 Timer_Start(Stopwatch* watch) {
    watch->running = 1;
    watch->value = minus(now(), watch->value);
    return watch->value;
}

s64 Timer_Stop(Stopwatch* watch) {
    if (!watch->running) return 0;
    watch->running = 0;
    watch->value = minus(now(), watch->value);
    return watch->value;
}

s64 Timer_ReadTicks64(const Stopwatch* watch) { return watch->running ? minus(now(), watch->value) : watch->value; }
