// The frame loop's calls of the per-frame probes: before the game tick the
// trigger and versus probes, after it the traces and, on frame 90 of the
// level, the message probe. Level frames only (the scene runs call none).
#include "diag/probes/adventure_probes.h"
#include "diag/probes/probe_input.h"
#include "diag/probes/rabbit_probes.h"
#include "diag/probes/talk_probes.h"
#include "diag/probes/trace_probes.h"
#include "diag/probes/versus_probes.h"
#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/startup/startup_state.h"

namespace {

constexpr int kMessageFrame = 90;

}  // namespace

void trigger_probes() {
    const int f = host_frame_count();
    probe_buddy_trigger(f);
    probe_star_trigger(f);
    probe_vs_king_drop(f);
    probe_feather_trigger(f);
    probe_vs_score(f);
    probe_vs_timer(f);
    probe_vs_breakall(f);
    probe_vs_hud(f);
    probe_sign_trigger(f);
    probe_approach_check();
    probe_sign_yaw();
    probe_chain_gnarl(f);
    probe_rabbit_trigger(f);
    probe_swallow(f);
    probe_key_spawn(f);
    probe_pilfro_spawn(f);
    probe_vs_overlap(f);
    probe_vs_mercy(f);
    probe_mercy_hit(f);
}

void message_probes(FramePass& p) {
    const int frame = static_cast<int>(p.state.frame);
    probe_vs_stars(frame);
    probe_trace_msg(frame);
    probe_trace_cannon(frame);
    probe_trace_rabbit_key(frame);
    static bool opened = false;
    if (!opened && frame == kMessageFrame) {
        const int id = probe_message_id();
        if (id >= 0 && p.state.player) {
            opened = true;
            probe_message_camera(static_cast<Player*>(p.state.player), id);
        }
    }
}
