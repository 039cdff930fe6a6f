// The title scene's display callback as the running scene leaves it: made the
// game's current graphics block (the scene's start) and its table known to the
// display beat (the scene's seating). The frame's display gate then asks the
// title's display slot, which runs the engine's draw hook and lets the game's
// own display tail be skipped, as on the console.
#pragma once

#include "hal/level/scene_boot.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/graph_callback.h"
#include "src/scenes/title_scene.h"

namespace title_block {

// In the program's static storage, so that the game's 32-bit block word holds it.
inline dScQVNT_c::graphCallback_c g_callback;

inline void make_current() {
    seat_bind(&g_callback, title_graph_callback_seat());
    port_beat_register_graph(const_cast<GraphicsBlockSeat*>(&title_graph_callback_seat()));
    game_current_graphics_block_set(&g_callback);
}
inline void clear() { game_current_graphics_block_set(nullptr); }

}  // namespace title_block
