#include "host/frame/world/world_state.h"

#include <cstddef>

#include "render/picture/picture_geometry.h"

WorldState& world_state() {
    static WorldState state;
    return state;
}

u32* host_picture() {
    static u32* const picture = new u32[static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS]();
    return picture;
}

const WorldView& world_view() { return world_state().view; }
InterpClock& interp_clock() { return world_state().clock; }
double interp_tick_cost_ms() { return world_state().tick_cost_ms; }
