// The pick-up of an actor that offers itself: the states that may take it
// against the kick, the dive and the heavy pair, what the hands already hold
// and an actor that does not offer itself; the lifting state that fits the
// actor; and the other actors' C entry driving the real pick-up into the
// carrying walk through whole frames.
#include <new>

#include "platform/fixed_memory.h"
#include "src/player/player_moves.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr u32 kOffers = 0x80, kHeld = 0x100, kThrown = 0x400, kClearedToo = 0x2000;
constexpr u16 kPlainProfile = 100, kKingFizZot = 189, kHeftrog = 190, kSwungTail = 278;

struct Offered {
    void* block = low_map(sizeof(dActor_c));
    dActor_c* actor = new (block) dActor_c();
    Offered(u16 profile, u32 flags) {
        seat_bind(actor, dactor_seat());
        actor->profileId = profile;
        actor->actorFlags = flags;
    }
    ~Offered() { actor->~dActor_c(); }
};

class PickUp : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        p->mAirborne = 0;
    }
};

TEST_F(PickUp, TheStatesThatTakeAnOfferedActorAndTheStateThatFollows) {
    struct Row {
        const char* name;
        PlayerStateId from;
        u8 combo;
        u16 profile;
        u32 flags;
        bool holding, giant;
        s32 result;
        PlayerStateId after;
    };
    const Row rows[] = {
        {"a punch takes it into the carry", ST_PUNCH, 0, kPlainProfile, kOffers | kThrown | kClearedToo, false, false, 1, ST_CARRY},
        {"the second punch too", ST_PUNCH, 1, kPlainProfile, kOffers, false, false, 1, ST_CARRY},
        {"the kick takes nothing", ST_PUNCH, 2, kPlainProfile, kOffers, false, false, 0, ST_PUNCH},
        {"a heavy one into the heavy carry", ST_PUNCH, 0, kHeftrog, kOffers, false, false, 1, ST_CARRY_HEAVY},
        {"the king into the heavy carry", ST_PUNCH, 0, kKingFizZot, kOffers, false, false, 1, ST_CARRY_HEAVY},
        {"the tail is swung", ST_PUNCH, 0, kSwungTail, kOffers, false, false, 1, ST_SWING},
        {"swimming takes it into the carry", ST_SWIM, 0, kPlainProfile, kOffers, false, false, 1, ST_CARRY},
        {"a dive takes it and dives on", ST_DIVE, 0, kPlainProfile, kOffers, false, false, 1, ST_DIVE},
        {"a dive leaves the heavy pair", ST_DIVE, 0, kHeftrog, kOffers, false, false, 0, ST_DIVE},
        {"a walk takes nothing", ST_WALK, 0, kPlainProfile, kOffers, false, false, 0, ST_WALK},
        {"an actor that does not offer itself", ST_PUNCH, 0, kPlainProfile, kThrown, false, false, 0, ST_PUNCH},
        {"hands that already hold", ST_PUNCH, 0, kPlainProfile, kOffers, true, false, 0, ST_PUNCH},
        {"the giant form keeps its state", ST_PUNCH, 0, kPlainProfile, kOffers, false, true, 1, ST_PUNCH},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Offered held_before(kPlainProfile, 0);
        Offered o(r.profile, r.flags);
        enter(r.from);
        p->mComboStep = r.combo;
        p->mStep = 7;
        p->mGiantForm = r.giant;
        p->mHeldObj = r.holding ? held_before.actor : nullptr;
        p->horzSpeed = 12 << 12;
        EXPECT_EQ(p->TryPickUp(o.actor), r.result);
        EXPECT_TRUE(in(r.after));
        if (r.result) {
            EXPECT_EQ(p->mHeldObj.get(), o.actor);
            EXPECT_EQ(o.actor->actorFlags & (kHeld | kThrown | kClearedToo), kHeld);
            EXPECT_EQ(p->horzSpeed, 0);
        } else {
            EXPECT_EQ(p->mHeldObj.get(), r.holding ? held_before.actor : nullptr);
            EXPECT_EQ(o.actor->actorFlags, r.flags) << "a refused actor keeps its flags";
            EXPECT_EQ(p->horzSpeed, 12 << 12);
        }
        p->mHeldObj = nullptr;
        p->mGiantForm = 0;
    }
    EXPECT_EQ(p->TryPickUp(nullptr), 0);
}

// The entry the shell, the crate and the castle's rabbit call: an offered
// actor taken by a punch, then the player's own frames lift it and carry it.
TEST_F(PickUp, TheOtherActorsEntryLiftsTheActorIntoTheCarryingWalk) {
    Offered o(kPlainProfile, kOffers);
    enter(ST_PUNCH);
    p->mComboStep = 0;
    EXPECT_NE(p->TryPickUp(o.actor), 0);
    EXPECT_TRUE(in(ST_CARRY));
    EXPECT_EQ(p->mStep, 0) << "the lift starts from its first step";
    EXPECT_EQ(anim(), 47) << "the light lift";
    EXPECT_TRUE(anim_once());
    frames(3);
    EXPECT_TRUE(in(ST_CARRY));
    EXPECT_EQ(p->mHeldObj.get(), o.actor);
    // A second actor is refused while the first is carried.
    Offered other(kPlainProfile, kOffers);
    EXPECT_EQ(p->TryPickUp(other.actor), 0);
    EXPECT_EQ(other.actor->actorFlags, kOffers);
    EXPECT_EQ(p->ReleaseHeld(), 1);
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(o.actor->actorFlags & kHeld, 0u);
}

}  // namespace
}  // namespace ground
