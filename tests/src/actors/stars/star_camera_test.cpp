// The star's camera shot: taken when a star comes out, held while it flies,
// given back bit-exactly 30 frames after it settles (or 62 after a versus
// star's change) with the freeze cleared; the eye of a STAR_CAMERA of the
// star's number; the first free spot around the star, the lines to the spots
// checked against the level's walls; the saved eye kept when all twenty spots
// are blocked.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "hosting/seats/camera_seat.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/power_star.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/save/save_data_services.h"
#include "tests/support/level_mesh.h"
#include "tests/support/stage_areas.h"
#include "test_wraps.h"

namespace {
u8 g_areas[8 * 12];  // the level's eight areas, every one shown (the camera cases)
std::vector<Vec3> g_line_ends;
}  // namespace

// Each line check is noted on its way to the collision world's own.
extern "C" u32 REAL_dBgCh_Lin_Check(dBgCh_Lin* line);
extern "C" u32 WRAP_dBgCh_Lin_Check(dBgCh_Lin* line) {
    g_line_ends.push_back(line->end);
    return REAL_dBgCh_Lin_Check(line);
}

namespace {

constexpr fx32 kU = 4096;

class StarCameraTest : public testing::Test {
protected:
    void SetUp() override {
        camera = static_cast<Camera*>(low_map(sizeof(Camera)));
        std::memset(static_cast<void*>(camera), 0, sizeof(Camera));
        seat_bind(camera, camera_table());
        level_object_state().camera = camera;
        camera->mTarget = {0x12345, -0x6789, 0x0ABCD};
        camera->mEye = {0x1001, 0x5FFFF, -0x77777};
        actor_flag_mask() = 0;
        g_line_ends.clear();
        collision_world_reset_for_tests();
        for (int i = 0; i < 8; ++i) g_areas[i * 12 + 4] = 1;
        publish_stage_areas(g_areas, 8);
    }
    void TearDown() override {
        for (dActor_c* a : made) a->MarkForDestruction();
        level_object_state().camera = nullptr;
        actor_flag_mask() = 0;
        forget_stage_areas();
        collision_world_reset_for_tests();
    }
    template <class T> T* listed(u16 profile, u32 size) {
        void* block = low_map(size);
        std::memset(block, 0, size);
        dActor_c* a = new (block) dActor_c();
        a->profileId = profile;
        made.push_back(a);
        return static_cast<T*>(a);
    }
    PowerStar* star(u8 id) {
        PowerStar* s = listed<PowerStar>(kProfileStar, sizeof(PowerStar));
        s->starId = id;
        s->position = {100 * kU, 50 * kU, -20 * kU};
        s->cameraStep = kStarCameraIdle;
        s->classVector = {kU, kU, kU};
        return s;
    }
    Camera* camera = nullptr;
    std::vector<dActor_c*> made;
};

}  // namespace

