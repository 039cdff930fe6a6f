// The frame-foot census and the default-heap watch.
#include "diag/probes/frame_foot.h"

#include <cstdio>

#include "hal/boot/boot_os.h"
#include "hal/boot/cartridge_main.h"
#include "hal/level/level_services.h"
#include "hal/threads/boot2_thread.h"
#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"
#include "hosting/p32.h"
#include "src/framework/heap.h"

namespace {

// Pointers up to this value are not followed; the census then prints zeros for the four slots.
constexpr std::uintptr_t kLowestReadable = 4096;

bool g_census_done = false;
bool g_heap_seen = false;  // a heap pointer was reported (the first report's old value is null)
void* g_last_heap = nullptr;

bool sleep_probe_asked() {
    static const bool asked = switch_number("VORNAX_R3D_SLEEP_PROBE") > 0;
    return asked;
}

}  // namespace

void r3e_census(const char* where) {
    if (g_census_done) return;
    // Set before anything is read, so the first caller's report is the only one, even if the root
    // is still null at that point.
    g_census_done = true;
    void* root = game_graphics_block();
    const u32* table = nullptr;
    u32 slots[4] = {};
    if (reinterpret_cast<std::uintptr_t>(root) > kLowestReadable) {
        // The root's first word is the table's address in 32-bit form, which has to be widened to
        // a host pointer before the slots can be read.
        table = p32_widen<const u32>(*static_cast<const u32*>(root));
        if (reinterpret_cast<std::uintptr_t>(table) > kLowestReadable)
            for (int i = 0; i < 4; ++i) slots[i] = table[i];
        else
            table = nullptr;
    }
    std::fprintf(stderr,
                 "[r3e] census at %s, frame %d: data_0209d4a8=%p vptr=%p vt[0..3]=%08x %08x %08x %08x  data_0209d514=%d data_0208ee44=%d\n",
                 where, host_frame_count(), root, static_cast<const void*>(table), slots[0], slots[1], slots[2], slots[3],
                 static_cast<int>(data_0209d514()), static_cast<int>(game_frame_divider()));
    std::fflush(stderr);
}

void r3e_heap_watch(const char* where) {
    // A call turned away here leaves the remembered pointer alone, so the next report still shows
    // the last printed value as the old one.
    if (!rom_loop_enabled() && !sleep_probe_asked()) return;
    void* now = Memory::defaultHeapPtr().get();
    // Without g_heap_seen, a heap that is null at the first look would equal the initial null and
    // go unreported.
    if (g_heap_seen && now == g_last_heap) return;
    std::fprintf(stderr, "[r3e] Memory::defaultHeapPtr %p -> %p at %s, frame %d\n", g_last_heap, now, where,
                 host_frame_count());
    std::fflush(stderr);
    g_heap_seen = true;
    g_last_heap = now;
}

void perf_mark(const char* label) {
    r3e_census(label);
    r3e_heap_watch(label);
}

// The exit handler of standard output's 64 KiB buffer.
void stdout_flush_at_exit() { std::fflush(stdout); }
