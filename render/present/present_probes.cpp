// The presentation's diagnostic reports: the rect check (the destination
// rectangle's trip through clip space), the swap probe (one present on a window
// that is never shown) and the address report around the console ranges.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hal/memory/host_arena.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "render/present/present.h"
#include "render/present/present_internal.h"
#include "render/window/dual_screen_layout.h"

namespace {

struct Size {
    int w, h;
};

// The value "1" selects three built-in sizes; anything else is read as a comma-separated list such
// as "800x600,1280X720", of which at most 8 valid entries are kept.
std::vector<Size> rect_sizes(const char* value) {
    if (std::strcmp(value, "1") == 0) return {{1024, 768}, {1920, 1080}, {768, 1280}};
    std::vector<Size> sizes;
    const char* p = value;
    while (*p && sizes.size() < 8) {
        int w = 0, h = 0, n = 0;
        // The suppressed %*1[xX] takes one separator in either case and does not count as a
        // conversion, so 2 means both numbers were read. A malformed entry is skipped and the
        // search goes on after the next comma.
        if (std::sscanf(p, "%d%*1[xX]%d%n", &w, &h, &n) == 2 && w > 0 && h > 0) sizes.push_back({w, h});
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    return sizes;
}

// A pixel edge through clip space and back, in single precision.
int through_clip_x(int x, int W) {
    // Maps 0..W onto -1..1 and back. Pixel 256 of 1024 becomes -0.5 and returns as 256; the final
    // 0.5 rounds to the nearest pixel, so a tiny float error does not drop the edge by one.
    float clip = static_cast<float>(x) / static_cast<float>(W) * 2.0f - 1.0f;
    return static_cast<int>((clip + 1.0f) * 0.5f * static_cast<float>(W) + 0.5f);
}
int through_clip_y(int y, int H) {
    // Clip space points up while pixel rows count down, hence the reversed sign: row 0 maps to 1
    // and row H to -1. Row 192 of 768 becomes 0.5 and comes back as 192.
    float clip = 1.0f - static_cast<float>(y) / static_cast<float>(H) * 2.0f;
    return static_cast<int>((1.0f - clip) * 0.5f * static_cast<float>(H) + 0.5f);
}

}  // namespace

void present_rect_check(int source_w, int source_h) {
    PresentState& st = present_state();
    // Set before the switch is read, so a call that finds the check turned off also counts as
    // done.
    st.rect_check_done = true;
    const char* value = env_get("VORNAX_PRESENT_RECTCHECK");
    if (!value || std::strcmp(value, "0") == 0) return;
    std::vector<Size> sizes = rect_sizes(value);
    int different = 0;
    for (const Size& c : sizes) {
        int x, y, w, h;
        layout_fit_rect(c.w, c.h, source_w, source_h, &x, &y, &w, &h);
        int gx = through_clip_x(x, c.w), gy = through_clip_y(y, c.h);
        // Width and height come from converting the far edge and subtracting the converted near
        // edge, because a quad is placed by its corners. A rounding at either edge therefore shows
        // up in the size.
        int gw = through_clip_x(x + w, c.w) - gx, gh = through_clip_y(y + h, c.h) - gy;
        bool same = gx == x && gy == y && gw == w && gh == h;
        if (!same) ++different;
        std::fprintf(stderr,
                     "[present] rect client %dx%d source %dx%d: the present path's %d,%d %dx%d -- the graphics card's %d,%d %dx%d -- %s\n",
                     c.w, c.h, source_w, source_h, x, y, w, h, gx, gy, gw, gh, same ? "IDENTICAL" : "DIFFERENT");
    }
    std::fprintf(stderr, "[present] rect check: %d size(s), %d different VERDICT=%s\n", static_cast<int>(sizes.size()),
                 different, different ? "FAIL" : "PASS");
}

// Performs one real buffer swap on a hidden window, then reports on the address space. It leaves
// the context on the offscreen side, and its early exits happen before any context is moved.
void present_swap_probe(const u32* pixels, int stride, int w, int h) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "[present] swap probe: user32 would not answer; skipped\n");
        return;
    }
    SDL_Window* probe = SDL_CreateWindow("vornax_present_probe", 0, 0, 1024, 768,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS |
                                             SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_TOOLTIP);
    if (!probe) {
        std::fprintf(stderr, "[present] swap probe: the hidden window did not open; skipped\n");
        return;
    }
    PresentState& st = present_state();
    unsigned code = 0;
    int buffered = 0;
    if (present_device_bind_window(probe)) {
        // Asks what the context really got; the answer only chooses the wording of the report
        // line.
        SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &buffered);
        st.target_window = nullptr;  // the next window picture binds again
        if (present_upload(pixels, stride, w, h) && present_params(0, 0, 1024, 768, 1024, 768, w, h, present_settings().filter)) {
            present_draw(0, 1024, 768, present_settings().filter);
            // Interval 0 keeps the swap from waiting for a vertical refresh.
            SDL_GL_SetSwapInterval(0);
            // Back to the struct's starting value, so the record does not keep an interval from
            // before the probe changed it.
            st.swap_interval = -1;
            SDL_GL_SwapWindow(probe);
            code = glGetError();
        }
    } else {
        code = 0x887A0001u;  // the probe window would take no context
    }
    std::fprintf(stderr,
                 "[present] swap probe: a real %s swap chain on a window that is never shown, one %dx%d present, hr=%08x\n",
                 buffered ? "flip-model" : "blit-model", 1024, 768, code);
    // Taken while the probe window still exists, so the report shows the address space with the
    // window's allocations in place.
    present_address_report("swapchain");
    // The context must leave the probe window before that window is destroyed.
    present_device_make_current();
    SDL_DestroyWindow(probe);
}

