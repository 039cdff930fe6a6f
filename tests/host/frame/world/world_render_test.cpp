// The world render with the real 3D engine behind it: what the game submitted
// is rasterised into the host picture and handed off; a split tick begins a
// frame of its own; the rollback ring's skipped and checked frames; the level
// is not submitted twice; the view record; the hand-off through the
// interpolation; the older orbit camera. The services around it are recording
// doubles here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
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
#include "tests/support/card_mount.h"

namespace {

struct Calls {
    int hand_offs = 0;
    int present_ends = 0;
    int skybox = 0, texture_animation = 0, stage_first = 0, shadows = 0;
    int look_ats = 0;
    float eye[3] = {}, target[3] = {};
    // What the doubles answer.
    int skip = 0, check = 0;
    bool interpolating = false;
    int probe_level = 0;
    std::vector<int> probe_stages;  // what the cost probe was given, in order
};
Calls g;

std::vector<u32> g_buffers[5];

// A Stage's record in low memory whose level model is constructed, over the
// model tables as start-up seats them, and holds no file.
Stage* stage_record() {
    static Stage* const stage = [] {
        model_seats_install();
        model_dispatch_tables_install();
        void* block = low_map(sizeof(Stage));
        std::memset(block, 0, sizeof(Stage));
        auto* s = static_cast<Stage*>(block);
        Model::Construct(&s->mLevelModel);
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
void __real__Z16picture_hand_offv();
void __wrap__Z16picture_hand_offv() {
    ++g.hand_offs;
    __real__Z16picture_hand_offv();
}
void __real__Z23Stage_RenderLevelOpaqueP5Stage(Stage* stage);
void __wrap__Z23Stage_RenderLevelOpaqueP5Stage(Stage* stage) {
    ++g.stage_first;
    __real__Z23Stage_RenderLevelOpaqueP5Stage(stage);
}
}
// The shadows' draw is the game's own (src/models): counted on its way there.
extern "C" void __wrap__Z24shadow_models_render_allv() { ++g.shadows; }
// The Stage's skybox and texture animations: counted on their way to their
// own bodies (which draw and step nothing without a current Stage).
extern "C" {
void __real__Z17stage_skybox_drawv();
void __wrap__Z17stage_skybox_drawv() {
    ++g.skybox;
    __real__Z17stage_skybox_drawv();
}
void __real__Z28stage_texture_animation_stepv();
void __wrap__Z28stage_texture_animation_stepv() {
    ++g.texture_animation;
    __real__Z28stage_texture_animation_stepv();
}
}
int rollback_replay_skips_render() { return g.skip; }
int rollback_det_rerun_skips_render() { return g.check; }
int rollback_replay_selected_render() { return 0; }
void rollback_replay_actor_render() {}
void rollback_mark_presented() {}
int rollback_is_replaying() { return 0; }
int rollback_probe_level() { return g.probe_level; }
double rollback_now_ms() { return 0; }
void rollback_probe_add(int stage, double ms) {
    if (ms >= 0) g.probe_stages.push_back(stage);
}
int smoothmotion_active() { return g.interpolating ? 1 : 0; }
void smoothmotion_present_end(int* presented, u64) {
    ++g.present_ends;
    if (presented) *presented = 1;
}
u32* interp_buffer(int index) {
    if (!g.interpolating || index < 1 || index > 5) return nullptr;
    std::vector<u32>& b = g_buffers[index - 1];
    b.resize(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    return b.data();
}
extern "C" {
void __real__Z17orbit_view_uploadPKfS0_(const float eye[3], const float target[3]);
void __wrap__Z17orbit_view_uploadPKfS0_(const float eye[3], const float target[3]) {
    ++g.look_ats;
    for (int i = 0; i < 3; ++i) {
        g.eye[i] = eye[i];
        g.target[i] = target[i];
    }
    __real__Z17orbit_view_uploadPKfS0_(eye, target);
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

TEST_F(WorldRender, ASkippedFrameDrawsNothingButTheTextureAnimationAdvances) {
    state.stage = stage_record();
    FramePass p(state);
    g.skip = 1;
    whole_frame_pass(p);
    EXPECT_EQ(pixel(10, 370), kMarker);
    EXPECT_EQ(g.hand_offs, 0);
    EXPECT_EQ(g.texture_animation, 1);
    EXPECT_EQ(g.skybox + g.stage_first + g.shadows, 0);
}

TEST_F(WorldRender, TheCostProbeTimesTheParticlesTheStageAnimationsTheCylinderPassAndTheScenePass) {
    state.stage = stage_record();
    for (int level : {0, 1}) {
        g.probe_stages.clear();
        g.probe_level = level;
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
}

TEST_F(WorldRender, TheDeterminismCheckClearsButNeitherDrawsNorHandsOff) {
    FramePass p(state);
    g.check = 1;
    whole_frame_pass(p);
    EXPECT_EQ(pixel(10, 370), raster_clear_colour());
    EXPECT_EQ(g.hand_offs, 0);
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

TEST_F(WorldRender, WithTheInterpolationActiveTheTicksEndPictureIsPresented) {
    FramePass p(state);
    g.interpolating = true;
    whole_frame_pass(p);
    EXPECT_EQ(g.hand_offs, 0);
    EXPECT_EQ(g.present_ends, 1);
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
    smoothmotion_reset_for_test();
    smoothmotion_present_reset_for_test();
    smoothmotion_set_enabled(1);
    g.interpolating = true;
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
    smoothmotion_set_enabled(0);
    smoothmotion_reset_for_test();
    smoothmotion_present_reset_for_test();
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
