// The world render with the real 3D engine behind it: what the game submitted
// is rasterised into the host picture and handed off; a split tick begins a
// frame of its own; the rollback ring's skipped and checked frames; the level
// is not submitted twice; the view record; the hand-off through the
// interpolation over start-up's pictures; the older orbit camera. The skipped
// frames are a rollback session's replayed ones and the determinism check's
// re-run, in processes of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "platform/env.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/world/interp_buffers.h"
#include "host/frame/world/world_render.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/seats/stage_services.h"
#include "qvo/io/io.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/smoothmotion/smoothmotion.h"
#include "platform/fixed_memory.h"
#include "src/player/player.h"
#include "hosting/static_init.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_counts.h"
#include "src/game_services.h"
#include "tests/hal/rollback/rollback_link.h"
#include "tests/support/card_mount.h"
#include "tests/support/fresh_process.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "test_wraps.h"

namespace {

struct Calls {
    int hand_offs = 0;
    int present_ends = 0;
    int skybox = 0, texture_animation = 0, stage_first = 0, shadows = 0;
    int look_ats = 0;
    float eye[3] = {}, target[3] = {};
    std::vector<int> probe_stages;  // what the cost probe was given, in order
};
Calls g;

// A Stage's record in low memory whose level model is constructed, over the
// model tables as start-up seats them, and holds no file.
Stage* stage_record() {
    static Stage* const stage = [] {
        model_seats_install();
        model_dispatch_tables_install();
        void* block = low_map(sizeof(Stage));
        std::memset(block, 0, sizeof(Stage));
        auto* s = static_cast<Stage*>(block);
        s->mLevelModel.Model::Construct();
        return s;
    }();
    return stage;
}

}  // namespace

// ---- Doubles of the services around the world render ----

// The picture's hand-off and the Stage's level passes are their own bodies,
// counted on their way (no window is bound, and the Stage holds no level
// model); the Stage's render count is the Stage's own counter.
extern "C" {
void REAL_picture_hand_off();
void WRAP_picture_hand_off() {
    ++g.hand_offs;
    REAL_picture_hand_off();
}
void REAL_Stage_RenderLevelOpaque(Stage* stage);
void WRAP_Stage_RenderLevelOpaque(Stage* stage) {
    ++g.stage_first;
    REAL_Stage_RenderLevelOpaque(stage);
}
}
// The shadows' draw is the game's own (src/models): counted on its way there.
extern "C" {
void REAL_shadow_models_render_all();
void WRAP_shadow_models_render_all() {
    ++g.shadows;
    REAL_shadow_models_render_all();
}
}
// The Stage's skybox and texture animations: counted on their way to their
// own bodies (which draw and step nothing without a current Stage).
extern "C" {
void REAL_stage_skybox_draw();
void WRAP_stage_skybox_draw() {
    ++g.skybox;
    REAL_stage_skybox_draw();
}
void REAL_stage_texture_animation_step();
void WRAP_stage_texture_animation_step() {
    ++g.texture_animation;
    REAL_stage_texture_animation_step();
}
}
// What the rollback ring's cost probe is given, noted on its way there.
extern "C" {
void REAL_rollback_probe_add(int stage, double ms);
void WRAP_rollback_probe_add(int stage, double ms) {
    g.probe_stages.push_back(stage);
    REAL_rollback_probe_add(stage, ms);
}
}
// SmoothMotion's presentation of the tick's own picture is its own, counted on
// its way there.
extern "C" {
void REAL_smoothmotion_present_end(int* presented, u64 deadline);
void WRAP_smoothmotion_present_end(int* presented, u64 deadline) {
    ++g.present_ends;
    REAL_smoothmotion_present_end(presented, deadline);
}
}
extern "C" {
void REAL_orbit_view_upload(const float eye[3], const float target[3]);
void WRAP_orbit_view_upload(const float eye[3], const float target[3]) {
    ++g.look_ats;
    for (int i = 0; i < 3; ++i) {
        g.eye[i] = eye[i];
        g.target[i] = target[i];
    }
    REAL_orbit_view_upload(eye, target);
}
}

