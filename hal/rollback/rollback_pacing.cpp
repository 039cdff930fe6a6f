// Around the rollback ring in the frame loop: the switches, the timing of
// every real frame (a presented frame and the replayed frames run inside it),
// the rule that lets some replayed frames present so a long replay does not
// freeze the picture, and the summary at exit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace {

// Longer real frames are counted as outliers and kept out of the frame statistics, and a body this
// long does not enter the render estimate.
constexpr double kOutlierMs = 1000.0;
constexpr int kReplayStages = 8;

// Indexed by the stage number given to rollback_add_replay_stage, so the order must match the
// callers' numbering.
const char* const kReplayStageNames[kReplayStages] = {
    "replay PH_INPUT (tick)", "replay PH_CAMERA (exchange)", "replay PH_SUBMIT", "replay PH_RASTER",
    "replay PH_BLIT",         "replay PH_FRAME (loop body)", "replay func_0203df40 (ROM comms)", "replay sync_tick",
};

enum FrameStat { kReal, kBody, kBetween, kSound, kBoundary, kFrameStats };

// One real frame can span several passes of the loop: rollback_mark_frame_start opens it, the
// marks add to its sums, and rollback_frame closes it or leaves it open for the next replayed
// frame. `g` has static storage, so members without an initializer start at 0, which for the times
// means "not set".
struct Pacing {
    bool switches_read;
    RollbackSwitches switches;

    // The current frame and real frame.
    bool frame_replayed;  // the frame running was started inside a replay
    bool presenting;      // ... and presents
    // Set by rollback_frame at the end of one frame and used up by rollback_mark_frame_start at
    // the next.
    bool ask_present;     // the next frame presents
    bool last_presented_replay;
    double frame_start, last_present, real_start;
    double body, between, sound, boundary;
    // Running average, in ms, of a presented frame from its start to its present; 0 until the
    // first one is measured.
    double estimate;
    u32 unpresented_run;

    u64 real_frames, outliers, split;
    RollbackStat frame_stats[kFrameStats];
    RollbackStat stages[kReplayStages];

    RollbackLocalProbe local;
    u64 pauses;
    bool summary_registered;
    bool summary_printed;
};
Pacing g;

