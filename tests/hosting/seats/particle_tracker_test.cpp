// The particle tracker's bring-up check, counts, step and render gate.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "hosting/seats/particle_tracker.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/seat_services.h"
#include "src/particle/particle_manager.h"
#include "tests/hosting/seats/gx_triangles.h"
#include "tests/hosting/seats/stage_fake.h"
#include "tests/support/fresh_process.h"
#include "tests/support/thread_child.h"

// Fakes of the Stage's tracker and the particle manager (stand-ins in seams/ until the
// Stage and the manager are built).
namespace {
u8 g_stage_block[0x100];
u8 g_tracker[16];
void* g_global = nullptr;
ParticleEngineView g_engine{};
int g_inits, g_updates;
}  // namespace
void* stage_particle_tracker(void*) { return g_tracker; }
void* game_particle_tracker_global() { return g_global; }
void dPa_level_c_Init(void*) { ++g_inits; }
void dPa_level_c_Update(void*) {
    ++g_updates;
    g_engine.particles += 5;
}
ParticleEngineView particle_engine_view(void*) { return g_engine; }

// The image's billboard handler table (a stand-in in seams/ until the game's
// data is hosted).
namespace {
u32 g_billboard[6];
}  // namespace
u32* image_billboard_handler_table() { return g_billboard; }

namespace {

struct ParticleTracker : ::testing::Test {
    void SetUp() override {
        current_stage() = nullptr;
        g_global = nullptr;
        g_engine = {};
        g_inits = g_updates = 0;
        // The particle callback tables seated and the billboard words set, so
        // the seat check passes.
        dPa_c::seat_particle_callback_tables();
        for (int w = 2; w < 6; ++w) image_billboard_handler_table()[w] = 0x10002000u;
    }
};

TEST_F(ParticleTracker, WithoutAStageTheSubsystemStaysDownAndTheCountsAreZero) {
    testing::internal::CaptureStderr();
    particle_tracker_check();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [fx] NO STAGE: the particle tracker has no home, subsystem left down\n");
    int systems = -1, particles = -1;
    particle_counts(&systems, &particles);
    EXPECT_EQ(systems, 0);
    EXPECT_EQ(particles, 0);
    particle_counts(nullptr, nullptr);
    EXPECT_EQ(g_inits, 0);
}

TEST_F(ParticleTracker, TheBringUpReportsAMismatchedGlobalAndTooFewEffects) {
    current_stage() = g_stage_block;
    g_global = g_stage_block;  // not the tracker
    static u8 engine[8];
    g_engine = {true, engine, 2, 40, engine, 200, 7, 0};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    particle_tracker_check();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_inits, 1);
    char line[200];
    std::snprintf(line, sizeof line, "  [fx] TRACKER GLOBAL MISMATCH: data_0209ee74 is %p, Stage+0x50 is %p\n",
                  static_cast<void*>(g_stage_block), static_cast<void*>(g_tracker));
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(err.find("  [fx] ONLY 200 EFFECTS PARSED: the Player's dust is id 0xda, so the blob did not parse\n"),
              std::string::npos)
        << err;
    std::snprintf(line, sizeof line,
                  "  [fx] particle subsystem up: engine %p, 2 systems, 40 particles, defs %p (200 effects, 7 secondary)\n",
                  static_cast<void*>(engine), static_cast<void*>(engine));
    EXPECT_EQ(out, line);
    int systems = 0, particles = 0;
    particle_counts(&systems, &particles);
    EXPECT_EQ(systems, 2);
    EXPECT_EQ(particles, 40);
}

TEST_F(ParticleTracker, AnInitialiseThatLeavesNoEngineIsReportedAndTheStepDoesNothing) {
    current_stage() = g_stage_block;
    g_global = g_tracker;
    testing::internal::CaptureStderr();
    particle_tracker_check();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [fx] Initialise left no engine at +4; the particle subsystem is down\n");
    particle_step();
    EXPECT_EQ(g_updates, 0);
    // With an engine the step runs the tracker's update.
    static u8 engine[8];
    g_engine = {true, engine, 1, 0, engine, 300, 0, 0};
    particle_step();
    EXPECT_EQ(g_updates, 1);
}

TEST_F(ParticleTracker, TheRenderGateSaysOnceThatTheManagerIsMissing) {
    current_stage() = g_stage_block;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(particle_render_gate());
    EXPECT_TRUE(particle_render_gate());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[k2render] phase 5 reached with the Stage's particle tracker up and no manager (the old host copy "
              "skipped this frame)\n");
}

