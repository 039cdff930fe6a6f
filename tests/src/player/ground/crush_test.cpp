// Being squeezed between two actors' meshes on a synthetic player: the crush
// by the owners' crush kinds, the two hits' limits, and the states and
// contacts that never crush.
#include <new>

#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

// Owner flag bits that make an actor's mesh a crusher. In the rows below, kCrush1 leads to mPhase
// 1 and kCrush2 to mPhase 2.
constexpr u32 kCrush1 = 0x1000000, kCrush2 = 0x2000000;

// Winding decides which way the square faces: a, b, c, d runs along +z and then +x, so its normal
// is +y. The reversed order a, d, c, b gives a ceiling facing down.
void square_at(std::vector<kcl_fixture::Tri>* t, double y, bool facing_up) {
    const double a[3] = {-300, y, -300}, b[3] = {-300, y, 300}, c[3] = {300, y, 300}, d[3] = {300, y, -300};
    if (facing_up) kcl_fixture::quad(t, a, b, c, d);
    else kcl_fixture::quad(t, a, d, c, b);
}

// Each crush case gives a floor and a ceiling to these actors as owned meshes, sets the owners'
// flags, places the player at the origin and calls CheckSqueeze once. Which actor owns a mesh
// matters as much as where the mesh lies.
class CrushTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        // The level's own mesh is far off; only the two actors' meshes count.
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {1800, 0, 1800}, b[3] = {1800, 0, 1900}, c[3] = {1900, 0, 1900}, d[3] = {1900, 0, 1800};
        kcl_fixture::quad(&t, a, b, c, d);
        use_mesh(t);
        // Placement new into low_map blocks, so delete must not be used on them; TearDown runs the
        // destructors by hand.
        for (auto*& a : actors) a = new (low_map(sizeof(dActor_c))) dActor_c();
    }
    void TearDown() override {
        for (auto* a : actors) a->~dActor_c();
        GroundTest::TearDown();
    }
    dActor_c* actors[2] = {};
};

