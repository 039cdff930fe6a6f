// The body's shadow under the player: its height and radius by the height
// above the ground, the sink, the large and the giant forms, with their
// floors; the body matrix; the lifting floor.
#include <cstring>

#include "src/models/bmd.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class BodyMatrix : public GroundTest {};

TEST_F(BodyMatrix, TheShadowSizeByHeightAndForm) {
    struct Case {
        const char* what;
        fx32 y, ground, sink;
        bool large, giant;
        fx32 height, radius;
    };
    const Case cases[] = {
        {"on the ground: 15.0 up, 100.0 less 15.0 x 384 / 4096", 0, 0, 0, false, false, 225280, 403840},
        {"100.0 above the ground", 100 * U, 0, 0, false, false, 634880, 365440},
        {"over a ground that is not at 0", 300 * U, 200 * U, 0, false, false, 634880, 365440},
        {"so high the radius stops at 10.0", 2000 * U, 0, 0, false, false, 8253440 + 0x28000, 40960},
        {"sunk below: the height stops at 1.0", 0, 0, 100 * U, false, false, 4096 + 0x28000, 409216},
        {"the large form: 112.0 lower, twice the radius", 200 * U, 0, 0, true, false, 585728, 779648},
        {"the giant form: 100 x its scale", 0, 0, 0, false, true, 225280, 1223040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->position.y = c.y;
        p->mGroundY = c.ground;
        p->mSinkDepth = c.sink;
        p->mAltForm = c.large;
        p->mGiantForm = c.giant;
        p->classVector.x = c.giant ? 3 * 4096 : 4096;
        fx32 h = 0, r = 0;
        p->ShadowSize(&h, &r);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(r, c.radius);
    }
}

TEST_F(BodyMatrix, TheBodyStandsOnThePositionTurnedByTheFacing) {
    p->position = {64 * U, 0, -32 * U};
    p->rotation[1] = 0x4000;
    p->UpdateBodyMatrix();
    const Matrix4x3& m = p->mBodyModels[kPello]->transform;
    // Translation in model units (an eighth), 112.0 up and 97.0 down.
    EXPECT_EQ(m.m[3][0], (64 * U) >> 3);
    EXPECT_EQ(m.m[3][1], (0x70000 - 0x61000) >> 3);
    EXPECT_EQ(m.m[3][2], (-32 * U) >> 3);
    // A quarter turn about y: x goes to -z.
    EXPECT_NEAR(m.m[0][0], 0, 2);
    EXPECT_NEAR(m.m[0][2], -4096, 2);
    EXPECT_NEAR(m.m[2][0], 4096, 2);
}

TEST_F(BodyMatrix, ALiftingFloorLiftsOnlyAnAirbornePlayerInNoOtherLift) {
    constexpr fx32 kLowest = -0x2134000 - 0x514000;  // the lowest y the floor reaches
    constexpr fx32 kHighest = 0x898000 - 0x514000;   // the large form is pushed up below this
    struct Case {
        const char* what;
        fx32 y;
        bool airborne, large, giant;
        PlayerStateId state;
        s32 result;
        bool lifted;     // ST_WIND_LIFT entered
        fx32 y_after;
    };
    const Case cases[] = {
        {"airborne over the floor", 0, true, false, false, ST_FALL, 1, true, 0},
        {"at the lowest reach", kLowest, true, false, false, ST_FALL, 1, true, kLowest},
        {"below it", kLowest - 1, true, false, false, ST_FALL, 0, false, kLowest - 1},
        {"on the ground", 0, false, false, false, ST_WALK, 0, false, 0},
        {"already lifted", 0, true, false, false, ST_WIND_LIFT, 0, true, 0},
        {"in the giant form", 0, true, false, true, ST_FALL, 0, false, 0},
        {"the large form is pushed up", 0, true, true, false, ST_FALL, 0, false, 0x8000},
        {"the large form at the top is not", kHighest, true, true, false, ST_FALL, 0, false, kHighest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->ChangeState(c.state);
        p->position.y = c.y;
        p->mAirborne = c.airborne;
        p->mAltForm = c.large;
        p->mGiantForm = c.giant;
        EXPECT_EQ(p->HandleLiftFloor(), c.result);
        EXPECT_EQ(in(ST_WIND_LIFT), c.lifted);
        EXPECT_EQ(p->position.y, c.y_after);
        p->mAltForm = 0;
        p->mGiantForm = 0;
        p->ChangeState(ST_WAIT);
    }
}

// Dinnet's animated head part is posed on the body's head bone (bone 15): the
// bone's place in the body, then the body's place in the world; a body file
// with fewer bones leaves the head where it was.
struct HeadBody {
    BmdHeader header{};
    Matrix4x3 bones[16]{};
    Model head{};
};
HeadBody g_head_body;

TEST_F(BodyMatrix, DinnetsHeadSitsOnTheHeadBone) {
    p->param = kDinnet;
    ModelAnim* body = p->mBodyModels[kDinnet];
    ASSERT_NE(body, nullptr);
    const ModelData kept = body->data;
    const Matrix4x3 kept_transform = body->transform;
    const P32<Model> kept_head = p->mHeadModels[kDinnet];
    HeadBody& h = g_head_body;
    std::memset(&h, 0, sizeof h);
    for (Matrix4x3& m : h.bones)
        for (int i = 0; i < 3; ++i) m.m[i][i] = U;
    h.bones[15].m[3][0] = 1 * U, h.bones[15].m[3][1] = 2 * U, h.bones[15].m[3][2] = 3 * U;
    std::memset(&body->transform, 0, sizeof body->transform);
    for (int i = 0; i < 3; ++i) body->transform.m[i][i] = U;
    body->transform.m[3][0] = 10 * U, body->transform.m[3][1] = 20 * U, body->transform.m[3][2] = 30 * U;
    body->data.file = reinterpret_cast<u8*>(&h.header);
    body->data.matrices = h.bones;
    p->mHeadModels[kDinnet] = &h.head;
    for (u32 bones : {16u, 15u}) {
        SCOPED_TRACE(bones);
        h.header.bone_count = bones;
        std::memset(&h.head.transform, 0, sizeof h.head.transform);
        p->PoseDinnetHead();
        const bool posed = bones > 15;
        EXPECT_EQ(h.head.transform.m[3][0], posed ? 11 * U : 0);
        EXPECT_EQ(h.head.transform.m[3][1], posed ? 22 * U : 0);
        EXPECT_EQ(h.head.transform.m[3][2], posed ? 33 * U : 0);
        EXPECT_EQ(h.head.transform.m[0][0], posed ? U : 0);
    }
    body->data = kept;
    body->transform = kept_transform;
    p->mHeadModels[kDinnet] = kept_head;
}

}  // namespace
}  // namespace ground