namespace {

u32 fx(double v) { return static_cast<u32>(static_cast<s32>(v * 4096.0)); }
void cmd(u32 opcode, std::initializer_list<u32> words = {}) {
    std::vector<u32> w(words);
    gx_geometry_command(opcode, w.empty() ? nullptr : w.data(), static_cast<int>(w.size()));
}
void vertex(double x, double y) {
    cmd(0x23, {(fx(x) & 0xFFFF) | fx(y) << 16, 0});
}

// What the game's tick leaves: a triangle over the lower left half, red unless
// another 15-bit colour is given.
void submit_red_triangle(u32 colour = 0x001F) {
    cmd(0x10, {0});
    cmd(0x15);
    cmd(0x10, {1});
    cmd(0x15);
    cmd(0x29, {0x1F00C0});
    cmd(0x40, {0});
    cmd(0x20, {colour});
    vertex(-1, -1);
    vertex(1, -1);
    vertex(-1, 1);
    cmd(0x41);
}

u32 pixel(int x, int y) { return host_picture()[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]; }

// A rollback session in this process: the installed transport as the parent
// and a second end as the child, which sends each round's block in time. A
// frame serves a round and runs the ring's step as the frame loop does; the
// ring rewinds when VORNAX_ROLLBACK_FORCE tells it to and replays.
constexpr u8 kRoundRecord[kCommsRecordBytes] = {};
struct Session : RollbackLink {
    bool start(Checks& c) { return link(c, 53); }
    // Before the frame's work: the child's block of the round, then the mark.
    void frame_start() {
        const u32 r = rollback_current_round();
        if (!rollback_is_replaying())
            for (int i = 0; i < 400 && child->round <= r; ++i) {
                child->exchange_round(kRoundRecord, nullptr);
                if (child->round <= r) settle(1);
            }
        settle(2);
        rollback_mark_frame_start();
    }
    // After it: the round served and the ring's step; the next frame's number.
    int frame_end(int frame) {
        t->exchange_round(kRoundRecord, nullptr);
        return rollback_frame(frame, 0) + 1;
    }
};

// The display SmoothMotion presents to: 120 pictures a second, the main
// picture alone, and a tick of two video frames under way. The clock, the
// pictures, the hand-off, the render and the brightness are the frame loop's.
class Display final : public SmoothPresentServices {
public:
    double tick_start_ms() override { return 1.0; }
    double tick_length_ms() override { return 2 * 16.7; }
    int presentation_rate() override { return 120; }
    bool main_picture_presented() override { return true; }
};

class WorldRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A cartridge without the sub screen's files: its panel keeps its
        // plain colours.
        static FixtureCart* const cart = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')}});
        (void)cart;
        g = Calls{};
        render_set_scale_and_aspect(0.0, 0);
        ppu_set_qv_aspect(false);
        state = StartupState{};
        state.spawn = true;
        state.camera_mode = 2;
        std::fill(host_picture(), host_picture() + PICTURE_STRIDE * PICTURE_MAX_ROWS, kMarker);
        smoothmotion_reset_for_test();
        smoothmotion_present_reset_for_test();
        smoothmotion_present_services_set(&display_);
    }
    void TearDown() override {
        interp_buffers_release_for_test();
        smoothmotion_set_enabled(0);
        smoothmotion_present_services_set(nullptr);
        smoothmotion_reset_for_test();
        smoothmotion_present_reset_for_test();
    }
    // A pass after a whole-frame tick: the tick began the frame and the game
    // submitted its geometry.
    void whole_frame_pass(FramePass& p, u32 colour = 0x001F) {
        p.split_tick = false;
        p.stage_renders = stage_frame_render_counter();
        gx_frame_begin();
        gx_default_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
        gx_enable(1);
        submit_red_triangle(colour);
        world_render_step(p);
    }
    static constexpr u32 kMarker = 0x12345678u;
    StartupState state;
    Display display_;
};

TEST_F(WorldRender, WhatTheGameSubmittedIsRasterisedIntoTheHostPictureAndHandedOff) {
    FramePass p(state);
    whole_frame_pass(p);
    EXPECT_EQ(pixel(10, 370), 0xFFFF0000u) << "inside the triangle";
    EXPECT_EQ(pixel(500, 10), raster_clear_colour()) << "the clear colour around it";
    EXPECT_EQ(pixel(600, 10), kMarker) << "outside the used area nothing is written";
    EXPECT_EQ(g.hand_offs, 1);
}

