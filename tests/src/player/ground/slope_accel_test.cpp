// The walking states' acceleration on sloped floors on a synthetic player:
// the gain by slope class, slope and speed, its sign by the motion against
// downhill, and the floors and timers that give none.
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class SlopeAccelTest : public GroundTest {};

// The floor's normal leans along +z by 1000/4096 (its downhill yaw 0). The
// gain is clamp(speed - 19.0, 1.0, 1.5) x the class's factor x 1000/4096,
// each product rounded.
TEST_F(SlopeAccelTest, TheGainByClassSpeedAndDirection) {
    const struct {
        const char* name;
        s32 slope_class;
        fx32 normal_y;
        u16 move_timer;
        fx32 speed;
        u16 motion;  // against downhill
        fx32 gain;
    } rows[] = {
        {"class 0 slow downhill", 0, 3956, 0, 10 * U, 0, 1700},
        {"class 0 at 20.0", 0, 3956, 0, 20 * U, 0, 1700},
        {"class 0 at 20.5", 0, 3956, 0, 20 * U + U / 2, 0, 2550},
        {"class 0 fast", 0, 3956, 0, 30 * U, 0, 2550},
        {"class 0 nearly across", 0, 3956, 0, 10 * U, 0x3FFF, 1700},
        {"class 0 across", 0, 3956, 0, 10 * U, 0x4000, -1700},
        {"class 0 uphill", 0, 3956, 0, 10 * U, 0x8000, -1700},
        {"class 0 not a slope", 0, 3957, 0, 10 * U, 0, 0},
        {"class 0 while the move timer runs", 0, 3956, 5, 10 * U, 0, 0},
        {"class 3", 3, 4033, 0, 10 * U, 0, 2700},
        {"class 3 while the move timer runs", 3, 4033, 5, 10 * U, 0, 2700},
        {"class 3 not a slope", 3, 4034, 0, 10 * U, 0, 0},
        {"class 1 has no gain", 1, 3000, 0, 10 * U, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(ST_WALK);
        p->mAirborne = 0;
        p->mSlopeClass = r.slope_class;
        p->mFloorNormal = {0, r.normal_y, 1000};
        p->mFloorNormalYaw = 0;
        p->mMoveTimer = r.move_timer;
        p->horzSpeed = r.speed;
        p->motionAngle[1] = r.motion;
        p->AccelerateOnSlope();
        EXPECT_EQ(p->horzSpeed - r.speed, r.gain);
    }
}

// The states that change the gain: a dead hit takes the class-0 factor on
// any class, a shell ride takes it on class 4 only, and a crawl on a class-0
// floor flatter than 60 degrees (normal y above 2048) counts it as class 2,
// which gives none.
TEST_F(SlopeAccelTest, TheGainInTheDeadHitShellRideAndCrawl) {
    const struct {
        const char* name;
        PlayerStateId state;
        s32 slope_class;
        fx32 normal_y;
        fx32 gain;
    } rows[] = {
        {"walk on class 3", ST_WALK, 3, 4000, 2700},
        {"dead hit on class 3", ST_DEAD_HIT, 3, 4000, 1700},
        {"walk on class 4", ST_WALK, 4, 4000, 5300},
        {"dead hit on class 4", ST_DEAD_HIT, 4, 4000, 1700},
        {"shell ride on class 4", ST_SHELL_RIDE, 4, 4000, 1700},
        {"shell ride on class 3", ST_SHELL_RIDE, 3, 4000, 2700},
        {"shell ride on class 5", ST_SHELL_RIDE, 5, 4000, 5300},
        {"crawl at 2048", ST_CRAWL, 0, 2048, 1700},
        {"crawl above 2048", ST_CRAWL, 0, 2049, 0},
        {"walk above 2048", ST_WALK, 0, 2049, 1700},
        {"crawl on class 3", ST_CRAWL, 3, 4000, 2700},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.state);
        ASSERT_TRUE(in(r.state));
        p->mAirborne = 0;
        p->mSlopeClass = r.slope_class;
        p->mFloorNormal = {0, r.normal_y, 1000};
        p->mFloorNormalYaw = 0;
        p->mMoveTimer = 0;
        p->horzSpeed = 10 * U;
        p->motionAngle[1] = 0;
        p->AccelerateOnSlope();
        EXPECT_EQ(p->horzSpeed - 10 * U, r.gain);
    }
}

}  // namespace
}  // namespace ground
