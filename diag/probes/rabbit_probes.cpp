/*
 * Drives the rabbit through a grab or a swallow without real play and prints to stderr what came
 * of it. From its start frame on, each probe looks up the rabbit and the player on the actor list,
 * sets the level's live bit, marks the rabbit as touched or eaten and runs one of the rabbit's own
 * steps. The holder word, read back through a view, tells whether the game's code took the bait.
 * Progress is kept in function statics, so one-time steps happen once per process, even if another
 * rabbit appears later.
 */
#include "diag/probes/rabbit_probes.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "platform/env.h"
#include "hosting/states/state_member_fn.h"
#include "qvo/backup/backup_services.h"
#include "src/player/player.h"
#include "diag/actors/actor_audits.h"

namespace {

constexpr long kSwallowFrame = 90, kTriggerFrame = 60;
// Tested in word 2 of the level block, whereas kRabbitCarried is tested in the rabbit's own actor
// flags.
constexpr u32 kRabbitLive = 0x20000;
constexpr u32 kRabbitCarried = 0x4000;
constexpr int kHoldFrames = 60, kRabbitLineEvery = 120, kArmEvery = 60, kArmFirstLines = 5;
// The rabbit's rows the hold trace names by their records: its run (06ac),
// landing (06bc), caught (06cc) and idle (068c) rows.
constexpr u32 kRowIdle = 0, kRowRun = 2, kRowLand = 3, kRowCaught = 4;
constexpr s32 kAnimGrab = 0x2f, kAnimLift = 0x86, kAnimCrawlTalk = 100;

u32 level_flags() {
    const u32* block = data_0209caa0();
    return block ? block[2] : 0;
}

// Whether the player is in the state record known by the low half of its
// cartridge address (0 while no record is known by it).
int in_record(const Player* p, u16 low) {
    // The null check comes first because a player without a state would otherwise match a record
    // that is not known.
    const void* record = player_state_record(low);
    return record && p->mCurrentState.get() == record ? 1 : 0;
}

// The states from which the player may grab or start a talk.
int grab_gate(const Player* p) {
    // One matching state is enough. The trigger only prints this answer; it arms the grab whatever
    // the result.
    for (PlayerStateId s : {ST_WALK, ST_WAIT, ST_CROUCH, ST_CRAWL, ST_CARRY, ST_LAND, ST_GROUND_POUND, ST_PUSH, ST_TALK})
        if (p->IsInState(s)) return 1;
    return 0;
}

int anim_finished(const Player* p) {
    u32 length = 0, current = 0;
    probe_body_anim(p, &length, &current);
    // Frames count from 0, so an animation of 30 frames is finished at frame 29. Length 0 means
    // there is no model and gives 0.
    return length && current + 1 >= length ? 1 : 0;
}

// Keeps the low 32 bits of a pointer so that it can be printed with %d; the result is no longer
// usable as an address.
s32 word_of(const void* pointer) { return s32(u32(reinterpret_cast<std::uintptr_t>(pointer))); }

void hold_lines(int frame, const Player* p, const RabbitTriggerView& v) {
    const RabbitTriggerWords w = rabbit_trigger_words(p);
    const void* state = p->mCurrentState.get();
    std::fprintf(stderr,
                 "  [hold] f%d st370=%p step6e3=%d held358=%d 0c0434=%d isanim2f=%d isanim86=%d finished=%d willhit6=%d rb0xb0=0x%08x carried=%d\n",
                 frame, state, p->mStep, word_of(p->mHeldObj.get()), in_record(p, 0x0434),
                 p->IsPlayingAnim(kAnimGrab) ? 1 : 0, p->IsPlayingAnim(kAnimLift) ? 1 : 0,
                 anim_finished(p), w.willhit6, v.flags, (v.flags & kRabbitCarried) ? 1 : 0);
    std::fprintf(stderr,
                 "  [talkgate] f%d p370=%p talk46c=%d s13c=%d s154=%d s4e4=%d s514=%d s364=%d s424=%d s5a4=%d s43c=%d noctl709=%d kind70a=%d\n",
                 frame, state, p->GetHoldKind(), in_record(p, 0x013c), in_record(p, 0x0154), in_record(p, 0x04e4),
                 in_record(p, 0x0514), in_record(p, 0x0364), in_record(p, 0x0424), in_record(p, 0x05a4),
                 in_record(p, 0x043c), p->mIsNoControl, p->mSpecialKind);
    // The state is checked for null before the comparison, since rabbit_state_record can also
    // answer null and two nulls must not read as the run row.
    std::fprintf(stderr, "  [rbstate] f%d +364=%p is06ac=%d mainfn=0x%08x maindelta=%d animcur=%d animspd=%d anim100=%d\n",
                 frame, v.state, v.state && v.state == rabbit_state_record(kRowRun) ? 1 : 0, v.mainFn, v.mainDelta,
                 v.animFrame, v.animSpeed, p->IsPlayingAnim(kAnimCrawlTalk) ? 1 : 0);
}

void first_hold_lines(const RabbitTriggerView& v) {
    std::fprintf(stderr, "  [rbstate] 06ac=%p 06bc=%p 06cc=%p 068c=%p\n", rabbit_state_record(kRowRun),
                 rabbit_state_record(kRowLand), rabbit_state_record(kRowCaught), rabbit_state_record(kRowIdle));
    const auto* caught = static_cast<const ActorState*>(rabbit_state_record(kRowCaught));
    std::fprintf(stderr, "  [rbstate] caught main=0x%08x init=0x%08x animlen=%d\n", caught ? caught->main.function : 0u,
                 caught ? caught->init.function : 0u, v.animLength);
}

// The level flag that lets the rabbit tick; true when it was clear.
bool make_rabbit_live() {
    u32* block = data_0209caa0();
    // Without a level block the answer is false as well, so the callers print their line only on a
    // frame that really set the bit. If the game clears the bit, the next frame sets it again.
    if (!block || (block[2] & kRabbitLive)) return false;
    block[2] |= kRabbitLive;
    return true;
}

}  // namespace

