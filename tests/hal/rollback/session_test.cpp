// The ring in a real rollback session: a child whose blocks come late on a
// script is guessed, the ring rewinds on every contradicted round and, after
// each replay, the world hashes equal a reference run fed the true input from
// the start; a rewind past the ring's twelve rounds, or across a video-memory
// flush, abandons the session with its line; the pacing's presented frames,
// pause, outliers and summary; the live determinism check.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>

#include "hal/rollback/rollback_internal.h"
#include "tests/hal/rollback/session.h"

namespace {

TEST(RollbackSession, EveryContradictedRoundIsRewoundAndTheReplayEndsInTheTrueWorld) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        RbSession s;
        // Each pair holds the child back from its first round up to, but not including, its
        // second, so rounds 10 to 13, 30 to 32 and 50 to 55 run without its blocks. When the
        // parent reaches round 14, the child sends all it owes and the wrong guesses show. The
        // longest stretch is six rounds, which keeps every rewind inside the ring's twelve; a
        // stretch beyond that would exercise the refusal instead.
        s.late = {{10, 14}, {30, 33}, {50, 56}};
        if (!s.start(c, 71, 80)) return;
        // Round 75 lies past the last late stretch, so the live world can be compared in time, and
        // it lies inside the reference, whose entries start fills for rounds 0 to 80. Keep the
        // target at or below the count given to start, because the check further down indexes the
        // reference without a bound.
        s.run_to(75);
        const RollbackRingCounters k = rollback_ring_counters();
        c.expect(k.rollbacks >= 3, "a rewind for every late stretch (" + std::to_string(k.rollbacks) + ")");
        // A replay is counted when a frame begins replaying and ends with no replay running.
        // run_to keeps going while one runs, so the last rewind's replay has had its chance to
        // finish before the counts are compared.
        c.eq(s.replays_ended, static_cast<int>(k.rollbacks), "every rewind's replay ended");
        c.eq(s.replays_matching, s.replays_ended, "the world after each replay is the true one: " + s.first_mismatch);
        c.expect(s.quiet_frames > 0, "the tag mode was quiet while frames were replayed");
        // The flag is compared with the replay state in every frame, so this catches both a
        // replayed frame that was not quiet and a live frame that was.
        c.eq(s.quiet_wrong, 0, "and only then");
        c.eq(k.unrecoverable, u64{0}, "nothing unrecoverable");
        c.expect(k.max_depth >= 4, "the deepest rewind covers a late stretch");
        c.expect(k.hw_pages_restored > 0, "video-memory pages came back from the logs");
        // In time from here on: the live world is the true one too.
        c.eq(rb_text(rb_hashes()), rb_text(s.reference[rollback_current_round()]), "the live world");
        c.expect(err.text().find("cannot rewind") == std::string::npos, "no refused rewind");
    });
}

TEST(RollbackSession, ARoundTwelveBackIsUnrecoverableAndLeavesTheSession) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        RbSession s;
        // No late stretch is scripted, so the child delivers its blocks in time and the rewind
        // asked for below is the first one. Twenty rounds are more than the ring holds, which puts
        // its oldest entry at the limit under test.
        if (!s.start(c, 72, 30)) return;
        s.run_to(20);
        const u32 r = rollback_current_round();
        // With the parent at round 20 this asks about round 9, and the rewind below asks for round
        // 8: the two sides of the ring's limit.
        c.expect(rollback_slot_holds(r - 11), "eleven rounds back is held");
        // The rewind gets a pointer to this copy, so comparing it with s.frame afterwards shows
        // whether a refused rewind moved the counter.
        int frame = s.frame;
        c.expect(!rollback_rewind(r - 12, false, &frame), "twelve back is not");
        c.eq(frame, s.frame, "the frame counter stays");
        const std::string text = err.text();
        c.contains(text,
                   "[rollback] round " + std::to_string(r - 12) +
                       " is contradicted but the ring's oldest world is 12 rounds back; cannot rewind\n",
                   "the line");
        c.contains(text, "the snapshot ring no longer holds the round", "the transport leaves with the reason");
        c.contains(text, "[rollback] ring flushed: unrecoverable\n", "the flush");
        c.eq(rollback_ring_counters().unrecoverable, u64{1}, "counted");
        c.eq(s.t->state(), 0, "the session is left");
    });
}