TEST_F(WorldRender, ASplitTickBeginsAFrameOfItsOwnWithTheDefaultLight) {
    FramePass p(state);
    gx_frame_begin();
    submit_red_triangle();  // left over from an earlier frame
    gx_set_light_mask(0);
    p.split_tick = true;
    world_render_step(p);
    EXPECT_EQ(pixel(10, 370), raster_clear_colour()) << "the old triangles were emptied";
    EXPECT_EQ(gx_state().light_mask, 1u);
    EXPECT_EQ(g.hand_offs, 1);
}

// In a fresh process: the rollback session and the ring are the process's.
TEST_F(WorldRender, ASkippedFrameDrawsNothingButTheTextureAnimationAdvances) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        // A rewind of three rounds at frame 12, and no replayed frame shown.
        env_set("VORNAX_HOST_ARENA_MB", "1");
        env_set("VORNAX_ROLLBACK_FORCE", "12:3");
        env_set("VORNAX_ROLLBACK_BUDGET_MS", "0");
        rollback_switches_reread();
        c.expect(io_init(), "the console's ranges, which the ring's snapshots hold");
        StderrCapture err;
        Session session;
        if (!session.start(c)) return;
        state.stage = stage_record();
        FramePass p(state);
        int frame = 0, replayed = 0, shown = 0;
        for (int i = 0; i < 200 && frame < 20; ++i) {
            session.frame_start();
            const bool replay = rollback_is_replaying() != 0;
            g = Calls{};
            std::fill(host_picture(), host_picture() + PICTURE_STRIDE * PICTURE_MAX_ROWS, kMarker);
            whole_frame_pass(p);
            if (replay) {
                ++replayed;
                c.eq_hex(pixel(10, 370), kMarker, "a replayed frame draws nothing");
                c.eq(g.hand_offs, 0, "nor hands a picture off");
                c.eq(g.texture_animation, 1, "but the texture animation advances");
                c.eq(g.skybox + g.stage_first + g.shadows, 0, "and the level is not drawn");
            } else {
                shown += pixel(10, 370) == 0xFFFF0000u && g.hand_offs == 1 ? 1 : 0;
            }
            frame = session.frame_end(frame);
        }
        c.eq(rollback_ring_counters().rollbacks, u64{1}, "one forced rewind: " + err.text());
        c.eq(replayed, 3, "three replayed frames");
        c.expect(shown > 10, "the frames in time draw and hand off");
    });
}

TEST_F(WorldRender, TheCostProbeTimesTheParticlesTheStageAnimationsTheCylinderPassAndTheScenePass) {
    state.stage = stage_record();
    for (int level : {0, 1}) {
        g.probe_stages.clear();
        env_set("VORNAX_ROLLBACK_PROBE", level ? "1" : "0");
        rollback_switches_reread();
        FramePass p(state);
        p.split_tick = true;
        world_render_step(p);
        std::vector<int> spans;  // the frame's stage slots follow as stages 5 on
        for (int given : g.probe_stages)
            if (given < kRollbackProbeFrameStages) spans.push_back(given);
        const std::vector<int> want = level ? std::vector<int>{kProbeParticles, kProbeStageAnimations, kProbeCylinderPass,
                                                               kProbeActorScenePass}
                                            : std::vector<int>{};
        EXPECT_EQ(spans, want) << "probe level " << level;
        if (level) EXPECT_GT(g.probe_stages.size(), spans.size()) << "the stage slots are timed too";
    }
    env_unset("VORNAX_ROLLBACK_PROBE");
    rollback_switches_reread();
}

