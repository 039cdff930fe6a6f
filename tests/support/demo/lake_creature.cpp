// The cave module's lake creature (168) and its cap (169): their profile
// records, the body model and its three animations (dip, rise, swim) at the
// file numbers the module names them by, the seven collision meshes and the
// joints they follow. The back (mesh 0) is a wide plate 100.0 below the
// body, wide enough to reach the point the creature circles: a Player
// dropped in where it was spawned lands on its back. The other six are small
// pads under the plate.
#include <string>
#include <vector>

#include "tests/support/demo_set.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kWhole = 0x1000;

DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

// A square floor facing up, `half` units each way round the origin at height y.
std::vector<u8> plate(double half, double y, int size_log2, int top_shift) {
    std::vector<kcl_fixture::Tri> tris;
    const double a[3] = {-half, y, half}, b[3] = {half, y, half}, c[3] = {half, y, -half}, d[3] = {-half, y, -half};
    kcl_fixture::quad(&tris, a, b, c, d);
    kcl_fixture::Options o;
    const double origin = -double(1 << (size_log2 - 1));
    o.origin[0] = origin, o.origin[1] = origin, o.origin[2] = origin;
    o.size_log2 = size_log2;
    o.top_shift = top_shift;
    o.split = false;
    return kcl_fixture::build(tris, o);
}

}  // namespace

void demo_tables_lake_creature(DemoSet& set) {
    set.common("g_profile_PLESKO", actor_record(168, 0x40, 0, 600 * kWhole, 0x2000 * kWhole));
    set.common("g_profile_PLESKO_CAP", actor_record(169, 0x40, 0, 150 * kWhole, 0x2000 * kWhole));

    set.file("cv/745.bmd", synthetic_model::bmd(), 745);
    set.file("cv/750.bca", synthetic_model::bca(20, 0x40, synthetic_model::kBone1X, 0), 750);
    set.file("cv/751.bca", synthetic_model::bca(20, 0x40, synthetic_model::kBone1X, 0), 751);
    set.file("cv/755.bca", synthetic_model::bca(60, 0x20, synthetic_model::kBone1X, 0), 755);
    set.file("cv/746.kcl", plate(2300, -100, 13, 10), 746);
    const int pads[6] = {747, 748, 749, 752, 753, 754};
    for (int i = 0; i < 6; ++i)
        set.file("cv/" + std::to_string(pads[i]) + ".kcl", plate(16, -300, 10, 7), pads[i]);
    // Every mesh follows the root bone.
    set.table("plesko.joints", DemoBytes().u8v(0).u8v(0).u8v(0).u8v(0).u8v(0).u8v(0).u8v(0));
}
