// The camera helpers on a camera and a followed actor in low memory: the view
// set-up with and without a camera point, the placement behind the actor with
// the eye pulled to 1000.0 of the target, the rounding of the zoom scalings,
// the saved view points, the flag switches for local and remote players, the
// state switches, and the input fan-out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/camera/camera_helpers.h"
#include "src/camera/camera_services.h"
#include "src/collision/bgw.h"
#include "src/save/save_data_services.h"

namespace {

CameraModeParams* g_modes = nullptr;
u8 g_points[14 * 4];
std::vector<const void*> g_states;

template <class T> T* low_zeroed(size_t n = 1) {
    void* p = low_map(sizeof(T) * n);
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

}  // namespace

const CameraModeParams* camera_mode_params(u32 n) { return n < 33 ? &g_modes[n] : nullptr; }
const u8* camera_point_table(u32* count) {
    *count = 4;
    return g_points;
}
u32 cshim_Camera_SetState(Camera* c, const void* record) {
    if (c->flags & kCamLocked) return 0;
    g_states.push_back(record);
    return 1;
}

struct CameraHelpers : ::testing::Test {
    Camera* cam = nullptr;
    dActor_c* actor = nullptr;
    void SetUp() override {
        collision_world_reset_for_tests();
        if (!g_modes) g_modes = low_zeroed<CameraModeParams>(33);
        std::memset(g_modes, 0, sizeof(CameraModeParams) * 33);
        for (u32 n : {9u, 10u}) {
            g_modes[n].height = 10 << 12;
            g_modes[n].lead = 2 << 12;
            g_modes[n].eyeDistance = 30 << 12;
            g_modes[n].viewAngle = 0x1000 + u16(n);
        }
        // Camera point 3: (100, 200, 300), angle 0x1234.
        std::memset(g_points, 0, sizeof g_points);
        u8* r = g_points + 14 * 3;
        const s16 xyz[3] = {100, 200, 300};
        std::memcpy(r + 2, xyz, 6);
        const u16 angle = 0x1234;
        std::memcpy(r + 10, &angle, 2);
        std::memset(camera_offset_vectors(), 0, 3 * sizeof(Vec3));
        cam = low_zeroed<Camera>();
        actor = low_zeroed<dActor_c>();
        actor->position = Vec3{5 << 12, 0, 7 << 12};
        actor->area = 2;
        cam->followedActor = actor;
        cam->sinReciprocal = cam->cosReciprocal = 4096;
        g_states.clear();
    }
    void TearDown() override { collision_world_reset_for_tests(); }
};

TEST_F(CameraHelpers, TheZoomScalingsRoundHalfUp) {
    cam->cosReciprocal = cam->sinReciprocal = 1;
    struct Case { fx32 a, result; };
    for (const Case c : {Case{-2048, 0}, Case{-2049, -1}, Case{2047, 0}, Case{2048, 1}, Case{0, 0}}) {
        EXPECT_EQ(Camera::ScaleByInvCos(cam, c.a), c.result) << c.a;
        EXPECT_EQ(Camera::ScaleByInvSin(cam, c.a), c.result) << c.a;
    }
}

TEST_F(CameraHelpers, InitViewWithAndWithoutACameraPoint) {
    cam->paramWord = 15;
    cam->startYaw = 0x7777;
    Camera::InitView(cam);
    EXPECT_EQ(cam->mode.get(), &g_modes[9]);
    EXPECT_EQ(cam->areaMode.get(), &g_modes[10]);
    EXPECT_EQ(cam->viewAngle, 0x1009);
    EXPECT_EQ(cam->viewport, 0xBFFF0000u);
    EXPECT_EQ(cam->aspect, 0x1555);
    EXPECT_EQ(cam->farDist, 0x1388000);
    // The projection of the mode's view angle gave the two reciprocals.
    EXPECT_EQ(cam->sinReciprocal, Fix12::Reciprocal(sin_of(0x1009)));
    EXPECT_EQ(cam->cosReciprocal, Fix12::Reciprocal(cos_of(0x1009)));
    // Target: the actor's position + the lead (0, 0, 2) + the height 10, each
    // scaled by the view angle; the eye 30 behind the target, then up by
    // 246406 (no ground below it), scaled the same way.
    const fx32 height = Camera::ScaleByInvCos(cam, 10 << 12);
    const fx32 target_z = (7 << 12) + Camera::ScaleByInvSin(cam, 2 << 12);
    EXPECT_EQ(cam->target.x, 5 << 12);
    EXPECT_EQ(cam->target.y, height);
    EXPECT_EQ(cam->target.z, target_z);
    EXPECT_EQ(cam->eye.z, target_z + Camera::ScaleByInvSin(cam, -(30 << 12)));
    EXPECT_EQ(cam->eye.y, height + Camera::ScaleByInvCos(cam, 246406));
    EXPECT_EQ(cam->startYaw, 0x7777);
    EXPECT_NE(cam->flags & kCamPlaced, 0u);

    cam->paramWord = 3;
    Camera::InitView(cam);
    EXPECT_EQ(cam->mode.get(), &g_modes[10]);
    EXPECT_EQ(cam->eye.x, 100 << 12);
    EXPECT_EQ(cam->eye.y, 200 << 12);
    EXPECT_EQ(cam->eye.z, 300 << 12);
    EXPECT_EQ(cam->startYaw, u16(0x1234 - 0x8000));
}

TEST_F(CameraHelpers, TheEyeIsPulledToAThousandUnitsOfTheTarget) {
    Camera::SetModeParams(cam, 9);
    struct Case { fx32 offsetY; fx32 want; };
    // The placement eye offset's y decides the rise; 246406 more is added after.
    const Case cases[] = {
        {5000 << 12, 4096000},
        {-(5000 << 12), -4096000},
        {4096000 - 246406, 4096000},       // exactly 1000.0: kept
        {4096000 - 246406 + 1, 4096000},   // one past: pulled back
        {100 << 12, (100 << 12) + 246406},
    };
    for (const Case& c : cases) {
        camera_offset_vectors()[1].y = c.offsetY;
        Camera::PlaceBehindFollowed(cam);
        EXPECT_EQ(cam->eye.y - cam->target.y, c.want) << c.offsetY;
    }
    // Without a followed actor only the placed flag is set.
    cam->followedActor = nullptr;
    cam->flags = 0;
    const Vec3 eye = cam->eye;
    Camera::PlaceBehindFollowed(cam);
    EXPECT_EQ(cam->flags, kCamPlaced);
    EXPECT_EQ(cam->eye.y, eye.y);
}

TEST_F(CameraHelpers, SavedViewPointsStayThoseOfTheFirstSave) {
    cam->target = Vec3{1, 2, 3};
    cam->eye = Vec3{4, 5, 6};
    Camera::SaveViewPoints(cam);
    const Vec3 move{100, 100, 100};
    Camera::Translate(cam, &move);
    Camera::SaveViewPoints(cam);
    EXPECT_EQ(cam->savedTarget.x, 1);
    EXPECT_EQ(cam->savedEye.z, 6);
    EXPECT_EQ(cam->target.x, 101);
    EXPECT_NE(cam->flags & kCamSaved, 0u);
}

TEST_F(CameraHelpers, FlagsAndStateSwitchesApplyToTheLocalPlayerOnly) {
    cam->areaMode = &g_modes[10];
    EXPECT_EQ(Camera::FlagOnWithSound(cam, 1), 1u);  // a remote player: nothing changes
    EXPECT_EQ(cam->flags, 0u);
    EXPECT_EQ(Camera::FlagOnWithSound(cam, 0), 1u);
    EXPECT_EQ(cam->flags, kCamFlagOn);
    Camera::FlagOffWithSound(cam, 0);
    EXPECT_EQ(cam->flags, 0u);
    g_modes[10].flags = 1;  // the area refuses the switch
    EXPECT_EQ(Camera::FlagOnWithSound(cam, 0), 0u);
    EXPECT_EQ(cam->flags, 0u);
    Camera::MarkForPlayer(cam, 0, 1);
    Camera::MarkForPlayer(cam, 0, 0);
    Camera::MarkForPlayer(cam, 2, 1);
    EXPECT_EQ(cam->flags, kCamMarkOn | kCamMarkOff);

    EXPECT_EQ(Camera::SwitchToState3(cam, 0x100), 1u);  // the low byte is the local player
    EXPECT_EQ(Camera::SwitchToState9(cam, 0x100), 0u);  // the whole word is compared
    static int marker;  // state targets are 32-bit fields: static storage
    EXPECT_EQ(Camera::SwitchToState13(cam, 0, &marker), 1u);
    EXPECT_EQ(cam->stateTarget.get(), &marker);
    EXPECT_EQ(Camera::SwitchToState18(cam, 1), 0u);
    ASSERT_EQ(g_states.size(), 2u);
    EXPECT_EQ(g_states[0], camera_state_table() + 4 * 3);
    EXPECT_EQ(g_states[1], camera_state_table() + 4 * 13);
    cam->flags |= kCamLocked;
    EXPECT_EQ(Camera::SwitchToState1(cam, 0), 0u);
}

TEST_F(CameraHelpers, TheInputBlockFansOutToTheFourPlayers) {
    u8* block = game_input_block();
    for (int i = 0; i < 31; ++i) block[i] = u8(i + 1);
    block[9] = 0x80 | block[9];  // status bit 15
    Camera::SetInputYaw(0xBEEF);
    Input::FanOut();
    EXPECT_EQ(block[9] & 0x80, 0);
    for (int p = 0; p < 4; ++p) {
        const u8* r = game_player_record(p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::memcmp(r, block, 31), 0) << p;
        EXPECT_EQ(r[12] | r[13] << 8, 0xBEEF) << p;
    }
}