// The fallback serves only null or empty text; text without a leading number gives 0. Parsing
// stops at the first other character, so "12:40" gives 12 and the whole string can be passed for
// the first half.
int number(const char* text, int fallback) {
    if (!text || !*text) return fallback;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// "first[:second]"; the second stays as it is without a colon.
void pair(const char* name, int* first, int* second) {
    const char* v = env_get(name);
    if (!v || !*v) return;
    *first = number(v, *first);
    // An empty second half also keeps its value: "120:" sets only the first.
    if (const char* colon = std::strchr(v, ':')) *second = number(colon + 1, *second);
}

RollbackSwitches read_switches() {
    RollbackSwitches s;
    int pause = -1, pause_ms = 0;
    pair("VORNAX_ROLLBACK_PAUSE", &pause, &pause_ms);
    // A variable that is set but empty leaves `pause` at -1, so the pause stays off.
    if (env_get("VORNAX_ROLLBACK_PAUSE")) {
        s.pause_frame = pause;
        s.pause_ms = pause_ms < 0 ? 0 : pause_ms;
    }
    if (const char* v = env_get("VORNAX_ROLLBACK_DET"); v && *v) s.det_frame = number(v, -1);
    s.det_span = static_cast<int>(switch_number("VORNAX_ROLLBACK_DET_N", 8));
    if (s.det_span <= 0) s.det_span = 1;
    int every = 0, depth = 1;
    pair("VORNAX_ROLLBACK_FORCE", &every, &depth);
    // "30:4" gives every 30 with depth 4, and "30" alone keeps depth 1. An interval of 0 or less
    // turns forcing off, while the depth is at least 1.
    s.force_every = every > 0 ? every : 0;
    s.force_depth = depth <= 0 ? 1 : depth;
    s.local_probe = switch_present("VORNAX_ROLLBACK_LOCALPROBE");
    s.verbose = switch_present("VORNAX_ROLLBACK_VERBOSE");
    s.full_resim = switch_present("VORNAX_ROLLBACK_FULL_RESIM");
    s.actor_render = switch_present("VORNAX_ROLLBACK_ACTOR_RENDER");
    s.spread = static_cast<int>(switch_number("VORNAX_ROLLBACK_SPREAD", 0));
    if (s.spread < 0) s.spread = 0;
    // A value of 0 or less, or text that is no number, disables the budget rule, since
    // rollback_frame applies it only above 0.
    if (const char* v = env_get("VORNAX_ROLLBACK_BUDGET_MS"); v && *v) s.budget_ms = std::strtod(v, nullptr);
    s.det_skip = switch_present("VORNAX_ROLLBACK_DET_SKIP");
    s.det_dump = switch_present("VORNAX_ROLLBACK_DET_DUMP");
    s.probe = static_cast<int>(switch_number("VORNAX_ROLLBACK_PROBE", 0));
    return s;
}

void print_stat(const char* name, const RollbackStat& s) { rollback_stat_print(kRingLine, name, s); }

void close_real_frame(int frame) {
    const double now = rollback_now_ms();
    u64 rollbacks = 0, replayed = 0;
    rollback_frame_counts_take(&rollbacks, &replayed);
    if (g.real_start > 0) {
        const double took = now - g.real_start;
        // An outlier drops the whole sample, its parts included, so the statistics of the parts
        // cover the same frames as the total. The verbose line is still printed for it.
        if (took > kOutlierMs) {
            ++g.outliers;
        } else {
            g.frame_stats[kReal].add(took);
            g.frame_stats[kBody].add(g.body);
            g.frame_stats[kBetween].add(g.between);
            g.frame_stats[kSound].add(g.sound);
            g.frame_stats[kBoundary].add(g.boundary);
            ++g.real_frames;
        }
        if (g.switches.verbose)
            std::fprintf(stderr, "[rbf] f%d %.2f ms rb=%d replayed=%llu body=%.2f between=%.2f (sound %.2f) boundary=%.2f\n",
                         frame, took, static_cast<int>(rollbacks), static_cast<unsigned long long>(replayed), g.body,
                         g.between, g.sound, g.boundary);
    }
    // Clearing real_start is what lets the next rollback_mark_frame_start open a new real frame.
    // The other marks and sums go with it, so nothing carries over.
    g.real_start = 0;
    g.frame_start = 0;
    g.last_present = 0;
    g.body = g.between = g.sound = g.boundary = 0;
}

void summary_at_exit() { rollback_summary_print(); }

}  // namespace

// ---- Statistics ----

void RollbackStat::add(double value) {
    total += value;
    // The test for the first sample lets it set the maximum even if it is negative.
    if (count == 0 || value > max) max = value;
    ++count;
    // Only the first 4096 samples are kept. Later ones still count in the total, mean and maximum,
    // but no longer move the percentiles.
    if (kept < kRollbackKeptSamples) samples[kept++] = value;
}

void RollbackStat::percentiles(double* p50, double* p95) const {
    *p50 = *p95 = 0;
    if (kept == 0) return;
    // Static because 4096 doubles take 32 KiB of stack. All calls share it, so two threads must
    // not run this at once.
    static double sorted[kRollbackKeptSamples];
    std::copy(samples, samples + kept, sorted);
    // The copy is sorted and the kept samples keep their order. With 100 samples the picks are
    // indexes 50 and 95; with one sample both are index 0, so the index stays below `kept`.
    std::sort(sorted, sorted + kept);
    *p50 = sorted[kept / 2];
    *p95 = sorted[kept * 95 / 100];
}

void rollback_stat_print(RollbackStatLine line, const char* name, const RollbackStat& stat) {
    if (stat.count == 0) return;
    double p50 = 0, p95 = 0;
    stat.percentiles(&p50, &p95);
    const int n = static_cast<int>(stat.count);
    if (line == kProbeLine)
        std::fprintf(stderr, "[rb-probe] %-52s n=%4d mean %7.3f ms  p50 %7.3f  p95 %7.3f  max %7.3f\n", name, n,
                     stat.mean(), p50, p95, stat.max);
    else
        std::fprintf(stderr, "[rollback] %-34s n=%5d mean %7.3f ms  p50 %7.3f  p95 %7.3f  max %7.3f\n", name, n,
                     stat.mean(), p50, p95, stat.max);
}

double rollback_now_ms() { return static_cast<double>(monotonic_ns()) / 1e6; }

// ---- Switches ----

const RollbackSwitches& rollback_switches() {
    if (!g.switches_read) {
        g.switches = read_switches();
        g.switches_read = true;
    }
    return g.switches;
}