TEST_F(CrushTest, SqueezedBetweenTwoActorsMeshes) {
    const struct {
        const char* name;
        double floor_y, ceiling_y;
        u32 floor_flags, ceiling_flags;
        bool same_owner = false;
        PlayerStateId state = ST_WALK;
        bool crushed;
        // The expected mPhase is the crusher's kind. The expected mSubStep is 1 when the kind came
        // from the upper mesh and 2 when it came from the lower.
        u8 phase = 0, sub_step = 0;
    } rows[] = {
        {"a crusher of kind 1 above", 0, 100, 0, kCrush1, false, ST_WALK, true, 1, 1},
        {"a crusher of kind 2 above", 0, 100, 0, kCrush2, false, ST_WALK, true, 2, 1},
        {"a crusher of kind 1 below", 0, 100, kCrush1, 0, false, ST_WALK, true, 1, 2},
        {"kinds above and below: the upper's", 0, 100, kCrush1, kCrush2, false, ST_WALK, true, 2, 1},
        {"no kind", 0, 100, 0, 0, false, ST_WALK, false},
        {"one owner", 0, 100, kCrush1, kCrush1, true, ST_WALK, false},
        {"155.0 apart", -30, 125, 0, kCrush1, false, ST_WALK, true, 1, 1},
        {"165.0 apart", -30, 135, 0, kCrush1, false, ST_WALK, false},
        {"the upper 30.0 below the lower", 10, -20, 0, kCrush1, false, ST_WALK, true, 1, 1},
        {"the upper 35.0 below the lower", 10, -25, 0, kCrush1, false, ST_WALK, false},
        {"hanging at a ledge", 0, 100, 0, kCrush1, false, ST_LEDGE_HANG, false},
        {"hanging from a ceiling", 0, 100, 0, kCrush1, false, ST_CEILING_HANG, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Both flag words are rewritten for every row, so no kind carries over from the row
        // before.
        actors[0]->actorFlags = r.floor_flags;
        actors[1]->actorFlags = r.ceiling_flags;
        std::vector<kcl_fixture::Tri> floor, ceiling;
        square_at(&floor, r.floor_y, true);
        square_at(&ceiling, r.ceiling_y, false);
        dBgW_Kc* lower;
        dBgW_Kc* upper;
        // One mesh holds both squares here, so floor and ceiling share actors[0] as owner.
        // actors[1] still gets its flags but owns nothing in this row.
        if (r.same_owner) {
            std::vector<kcl_fixture::Tri> both = floor;
            both.insert(both.end(), ceiling.begin(), ceiling.end());
            lower = add_owned_mesh(both, actors[0]);
            upper = nullptr;
        } else {
            lower = add_owned_mesh(floor, actors[0]);
            upper = add_owned_mesh(ceiling, actors[1]);
        }
        enter(r.state);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->mInWater = 0;
        // Only the ground contact is set, so the crushed rows show that the crush needs no ceiling
        // contact.
        p->mBgContacts = kBgGround;
        EXPECT_EQ(p->CheckSqueeze(), r.crushed ? 1 : 0);
        EXPECT_EQ(in(ST_CRUSHED), r.crushed);
        if (r.crushed) {
            // A crush puts the feet on the lower mesh: in the 155.0 row they go from 0 to -30,
            // with a tolerance of 1/32 unit.
            EXPECT_NEAR(p->position.y, fx32(r.floor_y * U), U / 32);
            EXPECT_EQ(p->mPhase, r.phase);
            EXPECT_EQ(p->mSubStep, r.sub_step);
        } else {
            EXPECT_EQ(p->position.y, 0);
        }
        // A mesh left behind would be found by the next row. The checks above are EXPECTs, so a
        // failed row still gets here.
        remove_mesh(lower);
        if (upper) remove_mesh(upper);
    }
}

// Pressed between floor and ceiling, the giant form ends on the floor found
// from 200.0 above its feet and falls, and the check ends there; the
// alternate form ends on the floor from 150.0 above and falls, and the crush
// test still runs. With one contact only, or no form, neither happens.
TEST_F(CrushTest, TheGiantAndAlternateFormsGiveWayToAFall) {
    const struct {
        const char* name;
        bool giant, alt;
        u8 contacts;
        // The search starts at the feet plus the form's reach and looks for the floor at 0. For
        // the giant, -180 + 200 = 20 starts above it and finds it, while -210 + 200 = -10 starts
        // below it and misses. For the alternate form, -140 + 150 = 10 finds it and -160 + 150 =
        // -10 misses.
        fx32 feet;
        s32 result;
        PlayerStateId state;
        fx32 feet_after;
    } rows[] = {
        {"giant, floor within 200.0", true, false, kBgGround | kBgCeiling, -180 * U, 1, ST_FALL, 0},
        {"giant, floor beyond 200.0", true, false, kBgGround | kBgCeiling, -210 * U, 1, ST_FALL, -210 * U},
        {"alternate, floor within 150.0", false, true, kBgGround | kBgCeiling, -140 * U, 0, ST_FALL, 0},
        {"alternate, floor beyond 150.0", false, true, kBgGround | kBgCeiling, -160 * U, 0, ST_FALL, -160 * U},
        {"giant on the ground only", true, false, kBgGround, -180 * U, 0, ST_WALK, -180 * U},
        {"alternate under a ceiling only", false, true, kBgCeiling, -140 * U, 0, ST_WALK, -140 * U},
        {"no form", false, false, kBgGround | kBgCeiling, -140 * U, 0, ST_WALK, -140 * U},
    };
    // Replaces the far-off mesh from SetUp. No actor meshes are added, so the crush test that
    // follows the alternate form's fall finds nothing and the result is 0.
    use_mesh(level_mesh());  // its floor at 0
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(ST_WALK);
        p->position = p->prevPosition = p->mPrevPos = {0, r.feet, 0};
        // A marker value: it must survive where no floor is taken and become 0 where the player is
        // put on the floor.
        p->mGroundY = 12345;
        p->mInWater = 0;
        p->mGiantForm = r.giant ? 1 : 0;
        p->mAltForm = r.alt ? 1 : 0;
        p->mBgContacts = r.contacts;
        EXPECT_EQ(p->CheckSqueeze(), r.result);
        EXPECT_TRUE(in(r.state));
        EXPECT_EQ(p->position.y, r.feet_after);
        if (r.feet_after == 0) EXPECT_EQ(p->mGroundY, 0);
        else EXPECT_EQ(p->mGroundY, 12345);
        p->mGiantForm = p->mAltForm = 0;
    }
}

// The alternate form's fall does not spare it the crush between two actors.
TEST_F(CrushTest, TheAlternateFormIsStillCrushed) {
    actors[1]->actorFlags = kCrush1;
    std::vector<kcl_fixture::Tri> floor, ceiling;
    square_at(&floor, 0, true);
    square_at(&ceiling, 100, false);
    dBgW_Kc* lower = add_owned_mesh(floor, actors[0]);
    dBgW_Kc* upper = add_owned_mesh(ceiling, actors[1]);
    enter(ST_WALK);
    p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
    p->mInWater = 0;
    p->mAltForm = 1;
    p->mBgContacts = kBgGround | kBgCeiling;
    EXPECT_EQ(p->CheckSqueeze(), 1);
    EXPECT_TRUE(in(ST_CRUSHED));
    // The fall came first and the crush replaced it within the same call, unlike the giant form,
    // whose fall ends the check.
    EXPECT_TRUE(p->WasInState(ST_FALL));
    p->mAltForm = 0;
    remove_mesh(lower);
    remove_mesh(upper);
}

}  // namespace
}  // namespace ground
