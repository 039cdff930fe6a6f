// The NUMBER: the digit its parameter shows (modulo 10, either style), its two
// hops and its end, the hop kept relative to the actor it rides on, and the
// number that goes while a star's collection is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/actors/common/number.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/framework/actor.h"
#include "src/game_services.h"

namespace {

constexpr fx32 kUnitN = 4096;

class NumberTest : public testing::Test {
protected:
    void TearDown() override {
        for (dActor_c* a : made)
            if (!a->shouldBeKilled) a->MarkForDestruction();
        actor_flag_mask() = 0;
    }
    template <class T> T* listed(u16 profile) {
        void* block = low_map(sizeof(T));
        std::memset(block, 0, sizeof(T));
        dActor_c* a = new (block) dActor_c();
        a->profileId = profile;
        made.push_back(a);
        return static_cast<T*>(a);
    }
    // A number as InitResources leaves it once its model is set.
    Number* number(Vec3 at) {
        Number* n = listed<Number>(330);
        n->model.Model::Construct();
        n->position = n->startPos = at;
        n->velocity.y = 0x14000;
        n->gravity = -0x2000;
        n->terminalVelocity = -0x32000;
        return n;
    }
    std::vector<dActor_c*> made;
};

}  // namespace

TEST_F(NumberTest, TheDigitIsTakenModuloTen) {
    struct Case {
        u32 param;
        u32 digit;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {9, 9}, {10, 0}, {13, 3}, {15, 5}, {0x10 | 13, 3}, {0x10 | 4, 4}};
    for (const Case& c : cases) EXPECT_EQ(Number::DigitFrame(c.param), c.digit << 12) << c.param;
}

TEST_F(NumberTest, ItHopsTwiceAndGoesAtTheSecondLanding) {
    Number* n = number({0, 100 * kUnitN, 0});
    int frames = 0, first = 0;
    while (!n->shouldBeKilled && frames < 100) {
        n->Behavior();
        ++frames;
        if (n->phase == 1 && !first) first = frames;
    }
    // 20.0 up less 2.0 a frame, the speed taken after the pull: 18 + 16 + ...
    // drops below the start on frame 20; then 13 + 11 + ... on frame 15.
    EXPECT_EQ(first, 20);
    EXPECT_EQ(frames, 20 + 15);
    EXPECT_TRUE(n->shouldBeKilled);
}

TEST_F(NumberTest, ALinkedNumberKeepsItsHopOverTheMovingActor) {
    dActor_c* rider = listed<dActor_c>(191);
    rider->serialId = 0x5151;
    rider->position = {10 * kUnitN, 0, 10 * kUnitN};
    Number* n = number({10 * kUnitN, 80 * kUnitN, 10 * kUnitN});
    number_link_actor(n, rider->serialId, 80 * kUnitN);
    n->Behavior();
    const fx32 hop = n->position.y - n->startPos.y;
    EXPECT_EQ(n->model.transform.m[3][1], (80 * kUnitN + hop) >> 3);
    rider->position = {300 * kUnitN, 40 * kUnitN, -50 * kUnitN};
    n->Behavior();
    const fx32 hop2 = n->position.y - n->startPos.y;
    EXPECT_EQ(n->model.transform.m[3][0], (300 * kUnitN) >> 3);
    EXPECT_EQ(n->model.transform.m[3][1], (80 * kUnitN + 40 * kUnitN + hop2) >> 3);
    EXPECT_EQ(n->model.transform.m[3][2], (-50 * kUnitN) >> 3);
}

TEST_F(NumberTest, ANumberGoesWhileACollectionIsShown) {
    PowerStar* s = listed<PowerStar>(kProfileStar);
    s->state = kStarRaise;
    s->frameCount = 100;
    Number* n = number({0, 0, 0});
    n->Render();
    EXPECT_FALSE(n->shouldBeKilled) << "no freeze";
    s->SetFreeze();
    n->Render();
    EXPECT_TRUE(n->shouldBeKilled);
}