// The level-3 render report, in a child of its own (the trace level is read
// once per process); its standard output is sent to standard error.
struct RenderReportRun {
    bool ran;
};
ChildRun render_report_run(const ChildEnv& env, bool* ran = nullptr) {
    RenderReportRun r{};
    ChildRun run = run_in_child(env, r, [](RenderReportRun& out) {
        dup2(2, 1);
        current_stage() = g_stage_block;
        static u8 engine[8];
        g_engine = {true, engine, 1, 3, engine, 300, 0, 0};
        using namespace seattest;
        frame_start();
        triangle(-0.9, -0.9, -0.8, -0.9, -0.9, -0.8);  // drawn before the particles
        // Render 1: nothing added. Render 2: a triangle and a degenerate one.
        for (int render = 0; render < 9; ++render) {
            particle_render_gate();
            if (render == 1) {
                triangle(0, 0, 0.5, 0, 0, 0.5, 20);
                triangle(0, 0, 0.25, 0.25, 0.5, 0.5, 20);
            } else if (render == 2) {
                triangle(0, 0, 0.5, 0, 0, 0.5, 31, direct_texture(3));
                triangle(0, 0, 0.5, 0, 0, 0.5, 31, direct_texture(64));
            } else if (render > 2) {
                triangle(0, 0, 0.5, 0, 0, 0.5);
            }
            particle_render_report();
        }
        std::fflush(stdout);
        out.ran = true;
    });
    EXPECT_TRUE(r.ran) << run.err;
    if (ran) *ran = r.ran;
    return run;
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each report runs in a freshly started copy of the program, so the trace
// level and the once-per-process reports start unread there.
TEST(ParticleRenderReport, AtLevelThreeTheMatrixStateAndTheFirstSixDrawsAreReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const ChildRun run = render_report_run({{"VORNAX_FX_TRACE", "3"}});
        const std::string& out = run.err;
        c.eq(occurrences(out, "[fx] at particle time MTX_MODE = 2 (0 proj, 1 pos, 2 pos+vec, 3 tex)\n"), 1,
             "the matrix state once:\n" + out);
        c.contains(out, "[fx]   pos  row3 0.0 0.0 0.0\n[fx]   proj row0 1.000 0.000  row3 0.0 1.0\n", "the rows");
        c.eq(occurrences(out, "[fx] AFTER a real particle draw: mode 2, pos row3 0.0 0.0 0.0  (billboard should be "
                              "about 0 -15 -108)\n"),
             1, "the first real draw once");
        // The draw that added nothing is not counted; six of the eight that did.
        c.eq(occurrences(out, "[fx] RenderAll added "), 6, "six draws reported");
        c.eq(out.find("[fx] RenderAll added 2 triangles:\n[fx]   tri a("), out.find("[fx] RenderAll added "),
             "the first report is the two-triangle draw");
        c.eq(occurrences(out, "  <-- DEGENERATE\n"), 1, "one degenerate triangle");
        c.contains(out, " col FFFFFFFF alpha 20 cull 3 tex no 0x0\n", "the untextured triangle");
        // The textured draw: the first triangle's first six opaque texels after
        // its three clear ones; the second's texels are all clear.
        c.contains(out, "tex yes 8x8\n", "the textured triangle");
        const std::string image = "[fx]     texels(1C000000):";
        c.eq(occurrences(out, image), 2, "two texel lines");
        const std::size_t first = out.find(image);
        c.expect(first != std::string::npos, "a texel line");
        if (first == std::string::npos) return;
        const std::string line = out.substr(first, out.find('\n', first) - first);
        c.eq(occurrences(line, " FF"), 6, "six opaque texels: " + line);
        c.contains(out, image + " (all transparent)\n", "the clear triangle");
    });
}

TEST(ParticleRenderReport, BelowLevelThreeNothingIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* level : {"1", "2"}) {
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            bool ran = false;
            const ChildRun run = render_report_run({{"VORNAX_FX_TRACE", level}}, &ran);
            c.expect(ran, std::string(level) + ": the renders ran: " + run.err);
            c.expect(run.err.find("[fx] ") == std::string::npos, std::string(level) + ": " + run.err);
        });
    }
}

}  // namespace
