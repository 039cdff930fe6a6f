// The frame loop's calls of the per-frame probes: before the game tick the
// trigger and versus probes, after it the traces and, on frame 90 of the
// level, the message probe, with the message text layer's account then and
// 30 frames on. Level frames only (the scene runs call none).
#include <cstdio>

#include "diag/probes/adventure_probes.h"
#include "diag/probes/probe_input.h"
#include "diag/probes/rabbit_probes.h"
#include "diag/probes/talk_probes.h"
#include "diag/probes/trace_probes.h"
#include "diag/probes/versus_probes.h"
#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/selftest/text_layer_summary.h"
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

namespace {

constexpr int kMessageLayerFrames = 30;

// The message box's text layer (engine A's BG3) as the probe's message finds it.
void report_message_layer(int frame) {
    const TextLayerSummary s = text_layer_summary(0);
    std::fprintf(stderr, "[probe] f%d message text layer marked=%u/%u hash=%08x\n", frame, s.marked, s.entries, s.hash);
}

}  // namespace

void message_probes(FramePass& p) {
    const int frame = static_cast<int>(p.state.frame);
    probe_vs_stars(frame);
    probe_trace_msg(frame);
    probe_trace_cannon(frame);
    probe_trace_rabbit_key(frame);
    static bool opened = false;
    static int opened_at = -1;
    if (!opened && frame == kMessageFrame) {
        const int id = probe_message_id();
        if (id >= 0 && p.state.player) {
            opened = true;
            opened_at = frame;
            report_message_layer(frame);
            probe_message_camera(static_cast<Player*>(p.state.player), id);
        }
    }
    // The box has opened and printed its first page by then.
    if (opened_at >= 0 && frame == opened_at + kMessageLayerFrames) report_message_layer(frame);
}
