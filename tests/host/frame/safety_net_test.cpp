// The player safety net: the ground snap and the wall stop of VORNAX_FAKE_SNAP,
// the position kept for the next pass, and the fall-out back to the spawn, on
// a Player record as the game lays it out, over a collision mesh of its own:
// a floor at y = 50, two walls and a floor far below. The mesh probes are the
// game's own, noted on their way (the linker wraps them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fakes.h"
#include "host/frame/player_safety_net.h"
#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/player/player.h"
#include "tests/support/kcl_builder.h"
#include "test_wraps.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr s32 kUnit = 0x1000;
constexpr s32 kFallOutHeight = static_cast<s32>(0xFB500000u);
// The ground probe is the mesh's line query down 5,220 units: its crossing
// fraction has 12 bits, so a hit reads within 5,220 / 4,096 units of the surface.
constexpr s32 kGroundReadStep = 5220 * kUnit / 4096 + 1;
constexpr double kFloorY = 50, kDeepFloorY = -19210;  // kFallOutHeight is -19,200 units
// Where the floor at y = 50 lies (x and z), away from the walls' moves.
constexpr double kFloorLow = -700, kFloorHigh = -300;
alignas(16) unsigned char g_record[sizeof(Player)];

// What the probes were asked and answered (the last ground query; every line query).
struct Probes {
    s32 ground_query[5] = {};  // x, y, z, depth, 0
    bool ground_hit = false;
    s32 ground_height = 0;
    int line_queries = 0;
    s32 line_query[6] = {};  // from, to
    bool line_hit = false;
    s32 line_point[3] = {};
};
Probes g_probes;

// The mesh: the floor at y = 50, a wall at x = 200 facing the origin (z from
// -50 to 50), a wall at z = 400 facing it (x from 250 to 350), both 300 high,
// and a floor 10 units below the fall-out height under the origin.
std::vector<kcl_fixture::Tri> net_scene() {
    std::vector<kcl_fixture::Tri> t;
    const double f0[3] = {kFloorLow, kFloorY, kFloorLow}, f1[3] = {kFloorLow, kFloorY, kFloorHigh},
                 f2[3] = {kFloorHigh, kFloorY, kFloorHigh}, f3[3] = {kFloorHigh, kFloorY, kFloorLow};
    kcl_fixture::quad(&t, f0, f1, f2, f3);
    const double x0[3] = {200, 0, -50}, x1[3] = {200, 0, 50}, x2[3] = {200, 300, 50}, x3[3] = {200, 300, -50};
    kcl_fixture::quad(&t, x0, x1, x2, x3);
    const double z0[3] = {250, 0, 400}, z1[3] = {250, 300, 400}, z2[3] = {350, 300, 400}, z3[3] = {350, 0, 400};
    kcl_fixture::quad(&t, z0, z1, z2, z3);
    const double d0[3] = {-100, kDeepFloorY, -100}, d1[3] = {-100, kDeepFloorY, 100},
                 d2[3] = {100, kDeepFloorY, 100}, d3[3] = {100, kDeepFloorY, -100};
    kcl_fixture::quad(&t, d0, d1, d2, d3);
    return t;
}

dBgW_Kc* net_mesh() {
    static dBgW_Kc* mesh = [] {
        kcl_fixture::Options o;
        o.origin[0] = o.origin[1] = o.origin[2] = -19456;
        o.size_log2 = 15;
        o.top_shift = 12;
        const std::vector<uint8_t> bytes = kcl_fixture::build(net_scene(), o);
        const char* why = nullptr;
        if (!kcl_check(bytes.data(), u32(bytes.size()), &why)) {
            ADD_FAILURE() << "the net's mesh is refused: " << (why ? why : "");
            std::abort();
        }
        void* file = low_map(bytes.size());
        std::memcpy(file, bytes.data(), bytes.size());
        kcl_relocate(file);
        auto* m = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(m, static_cast<const KclFile*>(file), nullptr);
        return m;
    }();
    return mesh;
}

}  // namespace

extern "C" {
bool REAL_kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height);
bool WRAP_kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height) {
    const s32 q[5] = {x, y, z, depth, 0};
    std::memcpy(g_probes.ground_query, q, sizeof q);
    g_probes.ground_hit = REAL_kcl_query_ground_below(mesh, x, y, z, depth, height);
    if (g_probes.ground_hit) g_probes.ground_height = *height;
    return g_probes.ground_hit;
}
bool REAL_kcl_query_line(void* mesh, const s32* from, const s32* to, s32* hit);
bool WRAP_kcl_query_line(void* mesh, const s32* from, const s32* to, s32* hit) {
    ++g_probes.line_queries;
    std::memcpy(g_probes.line_query, from, 3 * sizeof(s32));
    std::memcpy(g_probes.line_query + 3, to, 3 * sizeof(s32));
    g_probes.line_hit = REAL_kcl_query_line(mesh, from, to, hit);
    if (g_probes.line_hit) std::memcpy(g_probes.line_point, hit, 3 * sizeof(s32));
    return g_probes.line_hit;
}
}

