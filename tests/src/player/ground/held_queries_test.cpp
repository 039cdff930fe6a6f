// What other actors ask of the Player they hold or are held by: the holder
// of a silver star chooses the star's fanfare by its player number, a player
// swallowed into an egg holds the egg and wobbles it by its struggle, the
// hand a holder carries with, and whether it stands in a carrying animation.
#include <cstring>
#include <new>

#include "platform/fixed_memory.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/shell_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class HeldQueries : public GroundTest {};

// A star actor of `profile` in the actor list, held by `holder`.
dEnemyBase_c* star(u16 profile, dActor_c* holder) {
    static void* block = low_map(sizeof(dEnemyBase_c));
    std::memset(block, 0, sizeof(dEnemyBase_c));
    auto* a = static_cast<dEnemyBase_c*>(new (block) dActor_c());
    a->profileId = profile;
    a->holder = holder;
    return a;
}

TEST_F(HeldQueries, AHeldSilverStarsFanfareIsItsHoldersByPlayerNumber) {
    static const s8 offsets[4] = {0, 2, 4, 6};
    game_data().bind("player.fanfare_offsets", offsets);
    p->profileId = kPlayerProfile;  // the world's Player as its profile spawns it
    struct Case {
        const char* what;
        u8 player_no;
        bool held;
        u32 fanfare;
    };
    const Case cases[] = {
        {"held by player 0", 0, true, 25},
        {"held by player 2", 2, true, 29},
        {"held by player 3", 3, true, 31},
        {"held by nobody: no row", 2, false, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->mPlayerNo = c.player_no;
        dEnemyBase_c* s = star(179, c.held ? p : nullptr);
        EXPECT_EQ(Actor::ChooseFanfare(s), c.fanfare);
        static_cast<dActor_c*>(s)->~dActor_c();
    }
    p->mPlayerNo = 0;
}

TEST_F(HeldQueries, APlayerInAnEggHoldsItAndItsStruggleWobblesIt) {
    struct Case {
        const char* what;
        PlayerStateId state;
        u8 step, struggle;
        bool holds, wobbles;
    };
    const Case cases[] = {
        {"in the egg, struggling 3", ST_CARRIED, 3, 3, true, true},
        {"in the egg, still", ST_CARRIED, 3, 0, true, false},
        {"carried in the mouth", ST_CARRIED, 1, 3, false, false},
        {"walking", ST_WALK, 3, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(c.state);
        p->mStep = c.step;
        p->mSubStep = c.struggle;
        EXPECT_EQ(Player_HoldsEgg(p), c.holds);
        u32 direction = 99, strength = 99;
        EXPECT_EQ(Player_GetEggWobble(p, &direction, &strength), c.wobbles ? 1 : 0);
        if (c.wobbles) {
            EXPECT_LT(direction, 4u);
            EXPECT_EQ(strength, c.struggle);
        } else {
            EXPECT_EQ(direction, 99u) << "nothing is written without a wobble";
        }
        p->ChangeState(ST_WAIT);
    }
}

// What an egg reads of its owner: the owner's alpha, its trail byte, whether
// it hides its eggs (swallowed, not being thrown off), whether it is blocked
// (in the air, in water, in a scripted sequence), its frozen timers and its
// head's matrix.
TEST_F(HeldQueries, AnEggReadsItsOwnersAlphaTrailAndStates) {
    static u8 scratch[50];
    p->mScratch = scratch;
    scratch[0] = 0x96;
    struct Case {
        const char* what;
        PlayerStateId state;
        u8 step, airborne, in_water, alpha, freeze;
        bool hides, blocked;
    };
    const Case cases[] = {
        {"walking", ST_WALK, 0, 0, 0, 31, 0, false, false},
        {"fading in", ST_WALK, 0, 0, 0, 7, 0, false, false},
        {"in the air", ST_WALK, 0, 1, 0, 31, 0, false, true},
        {"swimming", ST_SWIM, 0, 0, 1, 31, 0, false, true},
        {"swallowed", ST_CARRIED, 3, 0, 0, 31, 0, true, false},
        {"thrown off", ST_CARRIED, 2, 0, 0, 31, 0, false, false},
        {"in a sequence", ST_SPECIAL, 0, 0, 0, 31, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(c.state);
        p->mStep = c.step;
        p->mAirborne = c.airborne;
        p->mInWater = c.in_water;
        p->mAlpha = c.alpha;
        p->mFreezeTimers = c.freeze;
        const EggOwnerView v = egg_owner_view(p);
        EXPECT_EQ(v.fade, c.alpha);
        EXPECT_EQ(v.trailIndex, 0x96);
        EXPECT_EQ(v.hides, c.hides);
        EXPECT_EQ(v.blocked, c.blocked);
        EXPECT_EQ(v.flagByte, c.freeze != 0);
        EXPECT_EQ(v.attach, &p->mHeadMatrix);
    }
    p->mScratch = nullptr;
    EXPECT_EQ(egg_owner_view(p).trailIndex, 0) << "no trail record";
    p->mAirborne = p->mInWater = p->mFreezeTimers = 0;
    p->mAlpha = 31;
    p->ChangeState(ST_WAIT);
}

TEST_F(HeldQueries, TheHandIsTheHoldBoneThroughTheBodysMatrix) {
    // A body of sixteen bones: the hold bone (14) one unit out along x, the
    // body's model matrix a move of (10, 20, 30).
    struct File {
        BmdHeader header;
    };
    static File file{};
    static Matrix4x3 bones[16];
    static ModelAnim body;
    body.ModelAnim::Construct();
    file.header.bone_count = 16;
    for (Matrix4x3& m : bones) Mtx43::LoadTranslation(&m, 0, 0, 0);
    Mtx43::LoadTranslation(&bones[14], 4096, 0, 0);
    body.data.file = reinterpret_cast<u8*>(&file);
    body.data.matrices = bones;
    Mtx43::LoadTranslation(&body.transform, 10 * 4096, 20 * 4096, 30 * 4096);
    const u32 column = Player::CharacterColumn(p->CurrentCharacter());
    ModelAnim* own = p->mBodyModels[column].get();
    p->mBodyModels[column] = &body;
    Matrix4x3 hand{};
    EXPECT_TRUE(Player_HandMatrix(p, &hand));
    Matrix4x3 want;
    Mtx43::Multiply(&bones[14], &body.transform, &want);
    EXPECT_EQ(std::memcmp(&hand, &want, sizeof hand), 0);
    EXPECT_EQ(hand.m[3][0], 11 * 4096);
    EXPECT_EQ(hand.m[3][1], 20 * 4096);
    EXPECT_EQ(hand.m[3][2], 30 * 4096);
    // A body of three bones has no hold bone; no body, no hand.
    file.header.bone_count = 3;
    EXPECT_FALSE(Player_HandMatrix(p, &hand));
    p->mBodyModels[column] = nullptr;
    EXPECT_FALSE(Player_HandMatrix(p, &hand));
    p->mBodyModels[column] = own;
}

// A player held in another's hands follows the matrix its holder points it
// at (the holder's frame points it at its hand); a new holder has shown none
// yet. A carried shell hangs at a player's hand, moved by its offset.
TEST_F(HeldQueries, AHeldPlayerFollowsTheHandItsHolderPointsItAt) {
    p->profileId = kPlayerProfile;
    Mtx43::LoadTranslation(&p->mHoldMatrix, 11 * 4096, 20 * 4096, 30 * 4096);
    auto* q = new (low_map(sizeof(Player))) Player();
    q->profileId = kPlayerProfile;
    q->mPlayerNo = 1;
    q->LinkGrabber(p);
    EXPECT_EQ(actor_carried_matrix(q), nullptr) << "no hand shown yet";
    EXPECT_EQ(q->FollowHolder(), 0);
    actor_carried_matrix_set(q, &p->mHoldMatrix);
    EXPECT_EQ(actor_carried_matrix(q), &p->mHoldMatrix);
    EXPECT_EQ(actor_carried_matrix(p), nullptr) << "each player its own";
    EXPECT_EQ(q->FollowHolder(), 1) << "it takes the hand's place";
    // Let go (or taken by another): the old hand is forgotten.
    q->LinkGrabber(nullptr);
    EXPECT_EQ(actor_carried_matrix(q), nullptr);
    // An actor that is not a player keeps no such pointer, and has no hand.
    dEnemyBase_c* crate = star(194, p);
    actor_carried_matrix_set(crate, &p->mHoldMatrix);
    EXPECT_EQ(actor_carried_matrix(crate), nullptr);
    Matrix4x3 at{};
    const Vec3 offset{8 * 4096, -16 * 4096, 24 * 4096};
    EXPECT_FALSE(actor_attachment_matrix(crate, &offset, &at));
    // The player's hand moved by the offset (an eighth of the world units in
    // the matrix).
    ASSERT_TRUE(actor_attachment_matrix(p, &offset, &at));
    EXPECT_EQ(at.m[3][0], 12 * 4096);
    EXPECT_EQ(at.m[3][1], 18 * 4096);
    EXPECT_EQ(at.m[3][2], 33 * 4096);
    static_cast<dActor_c*>(crate)->~dActor_c();
    q->~Player();
}

TEST_F(HeldQueries, TheTwoCarryAnimationsAreTheLightAndTheHeavyStand) {
    const struct {
        s32 anim;
        bool carrying;
    } rows[] = {{51, true}, {135, true}, {71, false}, {47, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.anim);
        p->SetAnim(r.anim, 0, 4096, 0);
        EXPECT_EQ(Player_IsPlayingCarryAnim(p), r.carrying);
    }
}

TEST_F(HeldQueries, AnActorOfTheBaseClassTurnedIntoAnEggIsGone) {
    static void* block = low_map(sizeof(dActor_c));
    std::memset(block, 0, sizeof(dActor_c));
    dActor_c* a = new (block) dActor_c();
    a->spawnSlot = 7;
    EXPECT_EQ(a->OnTurnIntoEgg(p), 0);
    EXPECT_NE(a->shouldBeKilled, 0) << "marked for destruction";
    a->~dActor_c();
}

}  // namespace
}  // namespace ground
