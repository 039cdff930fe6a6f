// The clock's hands and pendulum, and the recreation room's cupboard, through
// the registry's rows and the frame: all three of the clock frozen while a
// level change is pending, the long hand's mode by its angle only in a shown
// area, the pendulum's swing and ticks; the cupboard addressed only from the
// front, through the first touched cylinder, and its answers.
#include <gtest/gtest.h>

#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/clock.h"
#include "src/actors/castle/cupboard.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;

struct Clock : castle_world::World {
    void TearDown() override {
        game_level_words().pending_level = -1;
        World::TearDown();
    }
};

TEST(ClockModes, TheLongHandsAngleGivesTheModeWithItsBoundaries) {
    struct Case {
        u16 minus_roll;
        u8 mode;
    };
    const Case cases[] = {{0, 3},      {0x1FFF, 3}, {0x2000, 0}, {0x5FFF, 0}, {0x6000, 2},
                          {0x9FFF, 2}, {0xA000, 1}, {0xDFFF, 1}, {0xE000, 3}, {0xFFFF, 3}};
    for (const Case& c : cases) EXPECT_EQ(clock_mode_of(u16(-c.minus_roll)), c.mode) << std::hex << c.minus_roll;
}

TEST_F(Clock, HandsAndPendulumFreezeWhileALevelChangeIsPending) {
    castle_world::on_low_stack([&] {
        dActor_c* shorter = castle_world::spawn(kProfileClockShort, 0);
        dActor_c* longer = castle_world::spawn(kProfileClockLong, 0);
        auto* pendulum = static_cast<daObjClockHuriko_c*>(castle_world::spawn(kProfilePendulum, 0));
        ASSERT_NE(shorter, nullptr);
        ASSERT_NE(longer, nullptr);
        ASSERT_NE(pendulum, nullptr);
        EXPECT_EQ(static_cast<daObjClock_c*>(longer)->hand, kLongHand);
        EXPECT_EQ(static_cast<daObjClock_c*>(shorter)->hand, kShortHand);
        const u16 s0 = shorter->rotation[2], l0 = longer->rotation[2];
        castle_world::frames(3);
        EXPECT_EQ(u16(shorter->rotation[2] - s0), 3 * 0x10);
        EXPECT_EQ(u16(longer->rotation[2] - l0), 3 * 0x40);
        // The player jumped in: a level change is pending.
        game_level_words().pending_level = 20;
        longer->rotation[2] = u16(-0x7000);
        clock_course_entry_mode() = 9;
        const u16 s1 = shorter->rotation[2], p1 = pendulum->rotation[2];
        const s16 speed = pendulum->swingSpeed;
        castle_world::frames(5);
        EXPECT_EQ(shorter->rotation[2], s1);
        EXPECT_EQ(longer->rotation[2], u16(-0x7000));
        EXPECT_EQ(pendulum->rotation[2], p1);
        EXPECT_EQ(pendulum->swingSpeed, speed);
        EXPECT_EQ(clock_course_entry_mode(), 2) << "written by the long hand";
        // In an area that is not shown the long hand writes nothing.
        longer->area = 1;
        clock_course_entry_mode() = 9;
        castle_world::frames(1);
        EXPECT_EQ(clock_course_entry_mode(), 9);
    });
}

TEST_F(Clock, ThePendulumSwingsBackAndTicksAtBothEnds) {
    castle_world::on_low_stack([&] {
        game_level_words().pending_level = 20;  // held still while created
        auto* p = static_cast<daObjClockHuriko_c*>(castle_world::spawn(kProfilePendulum, 0));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->swingSpeed, 0x100);
        ASSERT_EQ(p->rotation[2], 0);
        game_level_words().pending_level = -1;
        castle_world::frames(1);
        EXPECT_EQ(p->swingSpeed, 0x108);
        EXPECT_EQ(p->rotation[2], 0x108);
        int ticks = 0;
        s16 low = 0, high = 0;
        for (int i = 0; i < 400; ++i) {
            castle_world::frames(1);
            ticks += p->swingSpeed == 16 || p->swingSpeed == -16;
            low = std::min(low, s16(p->rotation[2]));
            high = std::max(high, s16(p->rotation[2]));
        }
        EXPECT_LT(low, 0);
        EXPECT_GT(high, 0);
        EXPECT_GE(ticks, 2) << "a tick near each turning point";
    });
}

// The player answering the cupboard's call: in the talk state with it, at
// the talk's start.
void accept(dActor_c* partner) {
    Player* p = player();
    castle_world::player_state(p, ST_TALK);
    p->mTalkActor = partner;
    p->mTalkActorId = Player::LinkId(partner);
    p->mStep = 0;
}

TEST_F(Clock, TheCupboardIsAddressedOnlyFromTheFrontThroughTheFirstTouchedCylinder) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            fx32 x, z;
            u32 touched;  // bit k: cylinder k reports the player's touch
            bool asks;
        };
        const Case cases[] = {
            {"in front, the middle cylinder", 0, 150, 0x4, true},
            {"in front, two cylinders", 0, 150, 0x6, true},
            {"behind", 0, -150, 0x4, false},
            {"beside, 90 degrees off", 150, 0, 0x1, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto* cb = static_cast<RecRoomCupboard*>(castle_world::spawn(kProfileCupboard, 0));
            ASSERT_NE(cb, nullptr);
            // The cylinders along its front, +200.0 to -200.0.
            EXPECT_EQ(cb->cylinders[0].position.x, 200 * kWhole);
            EXPECT_EQ(cb->cylinders[4].position.x, -200 * kWhole);
            player()->position = {c.x * kWhole, 0, c.z * kWhole};
            accept(cb);
            for (u32 k = 0; k < kCupboardCylinders; ++k)
                if (c.touched & (1u << k)) {
                    cb->cylinders[k].hitFlags = 0x8000000;
                    cb->cylinders[k].hitOwnerId = player()->serialId;
                }
            castle_world::frames(1);
            EXPECT_EQ(cb->reader.get() != nullptr, c.asks);
            castle_world::player_state(player(), ST_WAIT);
            cb->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Clock, TheCupboardsQuestionLeadsToTheMinigameMenu) {
    castle_world::on_low_stack([&] {
        auto* cb = static_cast<RecRoomCupboard*>(castle_world::spawn(kProfileCupboard, 0));
        ASSERT_NE(cb, nullptr);
        player()->position = {0, 0, 150 * kWhole};
        accept(cb);
        cb->cylinders[2].hitFlags = 0x8000000;
        cb->cylinders[2].hitOwnerId = player()->serialId;
        castle_world::frames(40);
        EXPECT_EQ(cb->message, kCupboardMessage);
        EXPECT_EQ(player()->mEventMessage, kCupboardMessage);
        EXPECT_EQ(player()->rotation[1], 0x8000) << "turned to the cupboard";
        castle_world::player_state(player(), ST_WAIT);  // the talk ends
        castle_world::set_text_box({0, 0, 3});         // answered, the box closed
        castle_world::frames(1);
        EXPECT_EQ(castle_world::menu_mode(), 1u) << "the menu, opened from a level";
        EXPECT_EQ(cb->reader.get(), nullptr);
    });
}

}  // namespace
