// The star marker: each kind's mode and look, the kind that spawns its star
// and leaves no marker, the plain marker's spin, the versus marker shown in
// its turn of the star order (at once or 42 frames later), and the touch
// that collects it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "hosting/seats/seat_services.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"
#include "src/framework/actor.h"

namespace star_test {
extern std::vector<u16> g_spawned;
extern std::vector<u32> g_bank3;
void set_star_order(u8 star);
}  // namespace star_test

using namespace star_test;

namespace {

class StarMarkerTest : public testing::Test {
protected:
    void SetUp() override {
        g_spawned.clear();
        g_bank3.clear();
        // A marker's star number is the low four bits of its parameter, so 0xFF matches none, and
        // a versus marker stays out of turn until the test sets an order.
        set_star_order(0xFF);
        seat_model_tables();
    }
    void TearDown() override {
        for (dActor_c* a : made) a->MarkForDestruction();
    }
    // A marker as its factory leaves it: the actor base and its members built.
    StarMarker* marker(u32 param) {
        void* block = low_map(sizeof(StarMarker));
        // The block is cleared before the actor base is built in it; clearing afterwards would
        // wipe that base. No StarMarker constructor runs, so the cylinder, model and shadow are
        // each built by hand below.
        std::memset(block, 0, sizeof(StarMarker));
        StarMarker* m = static_cast<StarMarker*>(::new (block) dActor_c());
        m->profileId = kProfileStarMarker;
        m->param = param;
        ::new (&m->cylinder) dCcAcPos_c();
        m->model.Model::Construct();
        m->shadow.Construct();
        made.push_back(m);
        return m;
    }
    std::vector<dActor_c*> made;
};

TEST_F(StarMarkerTest, EachKindTakesItsModeAndLook) {
    struct Case {
        u32 param;
        u8 mode, flags;
        bool cylinder_on;
    };
    // Without its model files the set-up refuses (0) after reading its kind.
    const Case cases[] = {
        {0x03, kMarkerPlain, kMarkerShown, true},
        {0x23, kMarkerPlain, 0, false},
        {0x41, kMarkerFlightTarget, kMarkerShown, true},
        {0x52, kMarkerStartState, 0, false},
        {0x11, kMarkerVersus, kMarkerOrderCheck, false},
        {0x31, kMarkerVersus, kMarkerOrderCheck | kMarkerRelease, false},
        {0xF1, kMarkerVersus, kMarkerOrderCheck | kMarkerRelease, false},
        {0xA1, kMarkerPlain, 0, false},
        {0x81, kMarkerPlain, kMarkerShown, true},
    };
    // The high digit of the parameter is the kind and the low digit the star number: 0x52 is kind
    // 5, star 2.
    for (const Case& c : cases) {
        StarMarker* m = marker(c.param);
        EXPECT_EQ(m->InitResources(), 0) << std::hex << c.param;
        EXPECT_EQ(m->mode, c.mode) << std::hex << c.param;
        EXPECT_EQ(m->flags, c.flags) << std::hex << c.param;
        EXPECT_EQ(m->starNumber, c.param & 0xF) << std::hex << c.param;
    }
}

TEST_F(StarMarkerTest, KindSixSpawnsItsStarAndLeavesNoMarker) {
    StarMarker* m = marker(0x64);
    // A set-up without model files returns 0 as well, so the spawn list is what tells this kind
    // apart: exactly one star.
    EXPECT_EQ(m->InitResources(), 0);
    EXPECT_EQ(g_spawned, std::vector<u16>{kProfileStar});
}

TEST_F(StarMarkerTest, APlainMarkerSpinsAndNeverCollects) {
    StarMarker* m = marker(0x01);
    m->InitResources();
    // The yaw is 16 bits and gains 0x400 a frame, so this start makes the first step wrap: 0xFF00
    // + 0x400 leaves 0x0300.
    m->rotation[1] = 0xFF00;
    m->Behavior();
    EXPECT_EQ(m->rotation[1], 0x0300);
    m->Behavior();
    EXPECT_EQ(m->rotation[1], 0x0700);
    EXPECT_TRUE(g_bank3.empty());
}

TEST_F(StarMarkerTest, AVersusMarkerShowsInItsTurnAtOnceOrFortyTwoFramesLater) {
    StarMarker* now = marker(0x15);
    now->InitResources();
    // The order already names star 5 at the marker's first frame, so that one call shows it and
    // ends the order check.
    set_star_order(5);
    now->Behavior();
    EXPECT_EQ(now->flags & (kMarkerShown | kMarkerOrderCheck), kMarkerShown);
    EXPECT_EQ(now->cylinder.kind & 1, 0u);

    StarMarker* later = marker(0x16 | 0x1);  // kind 1, star 7
    later->InitResources();
    // Star 7 is out of turn at its first frame, which loads the delay; the delay then runs down
    // only while the order names it.
    set_star_order(2);
    later->Behavior();
    EXPECT_EQ(later->delayTimer, kMarkerVsDelay);
    EXPECT_FALSE(later->flags & kMarkerShown);
    later->Behavior();
    EXPECT_EQ(later->delayTimer, kMarkerVsDelay);  // not its turn: the timer stands
    set_star_order(7);
    int frames = 0;
    // The count includes the frame that shows the marker, and the limit of 100 ends the loop if it
    // never shows.
    for (; !(later->flags & kMarkerShown) && frames < 100; ++frames) later->Behavior();
    EXPECT_EQ(frames, 42);
    EXPECT_EQ(later->cylinder.kind & 1, 0u);
}

TEST_F(StarMarkerTest, TheTouchOfAPlayerCollectsAVersusMarker) {
    StarMarker* m = marker(0x12);
    m->InitResources();
    set_star_order(2);
    m->Behavior();
    ASSERT_TRUE(m->flags & kMarkerShown);
    // A bare actor serves as the player, because the touch carries only a serial id, from which
    // the marker finds its collector.
    dActor_c* player = made.emplace_back(static_cast<dActor_c*>(::new (low_map(sizeof(dActor_c))) dActor_c()));
    m->cylinder.hitOwnerId = player->serialId;
    // This touch lacks the 0x400000 bit that a power star requires, yet it collects a marker.
    m->cylinder.hitFlags = 0x8000;
    m->Behavior();
    EXPECT_EQ(m->flags & (kMarkerShown | kMarkerRelease), kMarkerRelease);
    EXPECT_EQ(m->collector.get(), reinterpret_cast<Player*>(player));
    EXPECT_EQ(g_bank3, std::vector<u32>{83});
}

}  // namespace