// In a fresh process: the check's record is the process's. The savestate path
// of the determinism check saves at frame 0 and restores at frame 1; the
// re-run's frame skips the raster and the present.
TEST_F(WorldRender, TheDeterminismCheckClearsButNeitherDrawsNorHandsOff) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        env_set("VORNAX_ROLLBACK_DET", "0");
        env_set("VORNAX_ROLLBACK_DET_N", "1");
        env_set("VORNAX_ROLLBACK_DET_SKIP", "1");
        rollback_switches_reread();
        c.expect(io_init(), "the console's ranges, which the savestate holds");
        StderrCapture err;
        FramePass p(state);
        whole_frame_pass(p);
        c.eq(g.hand_offs, 1, "the straight run's frame is handed off");
        c.eq(rollback_det_step(0, 0), 0, "the save at frame 0");
        c.eq(rollback_det_step(1, 0), 0, "the restore at frame 1 sets the counter back");
        c.contains(err.text(), "[rb-det] restore ok in ", "the restore");
        c.eq(rollback_det_rerun_skips_render(), 1, "the re-run skips the raster and the present");
        g.hand_offs = 0;
        std::fill(host_picture(), host_picture() + PICTURE_STRIDE * PICTURE_MAX_ROWS, kMarker);
        whole_frame_pass(p);
        c.eq_hex(pixel(10, 370), raster_clear_colour(), "the re-run's frame is cleared");
        c.eq(g.hand_offs, 0, "and not handed off");
    });
}

TEST_F(WorldRender, TheLevelIsSubmittedOnlyWhenTheStageHasNotRendered) {
    state.stage = stage_record();
    FramePass p(state);
    p.split_tick = false;
    p.stage_renders = 4;
    stage_frame_render_counter() = 5;  // the Stage rendered inside the whole-frame tick
    world_render_step(p);
    EXPECT_EQ(g.skybox + g.texture_animation + g.stage_first + g.shadows, 0);
    stage_frame_render_counter() = 4;
    world_render_step(p);
    EXPECT_EQ(g.skybox, 1);
    EXPECT_EQ(g.texture_animation, 1);
    EXPECT_EQ(g.stage_first, 1);
    EXPECT_EQ(g.shadows, 1);
}

TEST_F(WorldRender, TheViewRecordHoldsTheViewportOrTheWholePicture) {
    FramePass p(state);
    whole_frame_pass(p);
    EXPECT_TRUE(world_view().valid);
    EXPECT_EQ(world_view().x, 0);
    EXPECT_EQ(world_view().y, 0);
    EXPECT_EQ(world_view().width, 1368);
    EXPECT_EQ(world_view().height, 768);

    gx_frame_begin();
    cmd(0x60, {0xBF7F0000});  // the left half of the screen
    world_render_step(p);
    EXPECT_EQ(world_view().x, 0);
    EXPECT_EQ(world_view().width, 256);
    EXPECT_EQ(world_view().height, 384);
}