TEST(RollbackSession, AContradictionAcrossAVideoMemoryFlushIsUnrecoverable) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        RbSession s;
        // Rounds 18 to 20 get no block from the child. run_to(20) therefore stops with guesses
        // still open, which the flush needs: with nothing open, no later block could contradict a
        // round that the ring has dropped.
        s.late = {{18, 21}};
        if (!s.start(c, 73, 40)) return;
        s.run_to(20);
        // A level change rewrites the video memory while round 18's guess is open.
        u8* vram = rb_vram();
        // One byte changes in each of 900 pages, far more than the 64 pages that the world's own
        // steps write into. Xor with a nonzero value alters the byte whatever it held, so every
        // one of these pages really differs.
        for (int page = 0; page < 900; ++page) vram[page * 4096 + 9] ^= 0x33;
        s.frame_once();
        const std::string flushed = err.text();
        c.contains(flushed, "[rollback] ring flushed: the hardware stores changed wholesale (an area change)\n",
                   "the flush");
        c.contains(flushed, "guessing is suspended until every open round is confirmed", "the transport stops guessing");
        // The child speaks again once the parent reaches round 21, and only then can the guess for
        // round 18 be contradicted. The loop stops when the transport has left the session (state
        // 0) and is capped at 60 frames, so that a session which never leaves fails the checks
        // below instead of hanging.
        for (int i = 0; i < 60 && s.t->state() != 0; ++i) s.frame_once();
        const std::string text = err.text();
        c.contains(text, "is contradicted but the ring's oldest world is 12 rounds back; cannot rewind\n", "the line");
        c.contains(text, "the snapshot ring no longer holds the round", "the session is abandoned");
        c.eq(rollback_ring_counters().rollbacks, u64{0}, "no rewind ran");
    });
}

// One row of the pacing table. A null spread leaves VORNAX_ROLLBACK_SPREAD unset, which is a
// different case from setting it to a number.
struct PresentCase {
    const char* name;
    const char* spread;
    const char* budget;
    std::vector<int> presented;  // 1-based replayed frames that draw
    bool full_resim = false;
};
// Named by its row, so that each case's test name stays the same from build to build.
void PrintTo(const PresentCase& c, std::ostream* out) { *out << c.name; }

class RollbackPresents : public ::testing::TestWithParam<PresentCase> {};

TEST_P(RollbackPresents, AForcedTenFrameReplayPresents) {
    const PresentCase pc = GetParam();
    EXPECT_IN_FRESH_PROCESS([pc](Checks& c) {
        // The late list stays empty, so the forced rewind is the only one expected. Its ten
        // replayed frames are what the presented lists of the rows are numbered against.
        env_set("VORNAX_ROLLBACK_FORCE", "40:10");
        if (pc.spread) env_set("VORNAX_ROLLBACK_SPREAD", pc.spread);
        env_set("VORNAX_ROLLBACK_BUDGET_MS", pc.budget);
        if (pc.full_resim) env_set("VORNAX_ROLLBACK_FULL_RESIM", "1");
        StderrCapture err;
        RbSession s;
        if (!s.start(c, 74, 80)) return;
        // s.frame takes whatever the ring's calls return, so it can move back when a rewind runs.
        // The loop therefore counts its own passes as well and gives up after 400.
        for (int i = 0; i < 400 && s.frame < 45; ++i) s.frame_once();
        c.eq(rollback_ring_counters().rollbacks, u64{1}, "one forced rewind");
        c.eq(static_cast<int>(s.replayed_presented.size()), 10, "ten replayed frames");
        std::vector<int> presented;
        // Turns the per-frame flags into 1-based positions, the numbering the rows use: a flag at
        // index 3 becomes frame 4.
        for (std::size_t i = 0; i < s.replayed_presented.size(); ++i)
            if (s.replayed_presented[i]) presented.push_back(static_cast<int>(i + 1));
        // Joins a list into one string, {4, 8} giving "4 8 ", so that a single comparison covers
        // both its length and its order.
        const auto text = [](const std::vector<int>& v) {
            std::string t;
            for (int i : v) t += std::to_string(i) + " ";
            return t;
        };
        c.eq(text(presented), text(pc.presented), "the presented replayed frames");
        c.eq(s.replays_matching, 1, "the replay ends in the true world: " + s.first_mismatch);
    });
}

