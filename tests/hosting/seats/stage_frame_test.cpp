// The Stage's per-frame helpers: the texture animations rebound once per level
// and advanced unless frozen, and the skybox drawn at the camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/seats/stage_frame.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/static_init.h"
#include "src/camera/camera.h"
#include "src/framework/actor.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/hosting/seats/stage_fake.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "test_wraps.h"

// The Stage the helpers read: a record with its level model and skybox
// constructed, its areas the game's area array; the level's area count is the
// taken level header's and the camera is the game's camera view. The level's
// areas 0 and 2 carry a texture animation, which the models' own binder gives
// a transformer of the game heap.
namespace {
struct StageRecord {
    alignas(Stage) u8 bytes[sizeof(Stage)] = {};
    Stage* stage() { return reinterpret_cast<Stage*>(bytes); }
};
StageRecord g_stage_record;
Stage& stage() { return *g_stage_record.stage(); }
Model g_skybox;
u32 area_word(int a) { return stage().mAreas[a].transformer.raw; }
int g_binds, g_renders;
std::vector<u32> g_advanced;

// A level of so many areas, its header taken as the Stage takes a level's.
// Every other area has a texture animation of its own (its frame count first).
struct AreaLevel {
    LevelHeader header;
    LevelArea areas[4];
    u8 texture_anims[2][0x20];
};
AreaLevel g_area_level;
void take_level_of_areas(u8 areas) {
    static TestGameData data;
    g_area_level = {};
    g_area_level.header.areaTable = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_area_level.areas));
    g_area_level.header.areaCount = areas;
    for (int a = 0; a < 4; a += 2) {
        u8* anim = g_area_level.texture_anims[a / 2];
        anim[0] = 8;  // frames
        g_area_level.areas[a].textureAnim = static_cast<u32>(reinterpret_cast<std::uintptr_t>(anim));
    }
    data.clear();
    data.object("stage_frame:level", &g_area_level, sizeof g_area_level);
    stage_level_header_take(&g_area_level.header);
}
void set_camera(fx32 x, fx32 y, fx32 z) {
    Vec3& p = camera_global_view().position;
    p.x = x;
    p.y = y;
    p.z = z;
}
}  // namespace
// The level model's texture animations bound, the transformers' step and the
// models' draw, noted on their way to their own bodies.
extern "C" {
int REAL_Model_BindTextureAnims(Model* model, u32* transformers, u32 areas, u32 stride);
int WRAP_Model_BindTextureAnims(Model* model, u32* transformers, u32 areas, u32 stride) {
    EXPECT_EQ(model, &stage().mLevelModel);
    ++g_binds;
    return REAL_Model_BindTextureAnims(model, transformers, areas, stride);
}
void REAL_Animation_Advance(u32 transformer);
void WRAP_Animation_Advance(u32 transformer) {
    g_advanced.push_back(transformer);
    REAL_Animation_Advance(transformer);
}
void REAL_Model_Render(Model* model);
void WRAP_Model_Render(Model* model) {
    ++g_renders;
    REAL_Model_Render(model);
}
}

namespace {

struct StageFrame : ::testing::Test {
    void SetUp() override {
        // The models' tables as start-up seats them.
        model_seats_install();
        model_dispatch_tables_install();
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        g_stage_record = {};
        stage().mLevelModel.Model::Construct();
        g_skybox.Model::Construct();
        // Area 2 is hidden: its transformer does not run.
        for (int a = 0; a < 4; ++a) {
            stage().mAreas[a].transformer.raw = 0xDEAD;
            stage().mAreas[a].visible = a != 2;
        }
        stage_words().areaArray = stage().mAreas;
        current_stage() = g_stage_record.bytes;
        stage_texture_animation_forget();
        take_level_of_areas(4);
        pending_level().currentLevel = 5;
        actor_freeze_bytes()[0] = 0;
        g_binds = g_renders = 0;
        g_advanced.clear();
    }
    void TearDown() override {
        current_stage() = nullptr;
        stage_words().areaArray = nullptr;
        stage_level_header_take(nullptr);
        set_camera(0, 0, 0);
        actor_freeze_bytes()[0] = 0;
        game_heap::uninstall();
    }
    static constexpr u32 kHeapBytes = 0x10000;
};

TEST_F(StageFrame, TheAnimationsAreReboundOncePerLevelAndTheEnabledOnesAdvance) {
    testing::internal::CaptureStdout();
    stage_texture_animation_step();
    stage_texture_animation_step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[stage] texture transformers: 2 of 4 areas animate (level 5)\n");
    EXPECT_EQ(g_binds, 1);
    EXPECT_EQ(area_word(1), 0u) << "the rebind clears every area first";
    EXPECT_EQ(area_word(3), 0u);
    ASSERT_NE(area_word(0), 0u) << "an area with a texture animation gets a transformer";
    ASSERT_NE(area_word(2), 0u);
    EXPECT_NE(area_word(0), area_word(2));
    for (int a : {0, 2}) {
        const auto* t = reinterpret_cast<const TextureTransformer*>(static_cast<std::uintptr_t>(area_word(a)));
        EXPECT_EQ(t->file.get(), g_area_level.texture_anims[a / 2]) << "area " << a << "'s own animation";
    }
    EXPECT_EQ(g_advanced, (std::vector<u32>{area_word(0), area_word(0)})) << "area 2's transformer is not enabled";
    actor_freeze_bytes()[0] = 1;
    stage_texture_animation_step();
    EXPECT_EQ(g_advanced.size(), 2u) << "a freeze word stops the animations";
    pending_level().currentLevel = 6;
    testing::internal::CaptureStdout();
    stage_texture_animation_rebind();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_binds, 2) << "a new level binds again";
}

TEST_F(StageFrame, ALevelWithNoAreasReportsNoneOfNone) {
    take_level_of_areas(0);
    testing::internal::CaptureStdout();
    stage_texture_animation_step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[stage] texture transformers: 0 of 0 areas animate (level 5)\n");
}

TEST_F(StageFrame, TheSkyboxIsDrawnAtTheCameraInItsOwnScale) {
    stage_skybox_draw();
    EXPECT_EQ(g_renders, 0) << "no skybox, nothing drawn";
    stage().mSkybox = &g_skybox;
    set_camera(8 * 4096, -16, 100);
    stage_skybox_draw();
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(g_skybox.transform.m[3][0], 4096);
    EXPECT_EQ(g_skybox.transform.m[3][1], -2);
    EXPECT_EQ(g_skybox.transform.m[3][2], 12);
    current_stage() = nullptr;
    stage_skybox_draw();
    stage_texture_animation_step();
    EXPECT_EQ(g_renders, 1) << "no Stage, nothing drawn";
}

}  // namespace