void probe_rabbit_trigger(int frame) {
    const char* text = env_get("VORNAX_RABBIT_TRIGGER");
    if (!text) return;
    long from = std::strtol(text, nullptr, 10);
    // Text that strtol reads as 0, such as "on", starts the probe at frame 60; "1" starts it at
    // frame 1 and "200" at frame 200.
    if (from < 1) from = kTriggerFrame;
    if (frame < from) return;
    fBase_c* rabbit = actor_list_find_class_count(kRabbitClass).actor;
    Player* player = static_cast<Player*>(actor_list_find_class_count(kPlayerClass).actor);
    RabbitTriggerView v{};
    if (!rabbit || !player || !rabbit_trigger_view(rabbit, &v)) return;
    if (make_rabbit_live())
        std::fprintf(stderr,
                     "  [rabbit] f%d set data_0209caa0[2] |= 0x20000 (stands in for the CirropBro intro func_ov085_0212e2ec; without it Rabbit::Behavior returns at its own line 53 and the actor never ticks)\n",
                     frame);
    static bool param_done = false, glow_done = false;
    // Applied once, on the first frame that has both actors. Base 0 lets the value be written as
    // decimal, 0x hex or octal with a leading 0.
    if (const char* value = env_get("VORNAX_RABBIT_PARAM"); value && !param_done) {
        param_done = true;
        const s32 kind = s32(std::strtol(value, nullptr, 0));
        rabbit_set_kind(rabbit, kind);
        std::fprintf(stderr, "  [rabbit] f%d rabbit+0x43c := %d (course variant instead of the castle key rabbit)\n",
                     frame, kind);
    }
    if (probe_switch("VORNAX_RABBIT_GLOW") && !glow_done) {
        glow_done = true;
        rabbit_set_gold(rabbit);
        std::fprintf(stderr, "  [rabbit] f%d rabbit+0x429 := 1 (glowing marker)\n", frame);
    }

    static bool grabbed = false, release_told = false, first_hold = true;
    static int tries = 0, grab_frame = 0;
    // Read again because the kind and gold bytes may have changed since the first view.
    rabbit_trigger_view(rabbit, &v);
    // Clearing `grabbed` here lets the branch below arm a new grab within the same frame. The
    // release line is printed for the first release only.
    if (grabbed && !v.holder && probe_switch("VORNAX_RABBIT_REGRAB")) {
        if (!release_told) {
            release_told = true;
            std::fprintf(stderr, "  [rabbit] f%d rabbit released (+0x45c = 0), re-arming the grab stand-in\n", frame);
        }
        grabbed = false;
    }
    if (!grabbed) {
        // The grab is noticed at the start of a frame: a holder set by rabbit_step below is
        // reported on the next one.
        if (v.holder) {
            grabbed = true;
            grab_frame = frame;
            std::fprintf(stderr,
                         "  [rabbit] f%d GRABBED: Player::TryGrab succeeded, rabbit+0x45c = %p (the field the stale comment in Ov085_Rabbit_b8dc says nothing writes)\n",
                         frame, v.holder);
        } else {
            rabbit_arm_grab(rabbit, player);
            ++tries;
            // Prints tries 1 to 5, then 60, 120 and so on. The view is taken after the touch was
            // armed and before the step, so the line shows what the step is about to work with.
            if (tries <= kArmFirstLines || tries % kArmEvery == 0) {
                const u32 flags = level_flags();
                const RabbitTriggerWords w = rabbit_trigger_words(player);
                rabbit_trigger_view(rabbit, &v);
                std::fprintf(stderr,
                             "  [rabbit] f%d arming grab (try %d): holding=%d grabbable=%d b0=0x%08x animcur=%d lvlf2f8=%d caa0_2=0x%08x bit20000=%d rb428=%d rb440=%d pl6d9=%d st574=%d st67c=%d st5bc=%d p6e2=%d\n",
                             frame, tries, player->mHeldObj.get() ? 1 : 0, grab_gate(player), v.flags, v.animFrame,
                             w.lvlf2f8, flags, (flags & kRabbitLive) ? 1 : 0, v.waiting, v.character, w.pl6d9,
                             in_record(player, 0x0574), in_record(player, 0x067c), in_record(player, 0x05bc), w.p6e2);
            }
            // Has to follow rabbit_arm_grab: this step is the one that meets the freshly set
            // touch.
            rabbit_step(rabbit);
        }
    } else if (frame - grab_frame <= kHoldFrames) {
        // Runs on the frames after the grab: for a grab seen on frame 100, that is frames 101 to
        // 160. A regrab starts the span anew, but the record lines stay printed once.
        if (first_hold) {
            first_hold = false;
            first_hold_lines(v);
        }
        hold_lines(frame, player, v);
    }

    static bool said = false;
    static const void* last_state = nullptr;
    static s32 last_step = 0, last_talk = 0;
    static int last_frame = 0;
    // The step above may have moved the rabbit to another state, so the summary works from a new
    // view.
    rabbit_trigger_view(rabbit, &v);
    const s32 talk = player->GetHoldKind();
    // A line appears when the state, step or talk word changes, or 120 frames after the last line:
    // with no change, frame 200 is followed by frame 320. Changes in the other printed words do
    // not bring a line forward.
    if (said && v.state == last_state && v.step == last_step && talk == last_talk &&
        frame - last_frame < kRabbitLineEvery)
        return;
    said = true;
    last_state = v.state;
    last_step = v.step;
    last_talk = talk;
    last_frame = frame;
    std::fprintf(stderr, "  [rabbit] f%d state=%p step=%d talk=%d +426=%d +427=%d +429=%d +43c=%d +45c=%p d660=%d\n",
                 frame, v.state, v.step, talk, v.mode, v.catchTalkStep, v.gold, v.kind, v.holder,
                 s32(probe_game_words().d660));
}

