// The start-up's collision probes: the ground probe at the spawn, with the
// collision world's slot 0 beside it; and the floor below a point of the world,
// found by a ground query of the collision world from a height down to a
// reach, with whether a water surface lies above that floor there. Values are
// world units; one that does not fit the world's 20.12 words finds no floor.
#include <cmath>

#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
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

GroundProbeReport ground_probe_at(void* player) {
    GroundProbeReport r{};
    if (!player) return r;
    auto* owner = static_cast<dActor_c*>(player);
    // Kept past the call: the report gives the probes' addresses.
    static dBgCh_Gnd probe;
    probe = dBgCh_Gnd();
    dBgCh_Gnd::SetPos(&probe, &owner->position, owner);
    r.hit = static_cast<int>(dBgCh_Gnd::Check(&probe));
    r.clsn_y = probe.height;
    r.ray_origin_y = static_cast<float>(probe.point.y / kUnit);
    r.owner = owner;
    r.probe = &probe;
    r.flag = probe.flags;
    r.reach = probe.searchRange >> 12;
    r.mesh = probe.info.mesh.get();
    dBgW* stage = collision_world()[0].get();
    r.registry0 = stage;
    r.has_clsn = stage != nullptr;
    // The same probe against slot 0 alone, and whether slot 0 is the owner's
    // own mesh (which every query of the owner's passes over).
    static dBgCh_Gnd stage_probe;
    stage_probe = dBgCh_Gnd();
    dBgCh_Gnd::SetPos(&stage_probe, &owner->position, owner);
    r.direct_slot6 = static_cast<int>(GroundCheck_StageOnly(&stage_probe));
    r.ground_y = static_cast<float>(stage_probe.height / kUnit);
    r.probe2 = &stage_probe;
    r.manual_filter = stage ? static_cast<int>(dBgCh::IsOwnMesh(&stage_probe, stage->owner.get())) : 0;
    return r;
}