namespace {

class SafetyNet : public ::testing::Test {
protected:
    SafetyNet() : pass(state) {
        std::memset(g_record, 0, sizeof g_record);
        player = reinterpret_cast<Player*>(g_record);
        player->mAirborne = 1;
        player->horzSpeed = 7 * kUnit;
        state.player = player;
        pass.collision_mesh = net_mesh();
        g_probes = Probes{};
    }
    void place(s32 x, s32 y, s32 z, s32 vy = 0) {
        player->position = Vec3{x, y, z};
        player->velocity.y = vy;
    }
    s32 x() const { return player->position.x; }
    s32 y() const { return player->position.y; }
    s32 z() const { return player->position.z; }
    StartupState state;
    FramePass pass;
    Player* player = nullptr;
};

struct GroundCase {
    const char* name;
    s32 height_above;  // world units above the ground
    s32 vertical_speed;
    bool snaps;
};
void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }

class GroundSnap : public SafetyNet, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundSnap, PutsAPlayerThatIsNotRisingOntoCloseGround) {
    const GroundCase& c = GetParam();
    constexpr s32 kAt[2] = {-503 * kUnit, -504 * kUnit};  // over the floor at y = 50
    const s32 start = (50 + c.height_above) * kUnit;
    place(kAt[0], start, kAt[1], c.vertical_speed);
    player_safety_net(pass, true);
    EXPECT_THAT(g_probes.ground_query, ElementsAre(kAt[0], start + 100 * kUnit, kAt[1], 5220 * kUnit, 0));
    ASSERT_TRUE(g_probes.ground_hit) << "the floor lies below the probe's start";
    EXPECT_NEAR(g_probes.ground_height, 50 * kUnit, kGroundReadStep);
    // The snap goes by the ground the probe read, at most 32 units below.
    EXPECT_EQ(c.snaps, c.vertical_speed <= 0 && start - g_probes.ground_height <= 32 * kUnit);
    EXPECT_EQ(y(), c.snaps ? g_probes.ground_height : start);
    // The snap lands the player: its checker's landing step ran, the
    // airborne byte is clear, a fall is stopped; otherwise nothing changed.
    EXPECT_EQ(player->mWallCheck.IsOnGround(), c.snaps);
    EXPECT_EQ((player->mWallCheck.state & kActrLanded) != 0, c.snaps);
    EXPECT_EQ(player->mAirborne, c.snaps ? 0 : 1);
    EXPECT_EQ(player->velocity.y, c.snaps ? 0 : c.vertical_speed);
    EXPECT_EQ(player->horzSpeed, 7 * kUnit);
    EXPECT_EQ(pass.previous_position[1], y());
}

INSTANTIATE_TEST_SUITE_P(Heights, GroundSnap,
                         ::testing::Values(GroundCase{"falling_close", 10, -5, true},
                                           GroundCase{"standing_at_31", 31, 0, true},
                                           GroundCase{"falling_at_34", 34, -5, false},
                                           GroundCase{"rising_close", 10, 5, false},
                                           GroundCase{"sunk_below", -20, -5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The net's limit itself, on the heights the probe reads: the reading from a
// start moves with the start, so the heights a player can stand above the read
// ground are searched, the largest at most 32 units and the smallest above.
TEST_F(SafetyNet, TheSnapReachesAtMost32UnitsAboveTheGroundItRead) {
    s32 nearest_in = 0, nearest_out = 64 * kUnit;
    for (s32 above = 28 * kUnit; above <= 36 * kUnit; above += kUnit / 16) {
        const s32 start = 50 * kUnit + above;
        place(-503 * kUnit, start, -504 * kUnit, 0);
        player->mAirborne = 1;
        player_safety_net(pass, true);
        ASSERT_TRUE(g_probes.ground_hit);
        const s32 read_above = start - g_probes.ground_height;
        const bool snapped = y() != start;
        EXPECT_EQ(snapped, read_above <= 32 * kUnit) << read_above;
        if (snapped) nearest_in = std::max(nearest_in, read_above);
        if (!snapped) nearest_out = std::min(nearest_out, read_above);
    }
    EXPECT_LE(nearest_in, 32 * kUnit);
    EXPECT_GT(nearest_in, 31 * kUnit);
    EXPECT_GT(nearest_out, 32 * kUnit);
    EXPECT_LT(nearest_out, 33 * kUnit);
}

TEST_F(SafetyNet, AMoveIntoAWallStops120UnitsShortOfTheHit) {
    place(0, 10 * kUnit, 0);
    player_safety_net(pass, true);  // the first pass only keeps the position
    EXPECT_EQ(g_probes.line_queries, 0);

    place(300 * kUnit, 10 * kUnit, 0);
    player_safety_net(pass, true);
    EXPECT_THAT(g_probes.line_query, ElementsAreArray({0, 130 * kUnit, 0, 300 * kUnit, 130 * kUnit, 0}));
    ASSERT_TRUE(g_probes.line_hit);
    EXPECT_NEAR(g_probes.line_point[0], 200 * kUnit, kUnit / 8);
    EXPECT_EQ(g_probes.line_point[2], 0);
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}),
                ElementsAre(g_probes.line_point[0] - 120 * kUnit, 10 * kUnit, 0));
    EXPECT_EQ(player->horzSpeed, 0);
    EXPECT_THAT(pass.previous_position, ElementsAre(x(), 10 * kUnit, 0));
}

