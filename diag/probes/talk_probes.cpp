/*
 * Steps talk partners and the chain gnarl's post from a per-frame call, and prints what happens on
 * standard error. Each probe looks its actors up afresh, returns when its switch, an actor or its
 * view is absent, and keeps its progress in function statics. The buddy and sign triggers arm the
 * partner, press A and run the partner's own step, frame after frame, until the player's
 * GetHoldKind is no longer negative. That value is the sign of a running talk throughout.
 */
#include "diag/probes/talk_probes.h"

#include <cstdio>
#include <cstdlib>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "platform/env.h"
#include "src/framework/fx_math.h"
#include "src/message/text_services.h"
#include "src/player/player.h"
#include "diag/actors/actor_audits.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

namespace {

// Both talk triggers do nothing before this frame.
constexpr int kFirstFrame = 60;
// The longest gap, in frames, between two gnarl lines when its state stands still.
constexpr int kTraceEvery = 60;

// The result is null when the list holds no player, so each caller tests it.
Player* list_player() { return static_cast<Player*>(actor_list_find_class_count(kPlayerClass).actor); }
int message_active() { return (text_flags_word() & 0x80000000u) ? 1 : 0; }

// Positions carry 12 fraction bits. The difference is taken in 64 bits, so it cannot overflow,
// then cut to whole units: differences of 0x3000 and 0x4000 become 3 and 4, and the distance is 5.
// Height is left out.
s32 horizontal_distance(const Vec3& a, const Vec3& b) {
    const s64 dx = (static_cast<s64>(a.x) - b.x) >> 12, dz = (static_cast<s64>(a.z) - b.z) >> 12;
    return static_cast<s32>(Sqrt64(static_cast<u64>(dx * dx + dz * dz)));
}

}  // namespace

void probe_buddy_trigger(int frame) {
    if (!probe_switch("VORNAX_BUDDY_TRIGGER") || frame < kFirstFrame) return;
    fBase_c* buddy_actor = actor_list_find_class_count(kBuddyClass).actor;
    Player* player = list_player();
    TalkPartnerView v{};
    // A view that reports false ends the frame here, before anything is armed or pressed.
    if (!buddy_actor || !player || !buddy_view(buddy_actor, &v)) return;
    static bool armed = false, entered = false, cannon = false;
    // Until the talk is entered, the partner is armed again on each frame; armed only limits the
    // message to one line.
    if (!entered) {
        buddy_arm_talk(buddy_actor, player->serialId);
        if (!armed) {
            armed = true;
            std::fprintf(stderr,
                         "  [buddy] f%d armed talk detection: buddy %p, player %p (uid 0x%x); state-0 main will run the real Player::StartTalk\n",
                         frame, static_cast<void*>(buddy_actor), static_cast<void*>(player), player->serialId);
        }
        // The press goes in before the buddy's main runs, so that same call can act on it. If the
        // hold kind is still negative afterwards, the next frame tries again.
        if (player->GetHoldKind() < 0) {
            probe_press_a();
            buddy_state0_main(buddy_actor);
            if (player->GetHoldKind() >= 0) {
                entered = true;
                std::fprintf(stderr, "  [buddy] f%d StartTalk ENTERED the talk: GetTalkState=%d\n", frame,
                             player->GetHoldKind());
            }
        }
    } else if (probe_switch("VORNAX_BUDDY_OPENCANNON") && !cannon && player->GetHoldKind() < 0) {
        // Reached once, on a later frame than the talk's start, when the hold kind has gone
        // negative again.
        cannon = true;
        buddy_set_state(buddy_actor, 2);
        std::fprintf(stderr,
                     "  [buddy] f%d talk over (camera cleared the talk latch itself), buddy -> OpenCannon state; its main runs the real OpenCannonInCurLevel\n",
                     frame);
    }
    if (probe_switch("VORNAX_TRACE_BUDDY")) {
        // The view is read again because the steps above may have changed the buddy's state since
        // the first read.
        buddy_view(buddy_actor, &v);
        const u16 pressed = probe_local_pressed();
        std::fprintf(stderr, "  [buddy] f%d bstate=%d bsub=%d pstep=%d talkstate=%d msg=%d pressed=%03x&3=%d cam154=%08x\n",
                     frame, v.state, v.sub, player->mStep, player->GetHoldKind(), message_active(), pressed,
                     pressed & 3, camera_flag_word());
    }
}