// The next rollback_switches() overwrites the same object, so references handed out earlier then
// show the new values.
void rollback_switches_reread() { g.switches_read = false; }

// ---- The frame loop's marks ----

void rollback_mark_frame_start() {
    const double now = rollback_now_ms();
    g.frame_start = now;
    g.frame_replayed = rollback_replaying_now();
    // A request to present applies only if the frame is a replayed one. It is cleared either way,
    // so it cannot carry over to a later replay.
    g.presenting = g.frame_replayed && g.ask_present;
    g.ask_present = false;
    // Only the first pass sets the start. Replayed frames that follow without a close in between
    // belong to the same real frame.
    if (g.real_start <= 0) g.real_start = now;
}

void rollback_mark_presented() {
    const double now = rollback_now_ms();
    g.last_present = now;
    // Adds up over all passes of the real frame, so the body figure includes its replayed frames.
    if (g.frame_start > 0) g.body += now - g.frame_start;
}

void rollback_add_sound_drain(double ms) { g.sound += ms; }

// Only the stages of replayed frames count.
void rollback_add_replay_stage(int stage, double ms) {
    // frame_replayed holds from rollback_mark_frame_start until rollback_frame, so a stage
    // reported outside that span is dropped.
    if (g.frame_replayed && stage >= 0 && stage < kReplayStages) g.stages[stage].add(ms);
}

// rollback_frame latches this before it clears `presenting`, so it describes the frame that just
// ended and holds until the next one ends.
int rollback_replay_presents() { return g.last_presented_replay ? 1 : 0; }

int rollback_replay_skips_render() {
    // A replayed frame skips rendering unless full resimulation is on, it was picked to present,
    // or it closes a determinism re-run.
    if (!rollback_replaying_now() || rollback_switches().full_resim || g.presenting) return 0;
    return rollback_det_closing_frame() ? 0 : 1;
}

int rollback_replay_selected_render() {
    return rollback_replay_skips_render() && !rollback_switches().actor_render ? 1 : 0;
}

// Ends one pass of the loop: it settles the timing of the frame that ran, lets rollback_step
// advance or rewind, and then decides whether the next replayed frame presents and whether the
// real frame closes. The caller must go on with the returned number, which comes from the step.
int rollback_frame(int frame, long frame_limit) {
    if (!rollback_mode()) return frame;
    // Taken before the flags are cleared and before the step, which can start or end a replay; the
    // rest of the function is about the frame that already ran.
    const bool replayed = g.frame_replayed, presented = !replayed || g.presenting;
    g.last_presented_replay = replayed && g.presenting;
    g.presenting = false;
    g.frame_replayed = false;

    double now = rollback_now_ms();
    if (g.last_present > 0) g.between += now - g.last_present;
    // Unpresented frames are left out because they normally skip rendering and would pull the
    // estimate down. With an estimate of 10 ms, a 20 ms frame moves it to 11.
    if (presented && g.frame_start > 0 && g.last_present > 0 && g.last_present - g.frame_start < kOutlierMs) {
        const double took = g.last_present - g.frame_start;
        g.estimate = g.estimate <= 0 ? took : 0.1 * took + 0.9 * g.estimate;
    }
    frame = rollback_step(frame, frame_limit);
    const double after = rollback_now_ms();
    g.boundary += after - now;
    now = after;

    if (replayed && !presented)
        ++g.unpresented_run;
    else
        g.unpresented_run = 0;
    if (rollback_replaying_now()) {
        const RollbackSwitches& s = rollback_switches();
        // With a spread of 3, the third unpresented frame in a row makes the fourth present, which
        // sets the run back to 0.
        if (s.spread > 0 && g.unpresented_run >= static_cast<u32>(s.spread)) {
            g.ask_present = true;
        } else if (s.budget_ms > 0 && g.real_start > 0 && now - g.real_start + g.estimate >= s.budget_ms) {
            // Asks while there is still time to render: with a 33 ms budget and an estimate of 6
            // ms, this starts at 27 ms into the real frame. Only this rule counts as a split; the
            // spread rule does not.
            g.ask_present = true;
            ++g.split;
        }
        // An unpresented frame in a running replay leaves the real frame open, so its time adds up
        // with that of the next pass. A presented one closes it even though the replay goes on.
        if (!presented) return frame;
    }
    close_real_frame(frame);
    return frame;
}

// ---- The step's helpers ----