// With a spread of n, n replayed frames go undrawn before one is presented. A spread of 3 over ten
// frames gives 4 and 8, since the next would be 12; a spread of 4 gives 5 and 10. With neither
// spread nor budget nothing is drawn, and a full resimulation draws all ten.
INSTANTIATE_TEST_SUITE_P(Rules, RollbackPresents,
                         ::testing::Values(PresentCase{"spread_3", "3", "0", {4, 8}},
                                           PresentCase{"no_budget_no_spread", nullptr, "0", {}},
                                           PresentCase{"spread_4", "4", "0", {5, 10}},
                                           PresentCase{"full_resim", nullptr, "0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PauseCase {
    const char* name;
    const char* pause;
    const char* line;
    // The smallest number of outliers accepted, not an exact count.
    u64 outliers;
};
// Named by its row, so that each case's test name stays the same from build to build.
void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class RollbackPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(RollbackPause, ThePauseAndTheOutlier) {
    const PauseCase pc = GetParam();
    EXPECT_IN_FRESH_PROCESS([pc](Checks& c) {
        env_set("VORNAX_ROLLBACK_PAUSE", pc.pause);
        StderrCapture err;
        RbSession s;
        if (!s.start(c, 75, 40)) return;
        s.run_to(30);
        rollback_summary_print();
        const std::string text = err.text();
        c.contains(text, pc.line, "the pause line");
        // The ring's build may itself take a second on a loaded machine: at
        // least the pause's frame is an outlier, and no outlier is in the
        // real-frame statistic.
        const std::size_t at = text.find("(outliers over 1 s: ");
        c.expect(at != std::string::npos, "the rate line");
        if (at == std::string::npos) return;
        // 20 is the length of the text searched for above, so parsing starts at the number itself.
        // Change the two together.
        const u64 outliers = std::strtoull(text.c_str() + at + 20, nullptr, 10);
        c.expect(outliers >= pc.outliers, "the outliers: " + std::to_string(outliers));
        const std::string real = "[rollback] real frame (work, pace excluded)   n=";
        const std::size_t line = text.find(real);
        c.expect(line != std::string::npos, "the real-frame statistic");
        if (line == std::string::npos) return;
        const std::size_t max = text.find("max", line);
        // The 3 steps over "max", and strtod skips the blanks before the number. The bound is the
        // outlier limit of one second in milliseconds, so the 1500 ms pause would break it if it
        // were counted here.
        c.expect(std::strtod(text.c_str() + max + 3, nullptr) < 1000.0, "no outlier in the statistic");
        c.contains(text, "[rollback] ===== summary: snapshots=", "the summary");
        c.contains(text, "[rollback] snapshot (arena+qvstate+hw log)    n=", "the snapshot statistic");
        // The row that sleeps 0 ms must count as a pause too.
        c.eq(rollback_pauses(), u64{1}, "one pause");
    });
}

// A setting without a colon names only the frame, and its pause lasts 0 ms. The second row sleeps
// 1500 ms, over the one-second limit, so it must yield at least one outlier.
INSTANTIATE_TEST_SUITE_P(
    Pauses, RollbackPause,
    ::testing::Values(PauseCase{"no_colon", "12", "[rollback] PAUSE: sleeping 0 ms at frame 12 with the pump stopped\n", 0},
                      PauseCase{"long", "12:1500", "[rollback] PAUSE: sleeping 1500 ms at frame 12 with the pump stopped\n",
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RollbackSession, TheLocalProbeWithoutAServedRound) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ROLLBACK_LOCALPROBE", "1");
        StderrCapture err;
        RbSession s;
        if (!s.start(c, 76, 4)) return;
        // Passing false skips the exchange and the world's step. The ring's calls run with no
        // round served, which is the case the probe has to report as "no rounds" rather than as a
        // match.
        for (int i = 0; i < 5; ++i) s.frame_once(false);
        rollback_summary_print();
        c.contains(err.text(),
                   "[rb-local] frames with a round served=0 same-frame input in the record=0 mismatches=0 -> no rounds\n",
                   "the probe line");
    });
}

TEST(RollbackSession, TheLiveDeterminismCheckRewindsThroughTheRing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The mark falls on frame 20 and the straight run is six frames long, so the report lines
        // below name f20 and f26.
        env_set("VORNAX_ROLLBACK_DET", "20");
        env_set("VORNAX_ROLLBACK_DET_N", "6");
        StderrCapture err;
        StdoutCapture out;
        RbSession s;
        if (!s.start(c, 77, 60)) return;
        // Round 40 leaves room for the straight run to frame 26 and the replay after it. No block
        // is late, so any replay counted here comes from the check itself.
        s.run_to(40);
        const std::string text = err.text();
        c.contains(text, "[rb-det] f20: round ", "the mark");
        c.contains(text, "marked; 6 frames on, the world is hashed and rolled back here through the live rollback path\n",
                   "the mark line");
        c.contains(text, "[rb-det] f26 straight run: arena ", "the straight run");
        c.contains(text, "and replaying with the served blocks\n", "the straight-run line");
        c.contains(text, "-> BYTE-IDENTICAL to the straight run\n", "the verdict line");
        c.contains(text, "[rb-det] straight run frame-loop words: data_0209d500(sleep queue)=", "the words");
        // The check could also go through a savestate. The absence of that path's line shows that
        // the rewind went through the ring.
        c.expect(text.find("[rb-det] f20 save:") == std::string::npos, "the savestate path stays idle");
        c.contains(out.text(), "rb-det: IDENTICAL arena=0 qvstate=0 hw=0 soundqueue=0 radioqueue=0 host=0\n",
                   "the verdict on standard output");
        c.eq(s.replays_matching, s.replays_ended, "the replay ends in the true world: " + s.first_mismatch);
    });
}

