// A start of a program laid out as the game's program is (non-PIE at the same
// base, so its brk heap starts at a random place above its image, as the game's
// does): the heap grows as the C runtime's allocator grows it during start-up
// (by the break itself, which a sanitizer's own allocator would not touch),
// then the host arena is created and its last word written. Exit code 0 when the arena sits at its fixed base, 3 when it does
// not, 4 when there is no arena at all, 5 when the heap cannot grow. The arena's placement test starts it a
// thousand times.
#include <cstdio>
#include <unistd.h>

#include "hal/memory/host_arena.h"

int main() {
    // Start-up grows the brk heap by a few MiB before the arena is made.
    if (sbrk(4 << 20) == reinterpret_cast<void*>(-1)) return 5;
    const u32 base = host_arena_base();
    if (base == 0) return 4;
    *reinterpret_cast<volatile u32*>(std::uintptr_t{host_arena_high()} - 4) = 1;
    std::printf("%08x\n", base);
    return port_arena_is_fixed() ? 0 : 3;
}
