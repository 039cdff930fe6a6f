// The camera operator through the registry's rows and the frame: the intro
// on a fresh file through its six shots to the door with the intro bit, the
// pull-back that never hands back before its frame 101, the variants not
// created (the briefing begun, a parameter byte that names none), the door
// start once the intro was seen, and the meeting at the door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosting/message/message_box.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/camera/camera.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;
using castle_world::save_word;

struct Operator : castle_world::World {
    static CirropBro* spawn(u32 param) {
        return static_cast<CirropBro*>(castle_world::spawn(kProfileCirropBro, param, {}));
    }
};

TEST_F(Operator, AFreshFilePlaysTheSixShotsAndEndsAtTheDoorWithTheIntroBit) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        player()->position = {-1400 * kWhole, 400 * kWhole, 6800 * kWhole};
        Camera* cam = castle_world::camera();
        CirropBro* c = spawn(1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->variant, 1);
        EXPECT_NE(cam->mFlags & 0x8, 0u) << "the camera in its script mode";
        std::vector<CirropBroStateId> seen{c->StateId()};
        std::vector<int> frames_in{0};
        int n = 0;
        while (c->StateId() != kCirropWaitAtDoor && n < 3000) {
            castle_world::frames(1);
            ++n;
            if (c->StateId() != seen.back()) {
                seen.push_back(c->StateId());
                frames_in.push_back(0);
            } else {
                ++frames_in.back();
            }
            EXPECT_EQ(save_word(2) & kIntroSeenBit, c->StateId() == kCirropWaitAtDoor ? kIntroSeenBit : 0u) << n;
        }
        const std::vector<CirropBroStateId> want{kCirropIntroGreeting, kCirropIntroTurn,   kCirropIntroTalk,
                                                 kCirropIntroHover,    kCirropIntroFlight, kCirropIntroPullBack,
                                                 kCirropWaitAtDoor};
        EXPECT_EQ(seen, want);
        ASSERT_EQ(frames_in.size(), want.size());
        // The jingle's fade-out, asked at frame 101, arrives within that frame
        // here: the pull-back's own count holds it until then.
        EXPECT_GE(frames_in[5] + 1, 101) << "the pull-back does not hand back before its frame 101";
        EXPECT_LE(frames_in[5] + 1, 102);
        EXPECT_EQ(c->hidden, 1);
        EXPECT_NE(save_word(2) & kIntroSeenBit, 0u);
        EXPECT_TRUE(player()->IsInState(PlayerStateId(14))) << "control back to the player";
        EXPECT_EQ(cam->mFlags & 0x8, 0u) << "the normal camera again";
    });
}

// Each shot hands its eye and target to the game camera's script mode: the
// greeting's at once, the turn's when it begins.
TEST_F(Operator, TheShotsPutTheirEyeAndTargetIntoTheCamera) {
    castle_world::on_low_stack([&] {
        player()->position = {-1400 * kWhole, 400 * kWhole, 6800 * kWhole};
        Camera* cam = castle_world::camera();
        cam->mEye = cam->mTarget = {0, 0, 0};
        CirropBro* c = spawn(1);
        ASSERT_NE(c, nullptr);
        const auto at = [](s32 x, s32 y, s32 z) { return Vec3{x * kWhole, y * kWhole, z * kWhole}; };
        const auto same = [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        EXPECT_TRUE(same(cam->mEye, at(-1917, 751, 6710))) << cam->mEye.x << " " << cam->mEye.y << " " << cam->mEye.z;
        EXPECT_TRUE(same(cam->mTarget, at(-1256, 396, 6793)));
        int n = 0;
        while (c->StateId() != kCirropIntroTurn && n < 400) {
            castle_world::frames(1);
            ++n;
        }
        ASSERT_EQ(c->StateId(), kCirropIntroTurn);
        EXPECT_TRUE(same(cam->mEye, at(-1315, 382, 6697)));
        EXPECT_TRUE(same(cam->mTarget, at(-1452, 500, 7375)));
    });
}

// The greeting's message moves on by itself at its frame 180: the operator
// asks the message box step for an advance without a button.
TEST_F(Operator, TheGreetingAsksTheMessageBoxForAnAdvanceAtItsFrame180) {
    castle_world::on_low_stack([&] {
        player()->position = {-1400 * kWhole, 400 * kWhole, 6800 * kWhole};
        CirropBro* c = spawn(1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(message_box_state().advance_request, 0);
        int asked_at = 0;
        for (int n = 1; n <= 240 && !asked_at; ++n) {
            castle_world::frames(1);
            if (message_box_state().advance_request) asked_at = c->frame;
        }
        EXPECT_EQ(asked_at, 180) << "the greeting's own frame";
        EXPECT_EQ(c->StateId(), kCirropIntroGreeting);
    });
}

TEST_F(Operator, TheVariantsAndWhereTheyStart) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            u32 param;
            u32 word2;
            bool created;
            CirropBroStateId state;
            const char* line;
        };
        const Case cases[] = {
            {"mirror, byte 0", 0, 0, true, kCirropMirrorFollow, nullptr},
            {"mirror, byte 255", 0x1200FF, 0, true, kCirropMirrorFollow, nullptr},
            {"intro on a fresh file", 1, 0, true, kCirropIntroGreeting, nullptr},
            {"intro seen: the door", 1, kIntroSeenBit, true, kCirropWaitAtDoor, nullptr},
            {"the briefing begun", 1, kBriefingBegunBit | kIntroSeenBit, false, kCirropStates, nullptr},
            {"byte 2", 2, 0, false, kCirropStates, "[cirrop] parameter byte 2 names no variant; not created\n"},
            {"byte 254", 0xFE, 0, false, kCirropStates, "[cirrop] parameter byte 254 names no variant; not created\n"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            save_word(2) = k.word2 | kBriefingTriggerBit;
            testing::internal::CaptureStderr();
            CirropBro* c = spawn(k.param);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(c != nullptr, k.created);
            if (c) {
                EXPECT_EQ(c->StateId(), k.state);
                EXPECT_EQ(save_word(2) & kBriefingTriggerBit, (k.param & 0xFF) == 1 ? 0u : kBriefingTriggerBit)
                    << "the intro variant clears the trigger";
                c->MarkForDestruction();
                castle_world::frames(1);
            }
            if (k.line) EXPECT_NE(err.find(k.line), std::string::npos) << err;
        }
    });
}

