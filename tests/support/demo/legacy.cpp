// The demo's stage of the legacy boot (VORNAX_LEGACY_BOOT): the two files the
// boot loads by handle, collision file 0x795 and level model file 0x797, a
// flat floor at height 0 under the boot's spawn point (0, 960, 1000), 4000
// units across each way.
#include "hosting/types.h"
#include "tests/support/bmd_builder.h"
#include "tests/support/demo_set.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr int kCollisionHandle = 0x795;
constexpr int kModelHandle = 0x797;
constexpr double kWest = -2000, kEast = 2000, kNorth = -1000, kSouth = 3000;

// The floor's four corners, counter-clockwise seen from above.
constexpr double kCorners[4][3] = {{kWest, 0, kSouth}, {kEast, 0, kSouth}, {kEast, 0, kNorth}, {kWest, 0, kNorth}};

std::vector<u8> floor_model() {
    using namespace bmd_fixture;
    Model m;
    m.scale = 11;  // vertices in units of 2048 (1.0 = 4096)
    auto fx = [](double units) { return u32(u16(s16(units / 2048.0 * 4096.0))); };
    List list{{0}, {0x14, 0, 0x40, 1}};
    for (const auto& c : kCorners) {
        list.commands.push_back(0x23);
        list.commands.push_back(fx(c[0]) | fx(c[1]) << 16);
        list.commands.push_back(fx(c[2]));
    }
    list.commands.push_back(0x41);
    m.lists.push_back(list);
    m.bones.push_back({"stage", {{0, 0}}});
    m.transform_map = {0};
    m.materials.push_back({"stage_floor", -1, -1, 0x001F00C0, 0x3DEF7FFF, 0});
    return build(m);
}

std::vector<u8> floor_collision() {
    kcl_fixture::Tri a{}, b{};
    for (int k = 0; k < 3; ++k) {
        a.a[k] = kCorners[0][k], a.b[k] = kCorners[1][k], a.c[k] = kCorners[2][k];
        b.a[k] = kCorners[0][k], b.b[k] = kCorners[2][k], b.c[k] = kCorners[3][k];
    }
    kcl_fixture::Options o;
    o.origin[0] = -2048, o.origin[1] = -2048, o.origin[2] = -2048;
    o.size_log2 = 13;  // 8192 units each way
    o.top_shift = 11;
    return kcl_fixture::build({a, b}, o);
}

}  // namespace

void demo_tables_legacy(DemoSet& set) {
    set.file("demo/legacy/stage.kcl", floor_collision(), kCollisionHandle);
    set.file("demo/legacy/stage.bmd", floor_model(), kModelHandle);
}
