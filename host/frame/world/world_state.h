// What the world render keeps from pass to pass (world_state.cpp), apart from
// the step itself, so that readers of the host picture, the view record or the
// interpolation clock do not bring the step in with them.
#pragma once

#include "host/frame/world/world_render.h"

struct WorldState {
    WorldView view;
    InterpClock clock;
    double tick_cost_ms = 0.0;  // smoothed: new = 0.2 x this + 0.8 x old
    bool blend = false;         // this tick's blend flag
    u64 ticks = 0;              // ticks closed for the interpolation
    float eye[3] = {};          // the older orbit camera's placed eye
    bool eye_placed = false;
};
WorldState& world_state();
