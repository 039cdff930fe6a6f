// The cartridge's frame state as the host keeps it (the phase id and the
// phase-6 step count, which is the host frame number), the cross-check of that
// count against the host loop's own counter, the render phase, and the census
// lines of the cartridge loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/boot/cartridge_main.h"
#include "hosting/image_band.h"
#include "hosting/entries/special_entries.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"

namespace {

// data_0209d50c, the cartridge loop's phase: the world's, so in the image.
struct PhaseWord {
    // Written as 5 by render_phase_step and as 6 by frame_crosscheck_tick; data_0209d50c() hands
    // out a reference, so callers can store other phases.
    u32 phase_id;
};
VX_IMAGE_BAND_OBJECT(PhaseWord, vx_cartridge_phase, 16);

// `steps` is also the host frame number, so it advances whether or not the check is on.
struct CrossCheck {
    bool on;
    const char* name = "none";
    s32 steps;
    s32 reads;
    s32 blink_start;
    s32 held;
    s32 rewinds;
};
CrossCheck g_check;

struct RenderCensus {
    bool registered;
    u32 calls;
    u32 with_block;
    u32 tables;
    // Table addresses in order of first sight, with their call counts at the same index in
    // `count`.
    u32 table[8];
    u32 count[8];
};
RenderCensus g_render = {};

struct LoopCensus {
    bool registered;
    u32 phase17_calls;
    u32 phase7_calls;
    u32 latch_rises;
    u32 zeroed_frames;
    u32 last_state;
};
LoopCensus g_loop = {};

// Read once and kept for the process; unset or anything other than exactly "0" means on.
bool crosscheck_switch() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_FRAME_CROSSCHECK");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

// Runs at process exit and reads an entry out of each recorded table, so those tables must still
// be readable then.
void render_report() {
    std::fprintf(stderr, "[k2render] phase 5 func_02019404: %u call(s), %u with a graphics block current, %u block table(s):",
                 g_render.calls, g_render.with_block, g_render.tables);
    for (u32 i = 0; i < g_render.tables; ++i) {
        const auto* table = p32_widen<const GraphicsBlockSeat>(g_render.table[i]);
        std::fprintf(stderr, " vt %p word1 %p x%u", static_cast<const void*>(table),
                     reinterpret_cast<void*>(table->get<graphics_slot::RenderBeat>()), g_render.count[i]);
    }
    std::fputc('\n', stderr);
}

void loop_report() {
    u32 set_forward = 0, at_end = 0;
    fader_census_counts(&set_forward, &at_end);
    std::fprintf(stderr,
                 "[loopin2] level loop: phase 0x17 func_02023498 %u call(s), phase 7 func_0201a4bc %u call(s), %d frame(s) of the ROM's phase-6 account; soft-reset latch rose %u time(s), PadData / TouchInfo / Ctrl zeroed on %u frame(s) (func_0203bc50, func_0203bb14, ResetInput); dScene_c::BeforeBehavior's latch branch: FaderBrightness::SetForwardTime %u, IsAtEnd %u\n",
                 g_loop.phase17_calls, g_loop.phase7_calls, static_cast<int>(g_check.steps), g_loop.latch_rises,
                 g_loop.zeroed_frames, set_forward, at_end);
}

// Both callers go through here, and the flag keeps the exit report from being registered, and so
// printed, more than once.
void loop_census_register() {
    if (g_loop.registered) return;
    g_loop.registered = true;
    std::atexit(loop_report);
}

}  // namespace

u32& data_0209d50c() { return vx_cartridge_phase.phase_id; }
s32 host_frame_count() { return g_check.steps; }

// Starts a new account. The blink clock is not reset but sampled, and later readings are taken
// relative to that sample. The render and loop censuses carry on across calls.
void frame_crosscheck_begin(const char* name) {
    g_check.steps = 0;
    g_check.reads = 0;
    g_check.held = 0;
    g_check.rewinds = 0;
    g_check.blink_start = game_blink_clock();
    g_check.name = name ? name : "loop";
    g_check.on = crosscheck_switch();
    std::fprintf(stderr,
                 "[rom-frame] %s: the harness reads the ROM's frame state from here (phase id data_0209d50c, phase-6 step count); cross-check against the host counter is %s\n",
                 g_check.name, g_check.on ? "ON" : "OFF");
}

void frame_crosscheck_tick() {
    vx_cartridge_phase.phase_id = 6;
    ++g_check.steps;
    // Recomputed from the totals on each tick, not accumulated: with a start of 40, 10 steps and a
    // clock now at 48, held is 10 - (48 - 40) = 2.
    g_check.held = g_check.steps - (game_blink_clock() - g_check.blink_start);
}

