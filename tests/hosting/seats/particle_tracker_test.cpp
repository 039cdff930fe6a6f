// The particle tracker's bring-up check, counts, step and render gate.
#include <gtest/gtest.h>

#include <string>

#include "hosting/seats/particle_tracker.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/seat_services.h"
#include "tests/hosting/seats/stage_fake.h"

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

namespace {

struct ParticleTracker : ::testing::Test {
    void SetUp() override {
        fake_current_stage() = nullptr;
        g_global = nullptr;
        g_engine = {};
        g_inits = g_updates = 0;
        // The particle tables and billboard words seated, so the seat check passes.
        for (int i = 0; i < 13; ++i) image_particle_table(i)[0] = image_particle_table(i)[1] = 0x10002000u;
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
    fake_current_stage() = g_stage_block;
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
    fake_current_stage() = g_stage_block;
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
    fake_current_stage() = g_stage_block;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(particle_render_gate());
    EXPECT_TRUE(particle_render_gate());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[k2render] phase 5 reached with the Stage's particle tracker up and no manager (the old host copy "
              "skipped this frame)\n");
}

}  // namespace
