// The launch helpers that enemies and objects throw a synthetic player into
// the air with: refused without health and left alone in a ground pound (no
// sound then), otherwise the launched state with its voice and sound and the
// launched-by-actor mark; and the test for that state.
#include "src/actors/common/player_launch.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class LaunchHelpersTest : public GroundTest {};

TEST_F(LaunchHelpersTest, LaunchUpByHealthAndState) {
    const struct {
        const char* name;
        s32 units;
        PlayerStateId from;
        s32 result;
        bool launched;
    } rows[] = {
        {"standing", 8, ST_WAIT, 1, true},
        {"walking with one unit left", 1, ST_WALK, 1, true},
        {"no health", 0, ST_WAIT, 0, false},
        {"ground pounding", 8, ST_GROUND_POUND, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        health(r.units);
        enter(r.from);
        p->mStep = 0;
        p->mLaunchedByActor = 0;
        p->velocity.y = 0x1000;
        sounds().clear();
        EXPECT_EQ(Player_IsLaunched(p), 0);
        EXPECT_EQ(Player_LaunchUp(p, 0x30000), r.result);
        EXPECT_EQ(in(ST_LAUNCHED), r.launched);
        EXPECT_EQ(Player_IsLaunched(p), r.launched ? 1 : 0);
        EXPECT_EQ(p->mLaunchedByActor, r.launched ? 1 : 0);
        EXPECT_EQ(played(1, 40), r.launched) << "the voice";
        EXPECT_EQ(played(0, 182), r.launched) << "the sound";
        if (!r.launched) {
            EXPECT_TRUE(in(r.from)) << "nothing changes";
            EXPECT_EQ(p->velocity.y, 0x1000);
            EXPECT_TRUE(sounds().empty());
        }
    }
}

}  // namespace
}  // namespace ground
