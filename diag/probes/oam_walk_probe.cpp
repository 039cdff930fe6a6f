// The walk probe of the game's sprite-list walker (VORNAX_OAM_WALK_PROBE): a
// list with no end before a guard page, drawn on screen (the walker stops at
// 128 entries) and off screen (it reads until it faults at the guard), then
// the old console value of a template array walked the same way.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diag/probes/sprite_checks.h"
#include "hosting/guard/guard.h"
#include "platform/fixed_memory.h"
#include "platform/memory_probe.h"
#include "src/twod/twod_game.h"

namespace {

constexpr u32 kMainMemoryEnd = 0x02400000;
constexpr u16 kTemplateEnd = 0xFFFF;
// ---- The walk probe ----

constexpr int kWalkEntries = 512;
constexpr s32 kScaleOne = 0x1000;
constexpr u32 kOldQvValue = 0x0210c648;
constexpr long kReservationEntries = (kMainMemoryEnd - kOldQvValue) / 8;

struct Walk {
    const void* list;
    s32 x;
    u32 emitted;
    long counted;  // the end search: entries before the 0xFFFF one
    bool found;
};

void draw_body(void* arg) {
    Walk& w = *static_cast<Walk*>(arg);
    OamList& l = oam_list(0);
    l.count = 0;
    OAM::DrawSprite(0, w.list, w.x, 64, -1, -1, kScaleOne, kScaleOne, 0, 0);
    w.emitted = l.count;
}

void count_body(void* arg) {
    Walk& w = *static_cast<Walk*>(arg);
    const u8* at = static_cast<const u8*>(w.list);
    for (w.counted = 0;; ++w.counted) {
        u16 fourth;
        std::memcpy(&fourth, at + 8 * w.counted + 6, 2);
        if (fourth == kTemplateEnd) {
            w.found = true;
            return;
        }
    }
}

// Runs the body under the guard: the faulting data address, or 0.
std::uintptr_t guarded(void (*body)(void*), Walk& w) {
    GuardFault fault;
    if (guarded_call(body, &w, nullptr, &fault) == 0) return 0;
    return fault.data_address ? fault.data_address : 1;
}

}  // namespace

int oam_walk_probe() {
    const std::size_t page = page_size() > 4096 ? page_size() : 4096;
    u8* block = static_cast<u8*>(low_map(2 * page));
    if (!block || !mem_protect(block + page, page, MemProt::None)) {
        if (block) fixed_release(reinterpret_cast<std::uintptr_t>(block), 2 * page);
        std::fprintf(stderr, "  [oam] walk probe: no guarded page\n");
        return 1;
    }
    // The list fills the page that ends at the guard.
    u8* list = block + page - 8 * kWalkEntries;
    std::memset(list, 0, 8 * kWalkEntries);
    OamList& l = oam_list(0);
    const u32 saved = l.count;
    int unexpected = 0;

    Walk on{list, 64, 0, 0, false};
    draw_body(&on);
    std::fprintf(stderr, "  [oam] walk probe, list at %08lx, %d entries, no terminator\n",
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(list)), kWalkEntries);
    std::fprintf(stderr, "  [oam]   on screen  (x=64):    %d entries emitted, returned\n", static_cast<int>(on.emitted));
    if (on.emitted != 128) ++unexpected;

    Walk off{list, 0x108, 0, 0, false};
    const std::uintptr_t fault = guarded(draw_body, off);
    const u32 off_emitted = l.count;
    std::fprintf(stderr, "  [oam]   off screen (x=0x108): %d entries emitted, %s%s%08lx\n", static_cast<int>(off_emitted),
                 fault ? "ACCESS VIOLATION at " : "returned", fault ? "" : ", no fault at ",
                 static_cast<unsigned long>(fault));
    // The walker's first read of the guard page faults (the entry's field it
    // reads first lies a few bytes in).
    const std::uintptr_t guard = reinterpret_cast<std::uintptr_t>(block + page);
    if (fault < guard || fault >= guard + page || off_emitted != 0) ++unexpected;
    fixed_release(reinterpret_cast<std::uintptr_t>(block), 2 * page);

    const bool mapped = memory_readable(reinterpret_cast<const void*>(std::uintptr_t{kOldQvValue}), 8);
    std::fprintf(stderr, "  [oam]   data_ov002_0210c230[0]'s old QV value %08lx: %s\n",
                 static_cast<unsigned long>(kOldQvValue),
                 mapped ? "COMMITTED ZEROED PAGES (the walk runs)" : "not mapped (the walk faults on the first read)");
    Walk old{reinterpret_cast<const void*>(std::uintptr_t{kOldQvValue}), 0x108, 0, 0, false};
    const std::uintptr_t old_fault = guarded(draw_body, old);
    const long walked = old_fault ? static_cast<long>((old_fault - kOldQvValue) / 8) : 0;
    std::fprintf(stderr, "  [oam]   walking it off screen: %s%08lx (%lu entries in)\n",
                 old_fault ? "ACCESS VIOLATION at " : "returned, no fault at ", static_cast<unsigned long>(old_fault),
                 static_cast<unsigned long>(old_fault ? walked : 0));

    Walk search{old.list, 0, 0, 0, false};
    guarded(count_body, search);
    const bool past_committed = memory_readable(reinterpret_cast<const void*>(std::uintptr_t{kMainMemoryEnd}), 1);
    std::fprintf(stderr, "  [oam]   reservation ends %ld entries in at 02400000, page past it %s; %s\n",
                 kReservationEntries, past_committed ? "COMMITTED" : "not committed",
                 search.found ? "0xffff found past it" : "no 0xffff before the walk left mapped memory");
    if (search.found)
        std::fprintf(stderr,
                     "  [oam]   first 0xffff %ld entries in, at %08lx -- %ld PAST the reservation, in whatever the host allocator put there\n",
                     search.counted, static_cast<unsigned long>(kOldQvValue + 8 * search.counted),
                     search.counted - kReservationEntries);
    l.count = saved;
    std::fprintf(stderr, "  [oam] walk probe: %s\n", unexpected ? "UNEXPECTED" : "as described");
    return unexpected;
}