void probe_swallow(int frame) {
    if (!env_get("VORNAX_DINNET_SWALLOW")) return;
    // The variable's presence turns the probe on; a value below 1 or one that is no number means
    // frame 90.
    long from = probe_number("VORNAX_DINNET_SWALLOW");
    if (from < 1) from = kSwallowFrame;
    if (frame < from) return;
    fBase_c* rabbit = actor_list_find_class_count(kRabbitClass).actor;
    Player* player = static_cast<Player*>(actor_list_find_class_count(kPlayerClass).actor);
    RabbitView before{};
    // This view is taken before the rabbit is marked, so it can serve as the left side of the
    // before and after line.
    if (!rabbit || !player || !rabbit_view(rabbit, &before)) return;
    if (make_rabbit_live()) std::fprintf(stderr, "  [swallow] f%d rabbit made live (data_0209caa0[2] |= 0x20000)\n", frame);
    rabbit_mark_eaten(rabbit, player);
    static bool stepped = false, armed = false;
    static int calls = 0;
    if (!stepped) {
        stepped = true;
        // Called once per process; later frames only renew the mark and watch the holder word.
        const s32 result = rabbit_held_step(rabbit);
        RabbitView after{};
        rabbit_view(rabbit, &after);
        std::fprintf(stderr,
                     "  [swallow] f%d UpdateDinnetEat(rabbit) ret=%d  spit(0x107) %d->%d  timer(0x104) %d->%d  launchSpeed(0x98) %d->%d\n",
                     frame, result, before.spit, after.spit, before.timer, after.timer, before.launchSpeed,
                     after.launchSpeed);
        // Marked again so that the rabbit leaves this frame with the eaten bit set, whatever the
        // held step did with it.
        rabbit_mark_eaten(rabbit, player);
    }
    RabbitView now{};
    rabbit_view(rabbit, &now);
    if (now.holder) {
        if (!armed) {
            armed = true;
            std::fprintf(stderr,
                         "  [swallow] f%d REWARD ARMED: rabbit+0x45c = %p written by the Dinnet-eat branch (Rabbit::Behavior:149) -> key + caught dialogue reachable\n",
                         frame, now.holder);
        }
        return;
    }
    // Counts only the frames without a holder: a line comes on the 1st, 61st and 121st of them.
    if (calls++ % 60 == 0)
        std::fprintf(stderr, "  [swallow] f%d rabbit+0x45c still null (eat branch not taken)\n", frame);
}
