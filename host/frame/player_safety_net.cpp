// The player safety net of the frame loop: with VORNAX_FAKE_SNAP the host keeps
// the player on the boot's collision mesh (onto the ground when close above
// it, short of a wall it moved into), and a player that fell out of the world
// goes back to the spawn position.
#include "host/frame/player_safety_net.h"

#include <cmath>

#include "host/frame/frame_loop_services.h"
#include "src/game_services.h"

namespace {
constexpr s32 kUnit = FX32_ONE;                                 // one world unit in 20.12
constexpr s32 kFallOutHeight = static_cast<s32>(0xFB500000u);  // -19,200 units

void snap_to_mesh(FramePass& p, PlayerFrameView& v) {
    void* player = p.state.player;
    s32 height = 0;
    if (kcl_query_ground_below(p.collision_mesh, v.x, v.y + 100 * kUnit, v.z, 5220 * kUnit, &height) &&
        v.vertical_speed <= 0 && static_cast<s64>(v.y) - height <= 32 * kUnit) {
        v.y = height;
        player_position_set(player, v.x, v.y, v.z);
        if (v.vertical_speed < 0) {
            v.vertical_speed = 0;
            player_vertical_speed_set(player, 0);
        }
        player_collision_checker_update(player);
        player_airborne_clear(player);
    }
    if (!p.have_previous_position) return;
    const s32* prev = p.previous_position;
    if (prev[0] == v.x && prev[2] == v.z) return;
    s32 from[3] = {prev[0], prev[1] + 120 * kUnit, prev[2]};
    s32 to[3] = {v.x, v.y + 120 * kUnit, v.z};
    s32 hit[3] = {};
    if (!kcl_query_line(p.collision_mesh, from, to, hit)) return;
    double dx = static_cast<double>(v.x) - prev[0], dz = static_cast<double>(v.z) - prev[2];
    double length = std::sqrt(dx * dx + dz * dz);
    v.x = static_cast<s32>(std::lround(hit[0] - dx / length * 120 * kUnit));
    v.z = static_cast<s32>(std::lround(hit[2] - dz / length * 120 * kUnit));
    player_position_set(player, v.x, v.y, v.z);
    player_forward_speed_set(player, 0);
}

}  // namespace

void player_safety_net(FramePass& p, bool fake_snap) {
    StartupState& s = p.state;
    PlayerFrameView v{};
    if (!player_frame_view(s.player, &v)) return;
    s32 height_before = v.y;
    if (fake_snap && p.collision_mesh) snap_to_mesh(p, v);
    p.previous_position[0] = v.x;
    p.previous_position[1] = v.y;
    p.previous_position[2] = v.z;
    p.have_previous_position = true;
    if (height_before < kFallOutHeight) {
        player_position_set(s.player, s.spawn_x * kUnit, s.spawn_y * kUnit, s.spawn_z * kUnit);
        player_speeds_set(s.player, 0, 0);
    }
}