// Prints whether each fixed range is held readable and writable, who holds the arena's base, and
// how much room is free below 2 GiB. The stage text only labels the lines, so reports from
// different moments can be told apart.
void present_address_report(const char* stage) {
    struct Range {
        const char* name;
        std::uintptr_t start, size;
    };
    static const Range kRanges[] = {
        {"main memory", 0x02000000, 0x400000},  {"hardware registers", 0x04000000, 0x2000},
        {"palette memory", 0x05000000, 0x800},  {"video memory", 0x06000000, 0x900000},
        {"sprite memory", 0x07000000, 0x800},   {"shared system block", 0x027FF000, 0x1000},
    };
    int lost = 0;
    for (const Range& r : kRanges) {
        MemQuery q;
        bool known = memory_query(r.start, &q);
        // The order of the tests matters: q is read only after a successful query, and perms is
        // indexed only once its length is known. The query looks at the range's start address, and
        // the allocation may begin below it.
        bool ours = known && q.state == MemState::Committed && q.perms.size() >= 2 && q.perms[0] == 'r' &&
                    q.perms[1] == 'w' && q.allocation_base != 0 && q.allocation_base <= r.start;
        if (!ours) ++lost;
        std::fprintf(stderr, "[present] %s range %-20s want=%08x..%08x allocbase=%08x region=%08x %s\n", stage, r.name,
                     static_cast<unsigned>(r.start), static_cast<unsigned>(r.start + r.size - 1),
                     static_cast<unsigned>(known ? q.allocation_base : 0), static_cast<unsigned>(known ? q.region_base : 0),
                     ours ? "ours" : "NOT OURS");
    }
    MemQuery arena;
    bool known = memory_query(kHostArenaFixedBase, &arena);
    // A failed query is reported the same way as a free region. Otherwise the arena counts as in
    // place only when its allocation starts exactly at the fixed base and is committed.
    const char* verdict = !known || arena.state == MemState::Free ? "not claimed in this run (still free)"
                          : arena.allocation_base == kHostArenaFixedBase && arena.state == MemState::Committed
                              ? "at 0x30000000"
                              : "HELD BY SOMETHING ELSE";
    std::fprintf(stderr, "[present] %s arena          want=%08x allocbase=%08x %s\n", stage,
                 static_cast<unsigned>(kHostArenaFixedBase), static_cast<unsigned>(known ? arena.allocation_base : 0),
                 verdict);
    // The free stretches below 2 GiB.
    std::uintptr_t free_total = 0, largest = 0, largest_at = 0;
    // The walk starts at 64 KiB, so the lowest addresses are not part of the totals.
    std::uintptr_t address = 0x10000;
    const std::uintptr_t limit = 0x80000000u;
    while (address < limit) {
        MemQuery q;
        // When a query fails, the walk ends and the whole remainder up to the limit is counted as
        // one free block.
        if (!memory_query(address, &q)) {
            std::uintptr_t size = limit - address;
            free_total += size;
            if (size > largest) largest = size, largest_at = address;
            break;
        }
        std::uintptr_t end = q.region_base + q.region_size;
        // A region may reach past the limit; cutting it there keeps memory above 2 GiB out of the
        // sums.
        if (end > limit) end = limit;
        if (q.state == MemState::Free) {
            std::uintptr_t size = end - q.region_base;
            free_total += size;
            if (size > largest) largest = size, largest_at = q.region_base;
        }
        // Without this stop a region that ends at or before the current address would keep the
        // loop running forever.
        if (end <= address) break;
        address = end;
    }
    // Shifting right by 20 turns bytes into whole MiB, rounding down: 0x30000000 bytes print as
    // 768.
    std::fprintf(stderr,
                 "[present] %s address space below %08x: free total=%u MB, largest free block=%u MB at %08x, ranges lost=%d, port_arena_is_fixed()=%d\n",
                 stage, static_cast<unsigned>(limit), static_cast<unsigned>(free_total >> 20),
                 static_cast<unsigned>(largest >> 20), static_cast<unsigned>(largest_at), lost,
                 port_arena_is_fixed() ? 1 : 0);
}
