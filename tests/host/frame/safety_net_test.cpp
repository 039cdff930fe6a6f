// The player safety net: the ground snap and the wall stop of VORNAX_FAKE_SNAP,
// the position kept for the next pass, and the fall-out back to the spawn, on
// a Player record as the game lays it out (the collision answers are doubles).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "fakes.h"
#include "host/frame/player_safety_net.h"
#include "src/collision/bg_check.h"
#include "src/player/player.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr s32 kUnit = 0x1000;
constexpr s32 kFallOutHeight = static_cast<s32>(0xFB500000u);
alignas(16) unsigned char g_record[sizeof(Player)];
int g_mesh_object;

class SafetyNet : public ::testing::Test {
protected:
    SafetyNet() : pass(state) {
        std::memset(g_record, 0, sizeof g_record);
        player = reinterpret_cast<Player*>(g_record);
        player->mAirborne = 1;
        player->horzSpeed = 7 * kUnit;
        state.player = player;
        pass.collision_mesh = &g_mesh_object;
        g_script = Script{};
        g_player = PlayerWrites{};
    }
    ~SafetyNet() override { g_script = Script{}; }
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
    g_script.ground_hit = true;
    g_script.ground_height = 50 * kUnit;
    place(3 * kUnit, (50 + c.height_above) * kUnit, 4 * kUnit, c.vertical_speed);
    player_safety_net(pass, true);
    EXPECT_THAT(g_player.ground_query, ElementsAre(3 * kUnit, (150 + c.height_above) * kUnit, 4 * kUnit, 5220 * kUnit, 0));
    EXPECT_EQ(y(), c.snaps ? 50 * kUnit : (50 + c.height_above) * kUnit);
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
                                           GroundCase{"standing_at_32", 32, 0, true},
                                           GroundCase{"falling_at_33", 33, -5, false},
                                           GroundCase{"rising_close", 10, 5, false},
                                           GroundCase{"sunk_below", -20, -5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafetyNet, AMoveIntoAWallStops120UnitsShortOfTheHit) {
    place(0, 10 * kUnit, 0);
    player_safety_net(pass, true);  // the first pass only keeps the position
    EXPECT_EQ(g_player.line_queries, 0);

    g_script.wall_hit = true;
    g_script.wall_point[0] = 200 * kUnit;
    g_script.wall_point[1] = 130 * kUnit;
    g_script.wall_point[2] = 0;
    place(300 * kUnit, 10 * kUnit, 0);
    player_safety_net(pass, true);
    EXPECT_THAT(g_player.line_query, ElementsAreArray({0, 130 * kUnit, 0, 300 * kUnit, 130 * kUnit, 0}));
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}), ElementsAre(80 * kUnit, 10 * kUnit, 0));
    EXPECT_EQ(player->horzSpeed, 0);
    EXPECT_THAT(pass.previous_position, ElementsAre(80 * kUnit, 10 * kUnit, 0));
}

TEST_F(SafetyNet, ADiagonalMoveStopsShortAlongTheMove) {
    place(0, 0, 0);
    player_safety_net(pass, true);
    g_script.wall_hit = true;
    g_script.wall_point[0] = 300 * kUnit;
    g_script.wall_point[2] = 400 * kUnit;
    place(600 * kUnit, 0, 800 * kUnit);
    player_safety_net(pass, true);
    // 120 units back along (0.6, 0.8).
    EXPECT_EQ(x(), 228 * kUnit);
    EXPECT_EQ(z(), 304 * kUnit);
}

TEST_F(SafetyNet, NoWallQueryWithoutAHorizontalMove) {
    place(5 * kUnit, 0, 5 * kUnit);
    player_safety_net(pass, true);
    place(5 * kUnit, 40 * kUnit, 5 * kUnit);  // straight up
    g_script.wall_hit = true;
    player_safety_net(pass, true);
    EXPECT_EQ(g_player.line_queries, 0);
}

TEST_F(SafetyNet, WithoutFakeSnapOnlyThePositionIsKept) {
    g_script.ground_hit = true;
    g_script.wall_hit = true;
    place(0, 1 * kUnit, 0, -3);
    player_safety_net(pass, false);
    place(100 * kUnit, 1 * kUnit, 0, -3);
    player_safety_net(pass, false);
    EXPECT_THAT((std::vector<s32>{x(), y(), z()}), ElementsAre(100 * kUnit, 1 * kUnit, 0));
    EXPECT_EQ(player->velocity.y, -3);
    EXPECT_EQ(player->mAirborne, 1);
    EXPECT_EQ(g_player.line_queries, 0);
    EXPECT_THAT(pass.previous_position, ElementsAre(100 * kUnit, 1 * kUnit, 0));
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
    g_script.ground_hit = true;
    g_script.ground_height = kFallOutHeight - 10 * kUnit;
    place(0, kFallOutHeight, 0, -1);  // exactly at the limit: not out
    player_safety_net(pass, true);
    EXPECT_EQ(player->horzSpeed, 7 * kUnit);
    EXPECT_EQ(y(), g_script.ground_height);
}

TEST_F(SafetyNet, NoPlayerNoNet) {
    state.player = nullptr;
    g_script.ground_hit = true;
    player_safety_net(pass, true);
    EXPECT_FALSE(pass.have_previous_position);
    EXPECT_EQ(g_player.line_queries, 0);
}

}  // namespace