s32 frame_crosscheck_read(s32 host_frame, const char* reader) {
    // With the check off, the caller's number is ignored and the read is not counted.
    if (!g_check.on) return g_check.steps;
    ++g_check.reads;
    if (host_frame != g_check.steps) {
        std::fprintf(stderr,
                     "[frame-crosscheck] MISMATCH in %s at reader '%s': the ROM's frame state says %d, the host loop's counter says %d (blink clock %d, suppressed %d, rewinds %d). The frame boundary moved; this is the finding.\n",
                     g_check.name, reader ? reader : "?", g_check.steps, host_frame,
                     game_blink_clock() - g_check.blink_start, g_check.held, g_check.rewinds);
        // std::exit also runs the registered census reports, so those lines follow the mismatch
        // message.
        std::fflush(stderr);
        std::fflush(stdout);
        std::exit(90);
    }
    return g_check.steps;
}

void frame_crosscheck_rewind(s32 frame) {
    std::fprintf(stderr, "[rom-frame] %s: rollback moved the host counter %d -> %d; re-anchoring the ROM frame number with it\n",
                 g_check.name, g_check.steps, frame);
    // Without this, the first checked read after a rollback would find the two counters apart and
    // end the process. The blink start stays as it was, and `held` is refreshed at the next tick.
    g_check.steps = frame;
    ++g_check.rewinds;
}

// The "0 disagreements" in the text is fixed because a mismatch ends the process in
// frame_crosscheck_read before this can be reached.
void frame_crosscheck_end() {
    std::fprintf(stderr,
                 "[frame-crosscheck] %s: %s -- %d frames, %d reads verified, 0 disagreements; blink clock stepped %d of them, %d suppressed by the port's pause, %d rollback re-anchor(s)\n",
                 g_check.name, g_check.on ? "PASS" : "OFF", g_check.steps, g_check.reads,
                 game_blink_clock() - g_check.blink_start, g_check.held, g_check.rewinds);
}

void func_02019404() {
    void* block = game_current_graphics_block();
    if (!block) return;
    // A block whose seat has no render entry is passed over, just like a missing block.
    if (auto* beat = seated_entry<graphics_slot::RenderBeat>(block)) beat(block);
}

void render_phase_step() {
    if (!g_render.registered) {
        g_render.registered = true;
        std::atexit(render_report);
    }
    ++g_render.calls;
    if (void* block = game_current_graphics_block()) {
        ++g_render.with_block;
        // Word 0 of the block is its seat, so blocks sharing a table are counted together.
        const u32 table = *static_cast<const u32*>(block);
        u32 i = 0;
        while (i < g_render.tables && g_render.table[i] != table) ++i;
        if (i < g_render.tables) {
            ++g_render.count[i];
        } else if (g_render.tables < 8) {
            // Only the first eight distinct tables get a row. Calls with a ninth still raise
            // `with_block`, so the row counts can add up to less than that total.
            g_render.table[g_render.tables] = table;
            g_render.count[g_render.tables++] = 1;
        }
    }
    // Set before the call, so that code run by the render entry already sees phase 5.
    vx_cartridge_phase.phase_id = 5;
    func_02019404();
}

void soft_reset_latch_report(s32 frame, bool latch_up, u32 held_before, u32 held_after) {
    loop_census_register();
    ++g_loop.phase17_calls;
    // Sampled after the step being reported, whereas `latch_up` is the caller's word on whether
    // the latch held. Words that are set while `latch_up` is false therefore count as a rise.
    const u32 first = data_0209f1e0(), second = data_0209f1dc();
    void* fade = game_current_fader();
    if (latch_up)
        ++g_loop.zeroed_frames;
    else if (first || second)
        ++g_loop.latch_rises;
    // Packs the three facts into one word for comparison: first 1, second 2 and a fader present
    // give 0x10201. Only the low byte of each reset word takes part.
    const u32 state = (fade ? 1u << 16 : 0) | ((second & 0xFF) << 8) | (first & 0xFF);
    // Prints on a change or while the latch is up, which keeps steady frames quiet. `last_state`
    // starts at 0, so a first call with nothing set prints nothing.
    if (state != g_loop.last_state || latch_up) {
        std::fprintf(stderr,
                     "[loopin2] f%d soft-reset words after func_02023498: data_0209f1e0=%u data_0209f1dc=%u fade=%p | held %04x -> %04x%s\n",
                     static_cast<int>(frame), first, second, fade, held_before, held_after,
                     latch_up ? " (the latch was up: PadData, TouchInfo and the Ctrl records zeroed)" : "");
        std::fflush(stderr);
    }
    g_loop.last_state = state;
}

// Only counts the sleep phase; the sleep itself is not done here.
void loop_census_sleep() {
    loop_census_register();
    ++g_loop.phase7_calls;
}