TEST_F(SafetyNet, ADiagonalMoveStopsShortAlongTheMove) {
    place(0, 0, 0);
    player_safety_net(pass, true);
    place(600 * kUnit, 0, 800 * kUnit);
    player_safety_net(pass, true);
    ASSERT_TRUE(g_probes.line_hit);
    const s32 hit_x = g_probes.line_point[0], hit_z = g_probes.line_point[2];
    EXPECT_NEAR(hit_x, 300 * kUnit, kUnit / 8);
    EXPECT_EQ(hit_z, 400 * kUnit);
    // 120 units back along (0.6, 0.8).
    EXPECT_EQ(x(), hit_x - 72 * kUnit);
    EXPECT_EQ(z(), hit_z - 96 * kUnit);
}

TEST_F(SafetyNet, AMoveThatMeetsNoWallKeepsItsPlace) {
    place(0, 0, 0);
    player_safety_net(pass, true);
    place(-100 * kUnit, 0, 100 * kUnit);
    player_safety_net(pass, true);
    EXPECT_EQ(g_probes.line_queries, 1);
    EXPECT_FALSE(g_probes.line_hit);
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}), ElementsAre(-100 * kUnit, 0, 100 * kUnit));
    EXPECT_EQ(player->horzSpeed, 7 * kUnit);
}

TEST_F(SafetyNet, NoWallQueryWithoutAHorizontalMove) {
    place(199 * kUnit, 0, 0);
    player_safety_net(pass, true);
    place(199 * kUnit, 40 * kUnit, 0);  // straight up, beside the wall
    player_safety_net(pass, true);
    EXPECT_EQ(g_probes.line_queries, 0);
}

TEST_F(SafetyNet, WithoutFakeSnapOnlyThePositionIsKept) {
    place(kFloorLow * kUnit + 100 * kUnit, 51 * kUnit, kFloorLow * kUnit + 100 * kUnit, -3);  // just above the floor
    player_safety_net(pass, false);
    place(300 * kUnit, 1 * kUnit, 0, -3);  // through the wall
    player_safety_net(pass, false);
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}), ElementsAre(300 * kUnit, 1 * kUnit, 0));
    EXPECT_EQ(player->velocity.y, -3);
    EXPECT_EQ(player->mAirborne, 1);
    EXPECT_EQ(g_probes.line_queries, 0);
    EXPECT_FALSE(g_probes.ground_hit);
    EXPECT_THAT(pass.previous_position, ElementsAre(300 * kUnit, 1 * kUnit, 0));
}

TEST_F(SafetyNet, APlayerBelowTheWorldGoesBackToTheSpawn) {
    state.spawn_x = 1;
    state.spawn_y = 960;
    state.spawn_z = 1000;
    place(7 * kUnit, kFallOutHeight - 1, 7 * kUnit, -40 * kUnit);
    player_safety_net(pass, false);
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}), ElementsAre(1 * kUnit, 960 * kUnit, 1000 * kUnit));
    EXPECT_EQ(player->horzSpeed, 0);
    EXPECT_EQ(player->velocity.y, 0);
}

TEST_F(SafetyNet, TheFallOutReadsTheHeightBeforeTheSnap) {
    place(0, kFallOutHeight, 0, -1);  // exactly at the limit: not out; the deep floor 10 units below
    player_safety_net(pass, true);
    ASSERT_TRUE(g_probes.ground_hit);
    EXPECT_NEAR(g_probes.ground_height, static_cast<s32>(kDeepFloorY) * kUnit, kGroundReadStep);
    EXPECT_EQ(player->horzSpeed, 7 * kUnit);
    EXPECT_EQ(y(), g_probes.ground_height);
}

TEST_F(SafetyNet, NoPlayerNoNet) {
    state.player = nullptr;
    player_safety_net(pass, true);
    EXPECT_FALSE(pass.have_previous_position);
    EXPECT_EQ(g_probes.line_queries, 0);
    EXPECT_EQ(g_probes.ground_query[3], 0) << "no ground query";
}

TEST_F(SafetyNet, NoMeshNoSnap) {
    pass.collision_mesh = nullptr;
    place(-503 * kUnit, 60 * kUnit, -504 * kUnit, -5);
    player_safety_net(pass, true);
    EXPECT_EQ(y(), 60 * kUnit);
    EXPECT_EQ(g_probes.ground_query[3], 0) << "no ground query";
    EXPECT_TRUE(pass.have_previous_position);
}

}  // namespace
