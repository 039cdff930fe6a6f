// The talk and post probes on synthetic actors and sign posts of the built
// class: nothing before frame 60; from there the buddy and the sign are
// touched by the player with A pressed and their talk step run, the sign
// turned to face the player, and the sign's own state tick takes the touch as
// a read that starts the player's talk; the sign's yaw is held while it is
// read (its state 1) only; a pounded post is freed from its frame on, and
// the gnarl's trace prints on changes or every 60 frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/talk_probes.h"
#include "platform/env.h"
#include "src/actors/common/sign_post.h"
#include "src/player/player_entries.h"
#include "src/framework/fx_math.h"
#include "src/framework/soft_reset.h"
#include "tests/diag/probes/probe_fakes.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/player_states.h"

namespace {

using namespace probe_fakes;

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct TalkProbes : ProbeWorld {
    void SetUp() override {
        ProbeWorld::SetUp();
        probe_fakes::reset();
        std::memset(PlayerTable_GameRecord(0), 0, kPlayerGameRecordBytes);
    }
};

TEST_F(TalkProbes, TheBuddyTriggerActsFromFrame60WithAPressedEachFrame) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_BUDDY_TRIGGER", "1");
        env_set("VORNAX_TRACE_BUDDY", "1");
        Player* player = make_player();
        player->serialId = 0x55;
        fBase_c* buddy = make(kBuddyClass);
        g_buddies[buddy] = {3, 1, 0};
        StderrCapture err;
        for (int f = 0; f < 60; ++f) probe_buddy_trigger(f);
        c.eq(err.text(), std::string(), "nothing before frame 60");
        c.eq(g_talk_armed.size(), size_t(0), "not touched before frame 60");
        probe_buddy_trigger(60);
        c.eq(g_talk_armed[buddy], 0x55u, "touched by the player");
        c.eq(g_state0_runs, 1, "the state-0 step ran");
        c.eq(int(probe_local_pressed() & 1), 1, "A pressed");
        probe_buddy_trigger(61);
        c.eq(g_state0_runs, 2, "again while the talk is not entered");
        const std::string text = err.text();
        c.eq(occurrences(text, "armed talk detection"), size_t(1), text);
        c.expect(text.find("  [buddy] f61 bstate=3 bsub=1 pstep=0 talkstate=-1 msg=0 pressed=001&3=1 cam154=00000000\n") !=
                     std::string::npos,
                 text);
    });
}

TEST_F(TalkProbes, TheSignTriggerTurnsTheSignToThePlayerAndRunsItsTalkStep) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_SIGN_TRIGGER", "1");
        Player* player = make_player();
        player->serialId = 0x66;
        player->position = {100 << 12, 0, 0};
        player->rotation[1] = u16(-0x4000);  // facing the sign at the origin
        player->mCurrentState = player_state_object_by_index(ST_WAIT);
        closest_player_cache().closest = player;
        auto* sign = build<SignPost>(kSignPostClass);
        sign->steps = 1;  // standing above the ground
        sign->param = 0x10;
        StderrCapture err;
        probe_sign_trigger(59);
        c.eq(sign->cylinder.hitOwnerId, 0u, "nothing before frame 60");
        probe_sign_trigger(60);
        c.eq(sign->cylinder.hitOwnerId, 0x66u, "the player is the toucher");
        c.expect(sign->cylinder.hitFlags & 0x8000000, "the read touch");
        c.eq(int(sign->rotation[1]), int(u16(Vec3_HorzAngle(&sign->position, &player->position))), "facing the player");
        c.eq(int(probe_local_pressed() & 1), 1, "A pressed");
        c.eq(sign->state, u32(kSignRead), "the sign's own tick took the touch as a read");
        c.expect(sign->reader.get() == player, "read by the player");
        c.expect(err.text().find("  [sign] f60 func_ov002_020bb520 returned 1, StartTalk ENTERED the talk: "
                                 "GetTalkState=") != std::string::npos,
                 err.text());
        closest_player_cache() = {};
    });
}

TEST_F(TalkProbes, TheSignYawIsHeldInState1Only) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_SIGN_YAW", "512");
        auto* sign = build<SignPost>(kSignPostClass);
        probe_sign_yaw();
        c.eq(int(sign->rotation[1]), 0, "standing: left alone");
        sign->state = kSignRead;
        probe_sign_yaw();
        c.eq(int(sign->rotation[1]), 512, "state 1: held");
    });
}

TEST_F(TalkProbes, APoundedPostIsFreedFromItsFrameAndTheTraceFollowsTheStates) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_GNARL_FREE", "10");
        env_set("VORNAX_TRACE_GNARL", "1");
        auto* post = make(300);
        post->serialId = 0x1234;
        actor_list_head() = actor_list_tail() = nullptr;
        // The post is found by its unique id on the actor list.
        ActorListNode* node = &post->actorNode;
        node->owner = post;
        actor_list_head() = actor_list_tail() = node;
        auto* gnarl = make(kChainGnarlClass);
        g_gnarls[gnarl] = {1, 0, 1, 0, 0, 0x1234};
        g_posts[post] = 3;
        StderrCapture err;
        probe_chain_gnarl(9);
        c.eq(g_posts[post], 3, "not before its frame");
        probe_chain_gnarl(10);
        c.eq(g_posts[post], 0, "freed");
        for (int f = 11; f < 80; ++f) {
            if (f == 30) g_gnarls[gnarl].sub = 2;
            probe_chain_gnarl(f);
        }
        const std::string text = err.text();
        c.eq(occurrences(text, "(post pounded)"), size_t(1), text);
        c.expect(text.find("  [gnarl] f10 post +0x31e 3 -> 0 (post pounded)\n") != std::string::npos, text);
        c.expect(text.find("  [gnarl] f9 state=1 sub=0 ") != std::string::npos, text);
        c.expect(text.find("  [gnarl] f30 state=1 sub=2 ") != std::string::npos, text);
        c.eq(occurrences(text, "  [gnarl] f"), size_t(3), "f9 and f30 traced, f10 freed:\n" + text);
    });
}

}  // namespace