TEST_F(Operator, AtTheDoorItMeetsThePlayerOnceTheTriggerIsSet) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(2) = kIntroSeenBit;
        CirropBro* c = spawn(1);
        ASSERT_NE(c, nullptr);
        Player* p = player();
        p->position = {100 * kWhole, 0, 0};
        castle_world::frames(5);
        EXPECT_EQ(c->StateId(), kCirropWaitAtDoor) << "no trigger yet";
        save_word(2) |= kBriefingTriggerBit;
        p->position.z = -50 * kWhole;
        castle_world::frames(2);
        EXPECT_EQ(c->StateId(), kCirropWaitAtDoor) << "the player short of the door";
        p->position.z = -30 * kWhole;
        castle_world::frames(1);
        EXPECT_EQ(c->StateId(), kCirropFlyToPlayer);
        EXPECT_EQ(c->hidden, 0);
        EXPECT_EQ(p->mSpecialKind, 18) << "the meeting";
        int n = 0;
        while (c->StateId() == kCirropFlyToPlayer && n < 500) {
            castle_world::frames(1);
            ++n;
        }
        EXPECT_EQ(c->StateId(), kCirropBriefing);
        EXPECT_NE(save_word(2) & kBriefingBegunBit, 0u) << "never created again";
        EXPECT_EQ(c->partner.get(), p);
    });
}

TEST_F(Operator, TheMirrorVariantStandsAtTheCamerasReflection) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            s8 level;
            Vec3 eye;
            fx32 x;  // whole units
        };
        const Case cases[] = {
            {"the mirror wall at 4230.0", 0, {1000 * kWhole, 300 * kWhole, 200 * kWhole}, 7460},
            {"level 47: the plane at 0", 47, {-1000 * kWhole, 300 * kWhole, 200 * kWhole}, 1000},
            {"level 47: never past 1950.0", 47, {-3000 * kWhole, 300 * kWhole, 200 * kWhole}, 1950},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            game_level_words().current_level = c.level;
            Camera* cam = castle_world::camera();
            ASSERT_NE(cam, nullptr);
            cam->mEye = c.eye;
            cam->mYaw = 0x3000;
            CirropBro* op = spawn(0);
            ASSERT_NE(op, nullptr);
            castle_world::frames(1);
            EXPECT_NEAR(op->position.x / kWhole, c.x, 2);
            EXPECT_EQ(op->position.y, c.eye.y);
            EXPECT_NEAR(op->position.z / kWhole, 200, 2);
            EXPECT_EQ(op->rotation[1], 0x5000) << "the camera's yaw mirrored";
            op->MarkForDestruction();
            castle_world::frames(1);
        }
        game_level_words().current_level = 0;
    });
}

TEST_F(Operator, TheMirrorsSoundObjectIsSpawnedOncePastTheWall) {
    castle_world::on_low_stack([&] {
        castle_world::camera()->mEye = {1000 * kWhole, 300 * kWhole, 200 * kWhole};
        player()->position = {4000 * kWhole, 0, 0};
        CirropBro* op = spawn(0);
        ASSERT_NE(op, nullptr);
        castle_world::frames(5);
        EXPECT_EQ(castle_world::made_count(359), 0) << "the player short of the wall";
        player()->position.x = 4300 * kWhole;
        castle_world::frames(5);
        EXPECT_EQ(castle_world::made_count(359), 1) << "once";
        player()->position.x = 4000 * kWhole;
        castle_world::frames(2);
        player()->position.x = 4300 * kWhole;
        castle_world::frames(2);
        EXPECT_EQ(castle_world::made_count(359), 1) << "once per actor";
    });
}

}  // namespace