struct LiveCase {
    const char* name;
    int plant;  // 1 an arena byte, 2 a byte of the image
    const char* verdict;
    const char* range;  // a line of the report
};
// Named by its row, so that each case's test name stays the same from build to build.
void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class RollbackDetLive : public ::testing::TestWithParam<LiveCase> {};

// A planted byte takes its value from a counter that a rewind does not restore, so the replay
// writes other values than the straight run did. The world then cannot match the reference either,
// which is why this test looks only at the verdict and the report.
TEST_P(RollbackDetLive, APlantedByteIsClassifiedByWhereItLies) {
    const LiveCase lc = GetParam();
    EXPECT_IN_FRESH_PROCESS([lc](Checks& c) {
        env_set("VORNAX_ROLLBACK_DET", "16");
        env_set("VORNAX_ROLLBACK_DET_N", "4");
        StderrCapture err;
        StdoutCapture out;
        RbSession s;
        // The plant number shifts the salt to 79 or 80, so the two rows do not pick their ports
        // from the same one.
        if (!s.start(c, 78 + lc.plant, 50)) return;
        // Planting has to follow start, because each build of the world clears the planted
        // address. Offset 0x123 lies in the first 4 KiB, which the steps' block writes avoid, so
        // the report can show a difference of exactly one byte there.
        if (lc.plant == 1) rb_world_plant(0x123);
        if (lc.plant == 2) rb_world_plant_at(&vx_test_rollback_world.bytes[0x41]);
        s.run_to(30);
        c.contains(out.text(), lc.verdict, "the verdict on standard output");
        c.contains(err.text(), lc.range, "the report");
        c.contains(err.text(), "-> DIVERGED\n", "the re-run line");
    });
}

// The same fault is judged by its place: an arena byte makes the run DIVERGED, while a byte of the
// image gives QVSTATE-DIFFERS with the arena still equal.
INSTANTIATE_TEST_SUITE_P(
    Planted, RollbackDetLive,
    ::testing::Values(LiveCase{"arena", 1, "rb-det: DIVERGED arena=1 qvstate=0 hw=0 soundqueue=0 radioqueue=0 host=0\n",
                               "[rb-det]     arena diff at +0x123 len 1: was "},
                      LiveCase{"image", 2, "rb-det: QVSTATE-DIFFERS arena=0 qvstate=1 hw=0 soundqueue=0 radioqueue=0 host=0\n",
                               "  <-- OUTSIDE the sound command queue\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