RollbackLocalProbe& rollback_local_probe() { return g.local; }
// Returned by reference so that the step can count in place.
u64& rollback_pauses() { return g.pauses; }
u64 rollback_split_replays() { return g.split; }

void rollback_pacing_summary_register() {
    // Keeps a second call from adding another exit handler.
    if (g.summary_registered) return;
    g.summary_registered = true;
    std::atexit(summary_at_exit);
}

void rollback_summary_print() {
    const RollbackRingCounters c = rollback_ring_counters();
    if (g.summary_printed) return;
    // Returns before the printed flag is set, so a call made before anything has run does not use
    // up the one summary.
    if (!c.built && c.snapshots == 0 && g.real_frames == 0 && g.outliers == 0) return;
    g.summary_printed = true;
    RollbackStats t{};
    rollback_stats_get(&t);
    using ull = unsigned long long;
    std::fprintf(stderr,
                 "[rollback] ===== summary: snapshots=%llu rollbacks=%llu frames_replayed=%llu max_depth=%u flushes=%llu unrecoverable=%llu hw_pages_logged=%llu hw_pages_restored=%llu | transport: predicted=%llu ok=%llu mispredicted=%llu rewinds=%llu replayed=%llu stalled=%llu stallevents=%llu drops=%llu =====\n",
                 ull{c.snapshots}, ull{c.rollbacks}, ull{c.frames_replayed}, c.max_depth, ull{c.flushes},
                 ull{c.unrecoverable}, ull{c.hw_pages_logged}, ull{c.hw_pages_restored}, ull{t.predicted},
                 ull{t.correct}, ull{t.mispredicted_rounds}, ull{t.rewinds}, ull{t.replayed}, ull{t.stalled_calls},
                 ull{t.stall_events}, ull{t.dropped_slots});
    print_stat("snapshot (arena+qvstate+hw log)", rollback_ring_stat(kStatSnapshot));
    print_stat("restore", rollback_ring_stat(kStatRestore));
    print_stat("rollback event (restore+replay)", rollback_ring_stat(kStatEvent));
    print_stat("per replayed frame", rollback_ring_stat(kStatPerReplayed));
    print_stat("frames per rollback", rollback_ring_stat(kStatFramesPerRollback));
    print_stat("real frame (work, pace excluded)", g.frame_stats[kReal]);
    print_stat("  of which loop body (all iterations)", g.frame_stats[kBody]);
    print_stat("  of which present-to-boundary", g.frame_stats[kBetween]);
    print_stat("    of which sound drain", g.frame_stats[kSound]);
    print_stat("  of which boundary (snapshot+scan)", g.frame_stats[kBoundary]);
    const double start = rollback_session_start_ms();
    if (start > 0 && (g.real_frames || g.outliers)) {
        const double wall = (rollback_now_ms() - start) / 1000.0;
        // Six rewinds in 300 real frames give 2.0 per 100. Outliers are not in real_frames, but
        // their time is in the wall time.
        const double frames = static_cast<double>(g.real_frames), events = static_cast<double>(c.rollbacks);
        std::fprintf(stderr,
                     "[rollback] rate: real_frames=%llu (outliers over 1 s: %llu) wall=%.1f s rollbacks=%llu -> %.2f/s, %.1f per 100 frames, %.2f frames replayed per event\n",
                     ull{g.real_frames}, ull{g.outliers}, wall, ull{c.rollbacks}, wall > 0 ? events / wall : 0.0,
                     frames > 0 ? 100.0 * events / frames : 0.0,
                     events > 0 ? static_cast<double>(c.frames_replayed) / events : 0.0);
        std::fprintf(stderr, "[rollback] budget: %.1f ms (spread %d) -> %llu replay(s) split across frames, render estimate %.2f ms\n",
                     g.switches.budget_ms, g.switches.spread, ull{g.split}, g.estimate);
    }
    for (int i = 0; i < kReplayStages; ++i) print_stat(kReplayStageNames[i], g.stages[i]);
    // A single mismatch gives FAIL; without mismatches the result is OK only if at least one round
    // was served.
    if (g.switches.local_probe)
        std::fprintf(stderr,
                     "[rb-local] frames with a round served=%llu same-frame input in the record=%llu mismatches=%llu -> %s\n",
                     ull{g.local.served}, ull{g.local.same}, ull{g.local.mismatches},
                     g.local.mismatches ? "FAIL" : g.local.served ? "OK" : "no rounds");
}
