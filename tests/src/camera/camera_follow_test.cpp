// The follow step's edge cases: a camera without an owner; the L key's turn
// and hint, held and pressed; the turn-behind key in steps of at most 2048
// with one sound; the area mode kept on a floor without attribute only under
// mode flag 0x10; the floor attributes' modes; mode 1 over water; coincident
// eye and target; the wall probe; the height band and its forced forms.
#include <gtest/gtest.h>

#include "src/camera/camera.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;
using kcl_fixture::Tri;

// A flat floor at height y over x, z in [-half, half].
std::vector<Tri> floor_at(double y, double half, u16 attribute = 0) {
    std::vector<Tri> t;
    const double a[3] = {-half, y, -half}, b[3] = {-half, y, half}, c[3] = {half, y, half}, d[3] = {half, y, -half};
    kcl_fixture::quad(&t, a, b, c, d, attribute);
    return t;
}
kcl_fixture::Options big_box() { return kcl_box(-1024, 11, 8, 2); }

struct Follow : CameraWorld {
    Camera* c = nullptr;
    void SetUp() override {
        CameraWorld::SetUp();
        // Mode 0: a distance band of exactly 500.0, the look-at point on the
        // actor, a height band from -1.0 to +1.0 of the distance.
        CameraMode& m = modes()[0];
        m.farDist = m.nearDist = 500 * kUnit;
        m.heightLow = -kUnit;
        m.heightHigh = kUnit;
        m.gapThreshold = -1000 * kUnit;
        m.speedThreshold = 1000 * kUnit;
        m.distanceThreshold = 0;
        c = make_camera(0);
        c->mTarget = Vec3{0, 0, 0};
        c->mEye = Vec3{0, 0, 500 * kUnit};
        c->mYaw = 0;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            c->mPrevEye = c->mEye;
            c->FollowStep();
            // Behavior's end-of-frame clears.
            c->mFlags &= ~(kCamSnap | kCamWallMet | kCamBandLow | kCamBandHigh | kCamWallFollowed);
        }
    }
};

s32 angle_diff(u16 a, u16 b) { return static_cast<s16>(static_cast<u16>(a - b)); }
// The yaw is taken back from the placed eye: within the arctangent's grain.
constexpr s32 kGrain = 24;

TEST_F(Follow, ACameraWithoutAnOwnerOnlyRecomputesItsAngles) {
    c->mOwner = nullptr;
    c->mEye = Vec3{100 * kUnit, 100 * kUnit, 0};
    c->mYaw = 0x1234;
    c->mPitch = 0x55;
    const Vec3 eye = c->mEye, target = c->mTarget;
    c->FollowStep();
    EXPECT_EQ(c->mEye.x, eye.x);
    EXPECT_EQ(c->mEye.y, eye.y);
    EXPECT_EQ(c->mTarget.y, target.y);
    EXPECT_EQ(c->mYaw, 0x4000);
    EXPECT_EQ(c->mPitch, s16(0xE000)) << "the eye 45 degrees above the target";
}

TEST_F(Follow, TheLKeyTurnsByAQuarterOfAnEighthAndShowsTheLeftHint) {
    keys(0x200, 0x200);
    step();
    EXPECT_NEAR(angle_diff(c->mYaw, 0xFC00), 0, kGrain);
    EXPECT_NE(c->mFlags & kCamTurnLeft, 0u);
    EXPECT_EQ(c->mFlags & kCamTurnRight, 0u);
    // Held, it keeps turning one step a frame.
    keys(0x200, 0);
    for (int i = 2; i <= 4; ++i) {
        step();
        EXPECT_NEAR(angle_diff(c->mYaw, u16(-0x400 * i)), 0, kGrain * i) << i;
    }
    // R the other way.
    const u16 before = c->mYaw;
    keys(0x100, 0x100);
    step();
    EXPECT_NEAR(angle_diff(c->mYaw, u16(before + 0x400)), 0, kGrain);
    EXPECT_NE(c->mFlags & kCamTurnRight, 0u);
    EXPECT_TRUE(sounds().empty()) << "a free turn plays no sound";
    // The distance stays the band's (the eye's climb to its height takes it a
    // little off between two steps).
    EXPECT_NEAR(Vec3::Dist(&c->mEye, &c->mTarget), 500 * kUnit, 10 * kUnit);
}

TEST_F(Follow, TheTurnBehindKeyTurnsInStepsOfAtMost2048AndPlaysItsSoundOnce) {
    owner()->rotation[1] = 0;  // facing +z: behind is 0x8000, the camera is at 0
    keys(0x4300, 0x4000);
    u16 last = c->mYaw;
    int frames = 0;
    for (; frames < 40; ++frames) {
        step();
        keys(0x4300, 0);
        const s32 moved = angle_diff(c->mYaw, last);
        EXPECT_LE(moved < 0 ? -moved : moved, 2048 + kGrain) << frames;
        last = c->mYaw;
        if (!c->mTurning) break;
    }
    EXPECT_LT(frames, 40);
    EXPECT_NEAR(angle_diff(c->mYaw, 0x8000), 0, kGrain);
    const std::vector<std::pair<u32, u32>> once{{2, 26}};
    EXPECT_EQ(sounds(), once);
}