TEST_F(StarCameraTest, TheShotIsGivenBackExactlyAndTheFreezeCleared) {
    struct Case {
        const char* what;
        u16 start;       // what the star writes when the shot starts
        u16 hand_back;   // what it writes later
        int frames;      // from that write to the camera given back
    };
    const Case cases[] = {
        {"a star that settles", 0, 470, 30 + 2},
        {"a versus star at full size", 100, 0, 62 + 2},
    };
    for (const Case& c : cases) {
        SetUp();
        const Vec3 target = camera->mTarget, eye = camera->mEye;
        PowerStar* s = star(2);
        s->homeArea = 3;
        s->SetFreeze();
        s->cameraStep = c.start;
        s->StepCamera();
        EXPECT_TRUE(camera->mFlags & kCamFrozen) << c.what << ": the camera taken";
        EXPECT_EQ(s->cameraStep, c.start + 1) << c.what;
        EXPECT_EQ(camera->mTarget.x, s->position.x) << c.what << ": looking at the star";
        if (c.hand_back) {
            for (int i = 0; i < 10; ++i) s->StepCamera();
            EXPECT_EQ(s->cameraStep, 1) << c.what << ": the shot waits for the star";
            s->cameraStep = c.hand_back;
        } else {
            s->StepCamera();
            EXPECT_EQ(s->cameraStep, 438) << c.what << ": full size seen at once";
        }
        int frames = 0;
        while (s->cameraStep != kStarCameraIdle && frames < 200) {
            s->StepCamera();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(std::memcmp(&camera->mTarget, &target, sizeof target), 0) << c.what;
        EXPECT_EQ(std::memcmp(&camera->mEye, &eye, sizeof eye), 0) << c.what;
        EXPECT_FALSE(camera->mFlags & kCamFrozen) << c.what;
        EXPECT_FALSE(actor_flag_mask() & kStarFreeze) << c.what;
        EXPECT_FALSE(s->actorFlags & kStarFreeze) << c.what;
        EXPECT_EQ(s->area, 3) << c.what;
        TearDown();
        made.clear();
    }
}

TEST_F(StarCameraTest, NothingMovesWithoutTheFreeze) {
    const Vec3 eye = camera->mEye;
    PowerStar* s = star(2);
    s->cameraStep = 0;
    s->StepCamera();
    EXPECT_EQ(s->cameraStep, 0);
    EXPECT_EQ(std::memcmp(&camera->mEye, &eye, sizeof eye), 0);
}

TEST_F(StarCameraTest, TheFirstStarCameraOfTheStarsNumberGivesTheEye) {
    dActor_c* other = listed<dActor_c>(kProfileStarCamera, 212);
    other->param = 0x13;  // star 3
    dActor_c* first = listed<dActor_c>(kProfileStarCamera, 212);
    first->param = 0x22;
    first->position = {1 * kU, 2 * kU, 3 * kU};
    dActor_c* second = listed<dActor_c>(kProfileStarCamera, 212);
    second->param = 0x02;
    second->position = {9 * kU, 9 * kU, 9 * kU};
    PowerStar* s = star(2);
    EXPECT_EQ(s->UseStarCamera(), 1);
    EXPECT_EQ(camera->mEye.x, 1 * kU);
    EXPECT_EQ(camera->mEye.z, 3 * kU);
    EXPECT_EQ(camera->mTarget.y, s->position.y);
    PowerStar* none = star(5);
    EXPECT_EQ(none->UseStarCamera(), 0);
}

// The star at (100, 50, -20) looks out for its eye from 200.0 above it: four
// spots a ring, 700.0 out along the yaw toward the saved eye and the three
// turns of it, the rings at 0, +300.0, +600.0, -300.0 and -600.0. Walls 350.0
// out from the star on its four sides block the lines to the spots they meet.
TEST_F(StarCameraTest, TheEyeIsTheFirstFreeSpotOrTheSavedEyeWhenAllAreBlocked) {
    enum Walls { kOpen, kFront, kLowRound, kRoom };
    struct Case {
        const char* what;
        Walls walls;
        int checks;
        bool saved;
    };
    const Case cases[] = {
        {"an open level: the first spot", kOpen, 1, false},
        {"a tall wall before the first spot: the next one", kFront, 2, false},
        {"a low wall all round the first ring: the second ring's first", kLowRound, 5, false},
        {"a room closed on every side: the saved eye", kRoom, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<kcl_fixture::Tri> t;
        const double x0 = 100 - 350, x1 = 100 + 350, z0 = -20 - 350, z1 = -20 + 350;
        if (c.walls == kFront) level_mesh::wall(&t, x0, z1, x1, z1, -1000, 2000);
        if (c.walls == kLowRound || c.walls == kRoom) {
            // The lines to the first ring pass 350.0 out at 150.0, the second
            // ring's at 300.0.
            const double y0 = c.walls == kRoom ? -1000 : 100, y1 = c.walls == kRoom ? 2000 : 200;
            level_mesh::wall(&t, x0, z1, x1, z1, y0, y1);
            level_mesh::wall(&t, x1, z1, x1, z0, y0, y1);
            level_mesh::wall(&t, x1, z0, x0, z0, y0, y1);
            level_mesh::wall(&t, x0, z0, x0, z1, y0, y1);
        }
        if (!t.empty()) level_mesh::add(t);
        PowerStar* s = star(2);
        s->savedCamEye = {100 * kU, 250 * kU + 700 * kU, -20 * kU};  // 700.0 straight above the base point
        s->cameraStep = 0;
        s->PlaceCameraEye();
        ASSERT_EQ(int(g_line_ends.size()), c.checks);
        // The first spot: 700.0 from the base point (200.0 above the star),
        // level with it, along the yaw toward the saved eye.
        EXPECT_EQ(g_line_ends[0].x, 100 * kU);
        EXPECT_EQ(g_line_ends[0].y, 250 * kU);
        EXPECT_EQ(g_line_ends[0].z, -20 * kU + 700 * kU);
        if (c.checks > 1) {
            EXPECT_EQ(g_line_ends[1].x, 100 * kU + 700 * kU) << "a quarter turn on";
            EXPECT_EQ(g_line_ends[1].z, -20 * kU);
        }
        if (c.checks > 4) EXPECT_EQ(g_line_ends[4].y, 550 * kU) << "the second ring 300.0 higher";
        if (c.checks > 12) EXPECT_EQ(g_line_ends[12].y, -50 * kU) << "the fourth ring 300.0 lower";
        if (c.saved) {
            EXPECT_EQ(std::memcmp(&camera->mEye, &s->savedCamEye, sizeof(Vec3)), 0);
        } else {
            const Vec3 last = g_line_ends.back();
            EXPECT_EQ(std::memcmp(&camera->mEye, &last, sizeof(Vec3)), 0);
        }
        TearDown();
        made.clear();
    }
}