// The allocator's calloc, refused once a case's count of calls runs out.
int g_callocs_before_refusal = -1;  // -1: never refused
}  // namespace
extern "C" {
void* __real_calloc(std::size_t count, std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size) {
    if (g_callocs_before_refusal == 0) return nullptr;
    if (g_callocs_before_refusal > 0) --g_callocs_before_refusal;
    return __real_calloc(count, size);
}
}
namespace {

// A refused third picture leaves none: the snapshots' copies never meet a
// null picture beside an allocated first one.
TEST(InterpBuffers, AreAllocatedAllFiveOrNone) {
    interp_buffers_release_for_test();
    g_callocs_before_refusal = 2;
    EXPECT_FALSE(interp_buffers_allocate());
    g_callocs_before_refusal = -1;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(interp_buffer(i), nullptr) << "picture " << i;
    ASSERT_TRUE(interp_buffers_allocate());
    for (int i = 1; i <= 5; ++i) EXPECT_NE(interp_buffer(i), nullptr) << "picture " << i;
    EXPECT_EQ(interp_buffer(0), nullptr);
    EXPECT_EQ(interp_buffer(6), nullptr);
    interp_buffers_release_for_test();
    EXPECT_EQ(interp_buffer(1), nullptr);
}

TEST_F(WorldRender, WithTheInterpolationActiveTheTicksEndPictureIsPresented) {
    // SmoothMotion records two ticks of a triangle that stays where it is: the
    // second can be blended, and its end picture, past the tick's end, is
    // presented through SmoothMotion, once.
    FramePass p(state);
    ASSERT_TRUE(interp_buffers_allocate()) << "start-up's interpolation pictures";
    smoothmotion_set_enabled(1);
    whole_frame_pass(p);
    g.hand_offs = g.present_ends = 0;
    whole_frame_pass(p);
    ASSERT_EQ(smoothmotion_possible(), 1) << "the second tick blends";
    EXPECT_EQ(g.present_ends, 1);
    EXPECT_EQ(g.hand_offs, 1) << "the tick's own picture, handed off by SmoothMotion";
    EXPECT_GT(interp_clock().tick_length, 0u);
    // The fit allows blending for the tick (nothing has been suspended), so the
    // bare 3D picture is kept in the second interpolation picture.
    const std::size_t at = static_cast<std::size_t>(370) * PICTURE_STRIDE + 10;
    EXPECT_NE(interp_buffer(2)[at], 0u);
    EXPECT_EQ(interp_buffer(2)[at], pixel(10, 370));
}

// The main screen's darkening fade in the blend registers (all layers are its
// targets), level 0..16; 0 switches the effect off.
void main_screen_darkening(int level) {
    io_write(0x04000050, level ? 0xFFu : 0u, 2);
    io_write(0x04000054, static_cast<u32>(level), 2);
}

TEST_F(WorldRender, DuringAFadeTheInBetweenPicturesCarryTheTicksBrightness) {
    // A white triangle that stays where it is, with SmoothMotion recording; two
    // ticks fill the ring, then the main screen darkens over four ticks. An
    // in-between picture built from the snapshots the world render took must
    // show each pixel as the tick's own picture does: darkened once.
    ASSERT_TRUE(io_init());
    main_screen_darkening(0);
    smoothmotion_set_enabled(1);
    ASSERT_TRUE(interp_buffers_allocate()) << "start-up's interpolation pictures";
    FramePass p(state);
    whole_frame_pass(p, 0x7FFF);
    whole_frame_pass(p, 0x7FFF);
    const int inside = 370 * PICTURE_STRIDE + 10, outside = 10 * PICTURE_STRIDE + 500;
    ASSERT_EQ(host_picture()[inside], 0xFFFFFFFFu) << "a white triangle";
    for (int level : {4, 8, 12, 16}) {
        main_screen_darkening(level);
        whole_frame_pass(p, 0x7FFF);
        const u32 grey = 255u - (255u * static_cast<u32>(level) >> 4);
        ASSERT_EQ(host_picture()[inside], 0xFF000000u | grey << 16 | grey << 8 | grey) << "level " << level;
        ASSERT_EQ(smoothmotion_draw_picture(0.5), 1) << "level " << level;
        for (int at : {inside, outside})
            EXPECT_EQ(interp_buffer(1)[at], host_picture()[at]) << "level " << level << " pixel " << at;
    }
    main_screen_darkening(0);
}

TEST_F(WorldRender, TheOlderOrbitCameraLooksAtThePlayerFromItsPlacedEye) {
    ASSERT_TRUE(io_init());
    state.old_camera = true;
    // A player record of its own: the frame draws it as it draws every player.
    alignas(8) static u8 block[kPlayerBlockBytes];
    std::memset(block, 0, sizeof block);
    Player* player = new (block) Player();
    state.player = player;
    player->position = Vec3{100 * 4096, 50 * 4096, -30 * 4096};
    FramePass p(state);
    p.split_tick = true;
    world_render_step(p);
    EXPECT_EQ(io_read(0x04000580, 4), 0xBFFF0000u) << "the whole console screen";
    ASSERT_EQ(g.look_ats, 1);
    // Yaw 0 and pitch 0.13 at loop entry.
    const float target[3] = {100.0f, 250.0f, -30.0f};
    const float eye[3] = {100.0f, 250.0f + 3000.0f * std::sin(0.13f), -30.0f - 3000.0f * std::cos(0.13f)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g.target[i], target[i], 1e-3) << i;
        EXPECT_NEAR(g.eye[i], eye[i], 1e-2) << i;
    }
    // The placed eye follows a moved player by a fifth of the way.
    player->position.x = 600 * 4096;
    world_render_step(p);
    EXPECT_NEAR(g.target[0], 600.0f, 1e-3);
    EXPECT_NEAR(g.eye[0], 100.0f + 500.0f / 5.0f, 1e-2);
}

}  // namespace
