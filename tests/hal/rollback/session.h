// A rollback session for the ring's tests: the process's installed transport
// as the parent, a second end in the process as the child (its blocks late on
// a script), and a frame loop that serves a round, steps the synthetic world
// from it and runs the ring's calls as the program's frame loop does.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "platform/env.h"
#include "src/versus/vs_tag.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/hal/rollback/rollback_link.h"
#include "tests/hal/rollback/world.h"
#include "tests/support/fresh_process.h"

struct RbLate {
    u32 from;   // the child sends nothing while the parent serves rounds from ..
    u32 until;  // .. until this one; then it catches up
};

struct RbSession : RollbackLink {
    int frame = 0;
    std::vector<RbHashes> reference;  // the world after k rounds of true input
    std::vector<RbLate> late;
    // What the frames saw.
    int replays_ended = 0;
    int replays_matching = 0;
    std::string first_mismatch;
    std::vector<int> replayed_presented;  // per replayed frame of the last replay: 1 when it presented
    int quiet_frames = 0;                 // frames the tag mode was quiet
    int quiet_wrong = 0;                  // frames its quiet flag disagreed with the replay
    bool linked = false;

    // Links the two ends, then computes the reference over `rounds` rounds and
    // builds the world again (the transport's install seats the session's
    // request in the image, so the reference is taken after it).
    bool start(Checks& c, int salt, u32 rounds, unsigned seed = 11) {
        rb_world_build(seed);
        linked = link(c, salt);
        if (!t || !child) return false;
        rb_world_build(seed);
        for (u32 r = 0; r <= rounds; ++r) {
            reference.push_back(rb_hashes());
            const auto own = rb_record(0, r), peer = rb_record(1, r);
            rb_world_advance(own.data(), peer.data());
        }
        rb_world_build(seed);
        return linked;
    }

    bool withheld(u32 round) const {
        for (const RbLate& l : late)
            if (round >= l.from && round < l.until) return true;
        return false;
    }

    // One frame of the loop; `serve` false runs the ring's calls alone.
    void frame_once(bool serve = true) {
        const u32 r = rollback_current_round();
        if (!rollback_is_replaying() && !withheld(r))
            for (int i = 0; i < 400 && child->round <= r; ++i) {
                child->exchange_round(rb_record(1, child->round).data(), nullptr);
                if (child->round <= r) settle(1);
            }
        settle(2);
        rollback_mark_frame_start();
        const bool replayed = rollback_is_replaying() != 0;
        if (replayed) replayed_presented.push_back(rollback_replay_skips_render() ? 0 : 1);
        quiet_frames += VsTag_IsQuiet() ? 1 : 0;
        quiet_wrong += VsTag_IsQuiet() != replayed ? 1 : 0;
        if (serve) {
            const auto own = rb_record(0, r);
            if (t->exchange_round(own.data(), nullptr) == 1) rb_world_advance(own.data(), t->peer_record(1));
        }
        rollback_mark_presented();
        if (!replayed && rollback_is_replaying()) replayed_presented.clear();
        frame = rollback_frame(frame, 0);
        frame = rollback_det_step(frame, 0);
        if (replayed && !rollback_is_replaying()) {
            ++replays_ended;
            const u32 now = rollback_current_round();
            const RbHashes h = rb_hashes();
            if (now < reference.size() && h == reference[now])
                ++replays_matching;
            else if (first_mismatch.empty())
                first_mismatch = "round " + std::to_string(now) + ": " + rb_text(h) + " vs " +
                                 (now < reference.size() ? rb_text(reference[now]) : std::string("none"));
        }
        ++frame;
    }

    // Frames until the parent stands at `round` and no replay runs (bounded).
    void run_to(u32 round) {
        for (int i = 0; i < 4000 && (rollback_current_round() < round || rollback_is_replaying()); ++i) frame_once();
    }
};