void probe_sign_trigger(int frame) {
    if (!probe_switch("VORNAX_SIGN_TRIGGER") || frame < kFirstFrame) return;
    fBase_c* sign_actor = actor_list_find_class_count(kSignPostClass).actor;
    Player* player = list_player();
    TalkPartnerView v{};
    if (!sign_actor || !player || !sign_view(sign_actor, &v)) return;
    auto* sign = static_cast<dActor_c*>(sign_actor);
    // The trace stands before the latch test, so its lines go on after the talk has started.
    if (probe_switch("VORNAX_TRACE_SIGN")) {
        static bool traced = false;
        static s32 last_distance = 0;
        const s32 distance = horizontal_distance(player->position, sign->position);
        // The change is 0 on the first traced frame, when there is no earlier distance. After that
        // it is signed: from 50 to 47 gives -3, the player coming nearer.
        const s32 change = traced ? distance - last_distance : 0;
        traced = true;
        last_distance = distance;
        std::fprintf(stderr,
                     "  [sign] f%d state=%d sub=%d talk=%d msgActive=%d box=%d yaw=%04x dist=%d step=%d spd=%d sign=(%d,%d,%d) param=0x%x\n",
                     frame, v.state, v.sub, player->GetHoldKind(), message_active(), message_box_state().state,
                     player->rotation[1], distance, change, probe_units(player->horzSpeed), probe_units(sign->position.x),
                     probe_units(sign->position.y), probe_units(sign->position.z), v.param);
    }
    static bool latched = false;
    if (latched) return;
    // A talk that is already running latches the probe without a press, so it does not disturb a
    // talk it did not start.
    if (player->GetHoldKind() >= 0) {
        latched = true;
        return;
    }
    sign_arm_talk(sign_actor, player);
    // Turns the sign to face the player before its talk step runs, whatever side the player stands
    // on.
    sign->rotation[1] = static_cast<u16>(Vec3_HorzAngle(&sign->position, &player->position));
    probe_press_a();
    // The step needs the armed touch, the yaw and the press from the lines above, so it comes
    // last. A step that starts no talk leaves latched false, and all of it is repeated next frame.
    const s32 result = sign_talk_step(sign_actor);
    if (player->GetHoldKind() >= 0) {
        latched = true;
        std::fprintf(stderr,
                     "  [sign] f%d func_ov002_020bb520 returned %d, StartTalk ENTERED the talk: GetTalkState=%d\n", frame,
                     result, player->GetHoldKind());
    }
}

void probe_sign_yaw() {
    const char* text = env_get("VORNAX_SIGN_YAW");
    if (!text) return;
    fBase_c* sign_actor = actor_list_find_class_count(kSignPostClass).actor;
    TalkPartnerView v{};
    // The yaw is held only while the sign's state is 1; the view must succeed first, since it
    // fills the state tested here.
    if (!sign_actor || !sign_view(sign_actor, &v) || v.state != 1) return;
    // The text is read as decimal and wraps to 16 bits: "-16384" becomes 0xC000, while "0x4000"
    // stops at the x and gives 0.
    static_cast<dActor_c*>(sign_actor)->rotation[1] = static_cast<u16>(std::strtol(text, nullptr, 10));
}

// Freeing and tracing have separate switches, and either one works without the other.
void probe_chain_gnarl(int frame) {
    const char* free_at = env_get("VORNAX_GNARL_FREE");
    const bool trace = probe_switch("VORNAX_TRACE_GNARL");
    if (!free_at && !trace) return;
    fBase_c* gnarl_actor = actor_list_find_class_count(kChainGnarlClass).actor;
    GnarlView g{};
    if (!gnarl_actor || !gnarl_view(gnarl_actor, &g)) return;
    auto* gnarl = static_cast<dActor_c*>(gnarl_actor);
    // The post is looked up by its id on each call rather than kept as a pointer, as it may be
    // gone. Without a post, pounded is -1 and the clearing below is skipped.
    fBase_c* post = dActor_c::FindWithUniqueId(g.postId);
    const s32 pounded = post ? gnarl_post_pounded(post) : -1;
    // Holds from the given frame onward, so a post that is pounded again later is cleared again.
    if (free_at && frame >= std::strtol(free_at, nullptr, 10) && pounded > 0) {
        std::fprintf(stderr, "  [gnarl] f%d post +0x31e %d -> 0 (post pounded)\n", frame, pounded);
        gnarl_post_pounded_clear(post);
    }
    if (!trace) return;
    static bool seen = false;
    static s32 last_state, last_sub;
    static int last_frame;
    // A line comes at once when state or sub changes, else after 60 frames: one printed at frame
    // 120 is followed by one at 180. The last values count only once seen is set.
    if (seen && g.state == last_state && g.sub == last_sub && frame - last_frame < kTraceEvery) return;
    seen = true;
    last_state = g.state;
    last_sub = g.sub;
    last_frame = frame;
    // The post's count is read again here, so a clear made above shows in the same frame's line.
    std::fprintf(stderr,
                 "  [gnarl] f%d state=%d sub=%d yaw=%6d tgtAng=%6d landed=%d y=%d floor=%d freed=%d post31e=%d\n", frame,
                 g.state, g.sub, static_cast<s16>(gnarl->rotation[1]), static_cast<s16>(gnarl->HorzAngleToCPlayer()),
                 g.landed, probe_units(gnarl->position.y), probe_units(g.floor), g.freed,
                 post ? gnarl_post_pounded(post) : -1);
}

// What the probes read of the game camera: its flag word.
u32 camera_flag_word() {
    // Gives 0 when the current camera is not a game camera, which reads the same as a camera with
    // no flag set.
    const Camera* c = as_game_camera(game_current_camera());
    return c ? c->mFlags : 0;
}
