/*
 * Keeps one WorldState for the process, built on the first call, and hands out references into it,
 * so a write through interp_clock() shows in world_state().clock too.
 */
#include "host/frame/world/world_state.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/large_block.h"
#include "render/picture/picture_geometry.h"

WorldState& world_state() {
    static WorldState state;
    return state;
}

u32* host_picture() {
    // On large pages: the raster, the 2D engines and the hand-off walk it
    // whole every frame.
    static u32* const picture = [] {
        constexpr std::size_t bytes = sizeof(u32) * PICTURE_STRIDE * PICTURE_MAX_ROWS;
        void* block = large_block_zeroed(bytes);
        // Running out of memory ends the process with code 3, so callers get a usable pointer and
        // need no null check.
        if (!block) {
            std::fprintf(stderr, "FATAL: no memory for the %d x %d host picture.\n", PICTURE_STRIDE, PICTURE_MAX_ROWS);
            std::fflush(stderr);
            std::exit(3);
        }
        return static_cast<u32*>(block);
    }();
    return picture;
}

const WorldView& world_view() { return world_state().view; }
InterpClock& interp_clock() { return world_state().clock; }
double interp_tick_cost_ms() { return world_state().tick_cost_ms; }
