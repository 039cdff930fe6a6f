// The start-up's floor probe: the floor below a point of the world, found by a
// ground query of the collision world from a height down to a reach, and
// whether a water surface lies above that floor there. Values are world units;
// one that does not fit the world's 20.12 words finds no floor.
#include <cmath>

#include "src/collision/bg_check.h"
#include "src/game_services.h"

namespace {

constexpr double kUnit = 4096.0;

bool to_fixed(float units, fx32* out) {
    const double v = std::nearbyint(double(units) * kUnit);
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return false;
    *out = static_cast<fx32>(v);
    return true;
}

}  // namespace

bool collision_floor_height(float x, float z, float from_y, float reach, float* height, bool* under_water) {
    Vec3 from{};
    fx32 range = 0;
    if (!to_fixed(x, &from.x) || !to_fixed(from_y, &from.y) || !to_fixed(z, &from.z) || !to_fixed(reach, &range) ||
        range < 0)
        return false;
    dBgCh_Gnd floor;
    floor.searchRange = range;
    dBgCh_Gnd::SetPos(&floor, &from, nullptr);
    // The mesh's own query finds the highest floor below the point; one past the
    // reach is not found.
    if (!dBgCh_Gnd::Check(&floor) || s64(floor.height) < s64(from.y) - range) return false;
    if (height) *height = static_cast<float>(floor.height / kUnit);
    if (under_water) {
        // The same query with water polygons solid: a water polygon above the
        // floor is its surface.
        dBgCh_Gnd water;
        water.searchRange = range;
        water.flags |= kBgChHitFlag20 | kBgChBit3;
        dBgCh_Gnd::SetPos(&water, &from, nullptr);
        *under_water = dBgCh_Gnd::Check(&water) && water.info.clps.GetFlag20() && water.height > floor.height &&
                       s64(water.height) >= s64(from.y) - range;
    }
    return true;
}
