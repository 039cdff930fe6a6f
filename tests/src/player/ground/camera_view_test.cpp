// What the camera reads of the Player it follows: the record's ground height,
// floor camera attribute and record, water, sinking and pit death, and the
// giant form; an actor that is no Player gives the camera nothing.
#include "src/camera/camera_services.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

// The world's Player carries the profile the framework's spawn gives it.
class CameraViewTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        p->profileId = kPlayerProfileId;
    }
};

TEST_F(CameraViewTest, TheViewIsThePlayersRecord) {
    const struct {
        const char* name;
        s32 ground;
        s32 attribute, record;
        u8 water, sunk;
        PlayerStateId state;
        u32 step;
    } rows[] = {
        {"on a floor without camera attribute", 0, 0, 63, 0, 0, ST_WAIT, 0},
        {"on a floor with attribute 6, record 11", 12 * U, 6, 11, 0, 0, ST_WALK, 0},
        {"over no floor, in water and sunk", kNoHeight, 0, 63, 1, 1, ST_WAIT, 0},
        {"dead in a pit", -512 * U, 2, 21, 0, 0, ST_DEAD_PIT, 1},
        {"falling into the pit, not dead yet", -512 * U, 2, 21, 0, 0, ST_DEAD_PIT, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->ChangeState(r.state);
        p->mStep = r.step;
        p->mGroundY = r.ground;
        p->mFloorAttr15 = r.attribute;
        p->mFloorAttr6 = r.record;
        p->mInWater = r.water;
        p->mSunk = r.sunk;
        CameraPlayerView v{};
        v.wideView = true;
        ASSERT_TRUE(camera_player_view(p, &v));
        EXPECT_EQ(v.groundY, r.ground);
        EXPECT_EQ(v.floorAttribute, u8(r.attribute));
        EXPECT_EQ(v.floorRecord, u8(r.record));
        EXPECT_EQ(v.inWater, r.water != 0);
        EXPECT_EQ(v.sunk, r.sunk != 0);
        EXPECT_EQ(v.deadInPit, r.state == ST_DEAD_PIT && r.step == 1);
        EXPECT_FALSE(v.wideView);
    }
}

TEST_F(CameraViewTest, TheGiantFlagIsTheGiantForm) {
    p->mGiantForm = 0;
    EXPECT_FALSE(player_is_giant(p));
    p->mGiantForm = 1;
    EXPECT_TRUE(player_is_giant(p));
    p->mGiantForm = 0;
}

TEST_F(CameraViewTest, AnActorThatIsNoPlayerGivesNoView) {
    const u16 profile = p->profileId;
    p->profileId = u16(profile + 1);
    p->mGiantForm = 1;
    CameraPlayerView v{};
    EXPECT_FALSE(camera_player_view(p, &v));
    EXPECT_FALSE(player_is_giant(p));
    EXPECT_FALSE(camera_player_view(nullptr, &v));
    EXPECT_FALSE(player_is_giant(nullptr));
    p->profileId = profile;
    p->mGiantForm = 0;
}

}  // namespace
}  // namespace ground
