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

// The Stage the helpers read: a record with its level model and skybox
// constructed, its areas the game's area array; the level's area count is the
// taken level header's and the camera is the game's camera view. The level
// model's texture animations are bound by a double (the level model holds no
// file here): every other area gets one of the transformers below.
namespace {
struct StageRecord {
    alignas(Stage) u8 bytes[sizeof(Stage)] = {};
    Stage* stage() { return reinterpret_cast<Stage*>(bytes); }
};
StageRecord g_stage_record;
Stage& stage() { return *g_stage_record.stage(); }
Model g_skybox;
TextureTransformer g_transformer[4];
u32 transformer_word(int a) { return p32_narrow(&g_transformer[a]); }
u32 area_word(int a) { return stage().mAreas[a].transformer.raw; }
int g_binds, g_renders;
std::vector<u32> g_advanced;

// A level of so many areas, its header taken as the Stage takes a level's.
struct AreaLevel {
    LevelHeader header;
    LevelArea areas[4];
};
AreaLevel g_area_level;
void take_level_of_areas(u8 areas) {
    static TestGameData data;
    g_area_level = {};
    g_area_level.header.areaTable = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_area_level.areas));
    g_area_level.header.areaCount = areas;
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
int Model_BindTextureAnims(Model* model, u32* transformers, u32 areas, u32 stride) {
    EXPECT_EQ(model, &stage().mLevelModel);
    ++g_binds;
    int n = 0;
    for (u32 a = 0; a < areas; a += 2, ++n) transformers[a * stride] = transformer_word(static_cast<int>(a));
    return n;
}
// The transformers' step and the models' draw, noted on their way to their own
// bodies.
extern "C" {
void __real__Z17Animation_Advancej(u32 transformer);
void __wrap__Z17Animation_Advancej(u32 transformer) {
    g_advanced.push_back(transformer);
    __real__Z17Animation_Advancej(transformer);
}
void __real__Z12Model_RenderP5Model(Model* model);
void __wrap__Z12Model_RenderP5Model(Model* model) {
    ++g_renders;
    __real__Z12Model_RenderP5Model(model);
}
}

namespace {

struct StageFrame : ::testing::Test {
    void SetUp() override {
        // The models' tables as start-up seats them.
        model_seats_install();
        model_dispatch_tables_install();
        g_stage_record = {};
        Model::Construct(&stage().mLevelModel);
        Model::Construct(&g_skybox);
        for (TextureTransformer& t : g_transformer) TextureTransformer_Construct(&t);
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
    }
};

TEST_F(StageFrame, TheAnimationsAreReboundOncePerLevelAndTheEnabledOnesAdvance) {
    testing::internal::CaptureStdout();
    stage_texture_animation_step();
    stage_texture_animation_step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[stage] texture transformers: 2 of 4 areas animate (level 5)\n");
    EXPECT_EQ(g_binds, 1);
    EXPECT_EQ(area_word(1), 0u) << "the rebind clears every area first";
    EXPECT_EQ(g_advanced, (std::vector<u32>{transformer_word(0), transformer_word(0)}))
        << "area 2's transformer is not enabled";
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
