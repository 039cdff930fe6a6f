// The probes on the castle's own classes, made through the registry's rows
// and stepped by the frame: the door probe's line for a door (its kind, its
// place, the player's door-space position and the open condition, the state
// record's name), the rabbit key's trace until the key is gone, and the
// rabbit trigger, which makes the rabbit live, sets its kind and glow, brings
// it to the player touched by the player until its own frame lets the player
// catch it, then traces the hold for 60 frames, and arms it again after a
// release when asked to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "diag/probes/door_probe.h"
#include "diag/probes/rabbit_probes.h"
#include "diag/probes/trace_probes.h"
#include "platform/env.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/framework/process_list.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;
using castle_world::save_word;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string pointer(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

struct CastleProbes : castle_world::World {
    void SetUp() override {
        World::SetUp();
        castle_world::door_rows({DoorKindRow{castle_world::model_file(), nullptr, -1, -1, 0, 0, 50, 0}});
    }
    void TearDown() override {
        for (const char* name : {"VORNAX_TRACE_RABBITKEY", "VORNAX_RABBIT_TRIGGER", "VORNAX_RABBIT_PARAM",
                                 "VORNAX_RABBIT_GLOW", "VORNAX_RABBIT_REGRAB"})
            env_unset(name);
        World::TearDown();
    }
    // The probes find the player on the behaviour list, where the game's
    // player process stands; this world's player is no process, so it is
    // listed only while a probe runs (the frame would step it).
    template <class F> static void with_listed_player(F&& probe) {
        Player* p = player();
        p->nodeA.owner = p;
        ProcessList::Append(process_list_behaviour(), &p->nodeA);
        castle_world::on_low_stack([&] { probe(); });
        ProcessList::Remove(process_list_behaviour(), &p->nodeA);
    }
};

TEST_F(CastleProbes, TheDoorProbePrintsADoorOfTheRegistryWithThePlayer) {
    player()->position = {0, 0, -3000 * kWhole};
    auto* door = static_cast<Door*>(castle_world::spawn(kProfileDoor, 0));
    ASSERT_NE(door, nullptr);
    player()->rotation[1] = 0x8000;
    player()->mStep = 4;
    testing::internal::CaptureStderr();
    door_probe_print(7, player());
    door_probe_print(8, nullptr);
    const std::string text = testing::internal::GetCapturedStderr();
    // The door moved 75.0 sideways; the player stands 3000.0 behind it, out of reach.
    const std::string want = "[door] f7 #0 p1=0 pos(75,0,0) yaw 0000 local(-75,0,-3000) cond 0 node 88b4 idle | "
                             "player(0,0,-3000) yaw 8000 state " +
                             pointer(player()->mCurrentState.get()) + " step 4 nocontrol 0\n";
    EXPECT_NE(text.find(want), std::string::npos) << text;
    EXPECT_NE(text.find("[door] f8 #0 p1=0 pos(75,0,0) yaw 0000 local(-75,0,-3000) cond -1 node 88b4 idle | "
                        "player(0,0,0) yaw 0000 state (nil) step 0 nocontrol 0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(count(text, "[door]"), 2u) << text;
    EXPECT_EQ(door_find_nth(0), door);
    EXPECT_EQ(door_find_nth(1), nullptr);

    // At the door from behind, facing through it: the condition holds.
    player()->position = {75 * kWhole, 0, -100 * kWhole};
    castle_world::frames(1);
    testing::internal::CaptureStderr();
    door_probe_print(9, player());
    const std::string at = testing::internal::GetCapturedStderr();
    EXPECT_NE(at.find("[door] f9 #0 p1=0 pos(75,0,0) yaw 0000 local(0,0,-100) cond 1 node "), std::string::npos) << at;
}

TEST_F(CastleProbes, TheKeyTraceFollowsARabbitKeyOfTheRegistryUntilItIsGone) {
    env_set("VORNAX_TRACE_RABBITKEY", "1");
    auto* key = static_cast<RabbitKey*>(castle_world::spawn(kProfileRabbitKey, 2, {0, 100 * kWhole, 0}));
    ASSERT_NE(key, nullptr);
    testing::internal::CaptureStderr();
    with_listed_player([&] { probe_trace_rabbit_key(1); });
    const std::string first = testing::internal::GetCapturedStderr();
    char want[128];
    std::snprintf(want, sizeof want, "  [rkey] f1 step=%d +198=%d +19c=0x%x ", key->step, key->source, u32(key->kind));
    EXPECT_NE(first.find(want), std::string::npos) << first;
    EXPECT_NE(first.find(" kx=0 px=0 "), std::string::npos) << first;

    castle_world::on_low_stack([&] { key->MarkForDestruction(); });
    castle_world::frames(2);
    testing::internal::CaptureStderr();
    with_listed_player([&] {
        probe_trace_rabbit_key(2);
        probe_trace_rabbit_key(3);
    });
    const std::string gone = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(gone, "KEY DESTROYED"), 1u) << gone;
    EXPECT_NE(gone.find("  [rkey] f2 KEY DESTROYED: no RABBIT_KEY on the live-actor list"), std::string::npos) << gone;
}

TEST_F(CastleProbes, TheRabbitTriggerArmsTheGrabUntilTheRabbitsOwnFrameLetsThePlayerCatchIt) {
    save_word(1) = kRabbitsOutBit;
    auto* rabbit = static_cast<daHopsel_c*>(castle_world::spawn(kProfileRabbit, 2 << 8));
    ASSERT_NE(rabbit, nullptr);
    env_set("VORNAX_RABBIT_TRIGGER", "5");
    env_set("VORNAX_RABBIT_PARAM", "0x3");
    env_set("VORNAX_RABBIT_GLOW", "1");
    player()->position = {40 * kWhole, 0, 60 * kWhole};

    testing::internal::CaptureStderr();
    with_listed_player([] {
        for (int f = 0; f < 5; ++f) probe_rabbit_trigger(f);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing before its frame";
    EXPECT_EQ(save_word(2) & 0x20000, 0u);

    testing::internal::CaptureStderr();
    with_listed_player([] {
        for (int f = 5; f < 11; ++f) probe_rabbit_trigger(f);
    });
    const std::string arming = testing::internal::GetCapturedStderr();
    EXPECT_NE(save_word(2) & 0x20000, 0u) << "the rabbit is made live";
    EXPECT_EQ(count(arming, "set data_0209caa0[2] |= 0x20000"), 1u) << arming;
    EXPECT_EQ(rabbit->kind, 3);
    EXPECT_NE(arming.find("  [rabbit] f5 rabbit+0x43c := 3 (course variant instead of the castle key rabbit)\n"),
              std::string::npos)
        << arming;
    EXPECT_EQ(rabbit->gold, 1);
    EXPECT_EQ(count(arming, "rabbit+0x429 := 1 (glowing marker)"), 1u) << arming;
    EXPECT_EQ(count(arming, "arming grab (try "), 5u) << "tries 1 to 5, not 6:\n" << arming;
    EXPECT_NE(arming.find("  [rabbit] f5 arming grab (try 1): holding=0 grabbable=1 b0=0x"), std::string::npos) << arming;
    EXPECT_NE(arming.find(" caa0_2=0x00020000 bit20000=1 rb428=0 rb440=0 "), std::string::npos) << arming;
    EXPECT_EQ(rabbit->catcher.get(), nullptr) << "no talk begins: not caught";
    EXPECT_EQ(rabbit->position.x, player()->position.x) << "brought to the player";
    EXPECT_EQ(count(arming, "GRABBED"), 0u);

    // A diving player takes a rabbit that offers itself to the hands (as it
    // does in the mirror room) on the rabbit's touch.
    castle_world::player_state(player(), ST_DIVE);
    rabbit->actorFlags |= 0x80;
    testing::internal::CaptureStderr();
    with_listed_player([] {
        for (int f = 11; f < 80; ++f) probe_rabbit_trigger(f);
    });
    const std::string held = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rabbit->catcher.get(), player()) << "the rabbit's own frame took the touch";
    EXPECT_EQ(player()->mHeldObj.get(), rabbit) << "the player holds it";
    EXPECT_EQ(rabbit->StateId(), kRabbitCaught);
    const std::string grabbed = "  [rabbit] f12 GRABBED: Player::TryGrab succeeded, rabbit+0x45c = " + pointer(player());
    EXPECT_NE(held.find(grabbed), std::string::npos) << held.substr(0, 2000);
    EXPECT_EQ(count(held, "  [hold] f"), 60u) << "frames 13 to 72, the 60 after the grab";
    EXPECT_EQ(count(held, "  [talkgate] f"), 60u);
    EXPECT_EQ(count(held, "  [rbstate] f"), 60u);
    EXPECT_EQ(count(held, "  [hold] f12 ") + count(held, "  [hold] f73 "), 0u);
    const std::string records = "  [rbstate] 06ac=" + pointer(rabbit_state_row(kRabbitRun)) +
                                " 06bc=" + pointer(rabbit_state_row(kRabbitLand)) +
                                " 06cc=" + pointer(rabbit_state_row(kRabbitCaught)) +
                                " 068c=" + pointer(rabbit_state_row(kRabbitIdle)) + "\n";
    EXPECT_EQ(count(held, records), 1u) << held.substr(0, 2000);
    EXPECT_EQ(count(held, "  [rbstate] caught main=0x"), 1u);
    const std::string line = "  [rabbit] f11 state=" + pointer(rabbit_state_row(kRabbitCaught)) + " step=0 talk=";
    EXPECT_NE(held.find(line), std::string::npos) << held.substr(0, 2000);
    EXPECT_NE(held.find(" +429=1 +43c=3 +45c=" + pointer(player()) + " d660="), std::string::npos)
        << held.substr(0, 2000);

    // Let go: without VORNAX_RABBIT_REGRAB the trigger stays put; with it, the
    // release is said once and the grab is armed again.
    castle_world::player_state(player(), ST_WAIT);
    player()->mHeldObj = nullptr;
    rabbit->catcher = nullptr;
    testing::internal::CaptureStderr();
    with_listed_player([] { probe_rabbit_trigger(80); });
    const std::string kept = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(kept, "released") + count(kept, "arming grab"), 0u) << kept;
    env_set("VORNAX_RABBIT_REGRAB", "1");
    testing::internal::CaptureStderr();
    with_listed_player([] {
        for (int f = 81; f < 84; ++f) probe_rabbit_trigger(f);
    });
    const std::string again = testing::internal::GetCapturedStderr();
    env_unset("VORNAX_RABBIT_REGRAB");
    EXPECT_EQ(count(again, "  [rabbit] f81 rabbit released (+0x45c = 0), re-arming the grab stand-in\n"), 1u) << again;
    EXPECT_EQ(count(again, "released"), 1u) << "said once:\n" << again;
    EXPECT_EQ(rabbit->position.x, player()->position.x) << "brought to the player again";
}

}  // namespace