TEST_F(Follow, AFloorWithoutAttributeKeepsTheAreaModeOnlyUnderFlag0x10) {
    register_mesh(floor_at(0, 200), big_box());
    owner()->position = Vec3{0, 10 * kUnit, 0};
    c->mAreaMode = &modes()[5];
    static const CameraRecord area_record{1, 255, 0, 0, 0, 0, 0, 0};
    c->mAreaRecord = &area_record;
    struct Case { u16 flags; const CameraMode* want; const CameraRecord* record; };
    const Case cases[] = {{0, &modes()[0], nullptr}, {kModeKeepAreaMode, &modes()[5], &area_record}};
    for (const Case& k : cases) {
        modes()[0].flags = k.flags;
        const CameraMode* m = &modes()[0];
        const CameraRecord* r = nullptr;
        bool look = false;
        const fx32 base = c->SelectArea(&owner()->position, &r, &m, &look);
        EXPECT_EQ(m, k.want) << k.flags;
        EXPECT_EQ(r, k.record) << k.flags;
        EXPECT_EQ(base, 0) << "the ground under the probe";
    }
}

TEST_F(Follow, FloorAttributesPickTheirModesFromTheStartMode) {
    struct Case { u32 attribute; u32 want; };
    const Case cases[] = {{2, 21}, {6, 11}, {8, 10}, {9, 22}, {10, 14}, {11, 15}, {3, 10}};
    player_view_on(true);
    owner()->profileId = 191;
    for (const Case& k : cases) {
        player_view(5 * kUnit, u8(k.attribute), 63);
        c->mAreaMode = nullptr;
        const CameraMode* m = &modes()[10];
        const CameraRecord* r = nullptr;
        bool look = false;
        EXPECT_EQ(c->SelectArea(&owner()->position, &r, &m, &look), 5 * kUnit);
        EXPECT_EQ(m, &modes()[k.want]) << k.attribute;
        EXPECT_EQ(c->mAreaMode.get(), &modes()[k.want]) << k.attribute;
    }
    // Another start mode keeps itself; one that ignores attributes too.
    followed_player().mFloorAttr15 = 6;
    const CameraMode* m = &modes()[3];
    const CameraRecord* r = nullptr;
    bool look = false;
    c->SelectArea(&owner()->position, &r, &m, &look);
    EXPECT_EQ(m, &modes()[3]);
    // A floor naming a camera record past the level's: no record, one line.
    publish_records({CameraRecord{0, 255, 1, 2, 3, 0, 0, 0}});
    followed_player().mFloorAttr6 = 40;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        m = &modes()[10];
        r = nullptr;
        c->SelectArea(&owner()->position, &r, &m, &look);
        EXPECT_EQ(r, nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[cam] a floor names camera record 40, the level has 1 -- no record\n");
    // Record 0 of kind 0 turns the mode to 12.
    followed_player().mFloorAttr6 = 0;
    m = &modes()[10];
    c->SelectArea(&owner()->position, &r, &m, &look);
    EXPECT_EQ(m, &modes()[12]);
    EXPECT_EQ(r, reinterpret_cast<const CameraRecord*>(published_records()));
}

TEST_F(Follow, InModeOneOverWaterTheEyeGoesToAHundredAboveTheWaterOrTheGround) {
    CameraMode& m1 = modes()[1];
    m1 = modes()[0];
    c->mMode = &m1;
    struct Case { fx32 water; double ground; fx32 want; };
    const Case cases[] = {{50 * kUnit, -500, 150 * kUnit}, {50 * kUnit, 80, 180 * kUnit},
                          {static_cast<fx32>(0x80000000u), -300, -200 * kUnit}};
    for (const Case& k : cases) {
        world_reset();
        register_mesh(floor_at(k.ground, 900), big_box());
        water_height() = k.water;
        c->mEye = Vec3{0, 0, 500 * kUnit};
        c->mTarget = Vec3{0, 0, 0};
        step(80);
        EXPECT_EQ(c->mEye.y, k.want) << k.water << " " << k.ground;
    }
    water_height() = static_cast<fx32>(0x80000000u);
}

TEST_F(Follow, CoincidentEyeAndTargetPlaceTheEyeOneUnitAway) {
    CameraMode& m = modes()[0];
    m.farDist = m.nearDist = 0;
    c->mEye = c->mTarget = Vec3{0, 0, 0};
    c->mYaw = 0;
    step();
    EXPECT_EQ(Vec3::HorzDist(&c->mEye, &c->mTarget), 4096);
}

TEST_F(Follow, TheHeightStaysInTheModesBandAndTheForcedBandsReplaceIt) {
    register_mesh(floor_at(-300, 900), big_box());
    CameraMode& m = modes()[0];
    m.heightLow = 1024;   // a quarter of the distance above the target at least
    m.heightHigh = 2048;  // half of it at most
    c->mEye = Vec3{0, 0, 500 * kUnit};
    step(60);
    const fx32 dy = c->mEye.y - c->mTarget.y;
    const fx32 d = Vec3::Dist(&c->mEye, &c->mTarget);
    EXPECT_GE(dy, d / 4 - 2 * kUnit);
    EXPECT_LE(dy, d / 2 + 2 * kUnit);
    // Forced high: the factor 3355 of the distance.
    for (int i = 0; i < 80; ++i) {
        c->mFlags |= kCamBandHigh;
        step();
    }
    const fx32 high = c->mEye.y - c->mTarget.y;
    EXPECT_GT(high, dy);
}

TEST_F(Follow, AWallBetweenTheFocusAndTheEyeTurnsTheCameraAlongItAndNeverLetsTheEyeIn) {
    // A wall facing -z at z = 200 across the view line.
    std::vector<Tri> t;
    const double w0[3] = {-400, -100, 200}, w1[3] = {-400, 400, 200}, w2[3] = {400, 400, 200}, w3[3] = {400, -100, 200};
    kcl_fixture::quad(&t, w0, w1, w2, w3, 0);
    register_mesh(t, big_box());
    modes()[0].flags = kModeWallProbe;
    step(30);
    EXPECT_LT(c->mEye.z, 200 * kUnit) << "the eye stays in front of the wall";
    EXPECT_NE(c->mWallNormal.z, 0);
}

}  // namespace
