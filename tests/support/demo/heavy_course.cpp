// The heavy course, level 22, in overlay 30's image (demo/heavy_level.h): a
// level that loads the whole frame as a busy course does. The ground is a
// grid of tiles with low steps of alternating heights off the Player's line,
// rows of pillars stand along both sides, and the cast stands in the camera's
// view: a grid of coins, the red coins, question blocks overhead, sign posts,
// walking bombs far ahead and looping platforms; their models give most of
// the frame's triangles. The HUD and the minimap keep both screens' 2D layers
// busy while the Player stands at the entrance.
#include <vector>

#include "hosting/types.h"
#include "tests/support/demo/course_levels.h"
#include "tests/support/demo/heavy_level.h"

namespace {

constexpr u32 kHeavyOverlay = kDemoHeavyLevel + 8;  // level n lies in overlay n + 8
constexpr u32 kHeavyHeaderAddress = 0x02114EA8;     // where the mount rows look for level 22's header
constexpr const char* kHeavyModelPath = "demo/heavy/heavy.bmd";
constexpr const char* kHeavyCollisionPath = "demo/heavy/heavy.kcl";

// The ground: x from -1000 to 3000, z from -1000 to 1000, in tiles of 200
// units.
constexpr double kTile = 200, kSide = 600, kFar = 2800;

void flat(std::vector<DemoQuad>& q, double x0, double x1, double z0, double z1, double y) {
    q.push_back({{{x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}}});
}

// A box standing on the ground: its top and four sides, each facing out.
void box(std::vector<DemoQuad>& q, double x0, double x1, double z0, double z1, double top) {
    flat(q, x0, x1, z0, z1, top);
    q.push_back({{{x0, 0, z0}, {x0, 0, z1}, {x0, top, z1}, {x0, top, z0}}});  // faces -x
    q.push_back({{{x1, 0, z1}, {x1, 0, z0}, {x1, top, z0}, {x1, top, z1}}});  // faces +x
    q.push_back({{{x1, 0, z0}, {x0, 0, z0}, {x0, top, z0}, {x1, top, z0}}});  // faces -z
    q.push_back({{{x0, 0, z1}, {x1, 0, z1}, {x1, top, z1}, {x0, top, z1}}});  // faces +z
}

std::vector<DemoQuad> heavy_ground() {
    std::vector<DemoQuad> q;
    // Flat where the Player walks (|z| < 200), low steps of 2 and 4 units in
    // a checker elsewhere, too low to stop a walk.
    for (double x = -1000; x < 3000; x += kTile)
        for (double z = -1000; z < 1000; z += kTile) {
            const bool path = z >= -kTile && z < kTile;
            const int cell = static_cast<int>((x + 1000) / kTile) + static_cast<int>((z + 1000) / kTile);
            flat(q, x, x + kTile, z, z + kTile, path ? 0 : (cell & 1) ? 4 : 2);
        }
    // Two rows of pillars beside the line, and a wall across the far end.
    for (double x = 0; x < kFar; x += 300) {
        box(q, x, x + 40, -kSide - 80, -kSide - 40, 120 + static_cast<int>(x) % 200);
        box(q, x, x + 40, kSide + 40, kSide + 80, 120 + static_cast<int>(x) % 200);
    }
    q.push_back({{{3000, 0, -1000}, {3000, 0, 1000}, {3000, 600, 1000}, {3000, 600, -1000}}});
    return q;
}

std::vector<DemoCastSpawn> heavy_cast() {
    std::vector<DemoCastSpawn> s;
    // The Player at entrance 0, a second player's at entrance 1.
    s.push_back({"PLAYER", 0, 0, 0, 0x4000, 0});
    s.push_back({"PLAYER", 0, 0, 300, 0x4000, 0});
    // A 10 x 10 grid of coins ahead, placed (kind 1).
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 10; ++k)
            s.push_back({"COIN", s16(400 + 120 * i), 60, s16(-540 + 120 * k), 0, 0x01});
    // The eight red coins in a row beyond them.
    for (int i = 0; i < 8; ++i) s.push_back({"RED_COIN", s16(1700), 60, s16(-420 + 120 * i), 0, 0x01});
    // Question blocks overhead, off the Player's line.
    for (int i = 0; i < 12; ++i) s.push_back({"QUESTION_BLOCK", s16(500 + 150 * i), 250, s16(i % 2 ? 350 : -350), 0, 0x00FF});
    // Sign posts along the sides, their fronts towards the line.
    for (int i = 0; i < 10; ++i) s.push_back({"SIGN_POST", s16(300 + 220 * i), 0, s16(i % 2 ? 500 : -500), 0, 20638});
    // Walking bombs far ahead, and looping platforms off the line.
    for (int i = 0; i < 10; ++i) s.push_back({"FIZ_ZOT", s16(2000 + 70 * i), 0, s16(i % 2 ? 420 : -420), 0, 0});
    for (int i = 0; i < 6; ++i) s.push_back({"ROTATING_UP_DOWN_PLATFORM", s16(900 + 300 * i), 0, s16(i % 2 ? 800 : -800), 0, 0});
    return s;
}

}  // namespace

void demo_tables_heavy_course(DemoSet& set) {
    demo_course_level(set, {kHeavyOverlay, kHeavyHeaderAddress, kHeavyModelPath, kHeavyCollisionPath, heavy_ground(), heavy_cast()});
}
