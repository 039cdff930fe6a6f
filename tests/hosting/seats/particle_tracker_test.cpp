// The particle tracker's bring-up check, counts, step and render gate, over
// the Stage's own particle manager: constructed where the Stage keeps it,
// initialised from a synthetic particle archive on the game heap, its engine
// read through the manager's own view; the manager's Init and Update are
// counted on their way to their own bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "hal/display/texture_upload.h"
#include "hosting/seats/particle_tracker.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/scene.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"
#include "tests/hosting/seats/gx_triangles.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/hosting/seats/stage_fake.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/particle_archive.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

// The image's billboard handler table (a stand-in in seams/ until the game's
// data is hosted).
namespace {
u32 g_billboard[6];
}  // namespace
u32* image_billboard_handler_table() { return g_billboard; }

namespace {

int g_inits, g_updates;

}  // namespace

extern "C" {
void REAL_dPa_level_c_Init(void* tracker);
void WRAP_dPa_level_c_Init(void* tracker) {
    ++g_inits;
    REAL_dPa_level_c_Init(tracker);
}
void REAL_dPa_level_c_Update(void* tracker);
void WRAP_dPa_level_c_Update(void* tracker) {
    ++g_updates;
    REAL_dPa_level_c_Update(tracker);
}
}

namespace {

// A Stage record: the scene's head, then the particle manager at the place
// the Stage keeps its tracker. Another manager, made after it, stands for a
// game global that points elsewhere.
alignas(16) u8 g_stage_block[sizeof(dScene_c) + sizeof(dPa_c::level_c) + 16];
alignas(16) u8 g_other_block[sizeof(dPa_c::level_c)];
dPa_c::level_c* stage_tracker() { return static_cast<dPa_c::level_c*>(stage_particle_tracker(g_stage_block)); }
dPa_c::level_c* other_manager() { return reinterpret_cast<dPa_c::level_c*>(g_other_block); }

// The particle archive the managers' Init reads: `effects` effects that emit
// one particle a frame for 600 frames, each particle living 30.
alignas(16) u8 g_archive[1 << 15];
TestGameData g_archive_data;
void bind_archive(int effects) {
    std::vector<particle_fixture::EffectSpec> specs(static_cast<std::size_t>(effects));
    for (auto& e : specs) {
        e.emitter_life = 600;
        e.particle_life = 30;
    }
    const std::vector<u8> bytes = particle_fixture::archive(specs);
    ASSERT_LE(bytes.size(), sizeof g_archive);
    std::memcpy(g_archive, bytes.data(), bytes.size());
    g_archive_data.clear();
    g_archive_data.object("data_02075f14", g_archive, bytes.size());
}

constexpr u32 kParticleHeapBytes = 1u << 20;
bool heap_up() {
    return game_heap::install(game_heap::region<kParticleHeapBytes>(), kParticleHeapBytes) != nullptr;
}

// The Stage's manager constructed, uninitialised, on a fresh game heap, the
// texture memory empty and its upload windows as a level's start leaves them.
void stage_manager_made(int effects) {
    bind_archive(effects);
    ASSERT_TRUE(heap_up());
    gxtest::clear_texture_memory();
    texture_upload_windows_reset();
    pending_level().currentLevel = 35;
    dPa_c::level_c::Construct(stage_tracker());
}

struct ParticleTracker : ::testing::Test {
    void SetUp() override {
        current_stage() = nullptr;
        g_inits = g_updates = 0;
        // The particle callback tables seated and the billboard words set, so
        // the seat check passes.
        dPa_c::seat_particle_callback_tables();
        for (int w = 2; w < 6; ++w) image_billboard_handler_table()[w] = 0x10002000u;
    }
    void TearDown() override {
        if (dPa_c::manager() == other_manager()) dPa_c::level_c::Destroy(other_manager());
        if (stage_tracker()->engine.get() || dPa_c::manager() == stage_tracker())
            dPa_c::level_c::Destroy(stage_tracker());
        current_stage() = nullptr;
        game_heap::uninstall();
        g_archive_data.clear();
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

TEST_F(ParticleTracker, TheBringUpReportsTooFewEffectsAndTheEngineItMade) {
    stage_manager_made(200);
    current_stage() = g_stage_block;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    particle_tracker_check();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_inits, 1);
    ParticleEngine* engine = stage_tracker()->engine.get();
    ASSERT_NE(engine, nullptr) << err;
    EXPECT_EQ(engine->effectCount, 200);
    EXPECT_NE(err.find("  [fx] ONLY 200 EFFECTS PARSED: the Player's dust is id 0xda, so the blob did not parse\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("TRACKER GLOBAL MISMATCH"), std::string::npos) << "the Stage's manager is the game's: " << err;
    char line[200];
    std::snprintf(line, sizeof line,
                  "  [fx] particle subsystem up: engine %p, 0 systems, 0 particles, defs %p (200 effects, 0 secondary)\n",
                  static_cast<void*>(engine), static_cast<const void*>(engine->effects.get()));
    EXPECT_EQ(out, line);

    // An effect started on the Stage's engine: the step runs the manager's
    // update, and the counts are the engine's live systems and particles.
    const Vec3 at{0, 0, 0};
    ASSERT_NE(ParticleEngine::CreateEmitter(engine, 5, &at), nullptr);
    for (int frame = 0; frame < 3; ++frame) particle_step();
    EXPECT_EQ(g_updates, 3);
    int systems = 0, particles = 0;
    particle_counts(&systems, &particles);
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(particles, static_cast<int>(engine->particleCapacity) - static_cast<int>(engine->freeParticles.count));
    EXPECT_GT(particles, 0) << "the effect emitted";
}

// The game's global naming another manager is told; the Initialise then takes
// its engine's pieces from the global's pool, which has none, and the game
// stops there.
TEST_F(ParticleTracker, AMismatchedGlobalIsToldBeforeTheInitialiseStopsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    stage_manager_made(300);
    dPa_c::level_c::Construct(other_manager());  // the game's global now names this one
    current_stage() = g_stage_block;
    char line[200];
    std::snprintf(line, sizeof line, "  [fx] TRACKER GLOBAL MISMATCH: data_0209ee74 is %p, Stage+0x50 is %p\n",
                  static_cast<void*>(other_manager()), static_cast<void*>(stage_tracker()));
    EXPECT_DEATH(particle_tracker_check(),
                 literal(line) + "(.|\n)*" + literal("[particles] the particle pool of 0 bytes cannot hold"));
}

TEST_F(ParticleTracker, AnInitialiseThatLeavesNoEngineIsReportedAndTheStepDoesNothing) {
    stage_manager_made(300);
    current_stage() = g_stage_block;
    game_heap::uninstall();  // no heap: the pool cannot be had
    testing::internal::CaptureStderr();
    particle_tracker_check();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[particles] the particle pool of 35840 bytes could not be allocated\n"
              "  [fx] Initialise left no engine at +4; the particle subsystem is down\n");
    EXPECT_EQ(g_inits, 1);
    particle_step();
    EXPECT_EQ(g_updates, 0);
    // With an engine the step runs the tracker's update.
    ASSERT_TRUE(heap_up());
    testing::internal::CaptureStdout();
    particle_tracker_check();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(stage_tracker()->engine.get(), nullptr);
    particle_step();
    EXPECT_EQ(g_updates, 1);
}

TEST_F(ParticleTracker, TheRenderGateSaysOnceThatTheManagerIsMissing) {
    stage_manager_made(300);  // constructed, never initialised: no engine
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
        // The Stage's manager up, its engine made from the archive.
        stage_manager_made(300);
        dPa_c::level_c::Init(stage_tracker());
        current_stage() = g_stage_block;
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
