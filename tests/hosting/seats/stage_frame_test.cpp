// The Stage's per-frame helpers: the texture animations rebound once per level
// and advanced unless frozen, and the skybox drawn at the camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/seats/stage_frame.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "src/stage/stage.h"
#include "tests/hosting/seats/stage_fake.h"
#include "tests/support/game_data_fixture.h"

// Fakes of what the helpers read of the Stage and the game (stand-ins in
// seams/stage.cpp until the Stage is built); the level's area count is the
// taken level header's and the camera is the game's camera view.
namespace {
u8 g_stage_block[0x100];
u32 g_transformers[4];
int g_level;
bool g_frozen;
int g_binds, g_renders;
std::vector<u32> g_advanced;
fx32 g_translation[3];
Model* g_skybox;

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
StageFrameMembers stage_frame_members(void*) { return {nullptr, g_skybox, g_transformers}; }
int stage_level_number() { return g_level; }
bool game_freeze_active() { return g_frozen; }
int Model_BindTextureAnims(Model*, u32* transformers, u32 areas, u32 stride) {
    ++g_binds;
    int n = 0;
    for (u32 a = 0; a < areas; a += 2, ++n) transformers[a * stride] = 0x1000 + a;  // every other area animates
    return n;
}
bool texture_transformer_enabled(u32 t) { return t != 0x1002; }
void Animation_Advance(u32 t) { g_advanced.push_back(t); }
void model_translation_set(Model*, fx32 x, fx32 y, fx32 z) {
    g_translation[0] = x;
    g_translation[1] = y;
    g_translation[2] = z;
}
void Model_Render(Model*) { ++g_renders; }

namespace {

struct StageFrame : ::testing::Test {
    void SetUp() override {
        current_stage() = g_stage_block;
        stage_texture_animation_forget();
        for (u32& t : g_transformers) t = 0xDEAD;
        take_level_of_areas(4);
        g_level = 5;
        g_frozen = false;
        g_binds = g_renders = 0;
        g_advanced.clear();
        g_skybox = nullptr;
    }
    void TearDown() override {
        current_stage() = nullptr;
        stage_level_header_take(nullptr);
        set_camera(0, 0, 0);
    }
};

TEST_F(StageFrame, TheAnimationsAreReboundOncePerLevelAndTheEnabledOnesAdvance) {
    testing::internal::CaptureStdout();
    stage_texture_animation_step();
    stage_texture_animation_step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[stage] texture transformers: 2 of 4 areas animate (level 5)\n");
    EXPECT_EQ(g_binds, 1);
    EXPECT_EQ(g_transformers[1], 0u) << "the rebind clears every area first";
    EXPECT_EQ(g_advanced, (std::vector<u32>{0x1000, 0x1000})) << "area 2's transformer is not enabled";
    g_frozen = true;
    stage_texture_animation_step();
    EXPECT_EQ(g_advanced.size(), 2u) << "a freeze word stops the animations";
    g_level = 6;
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
    static u8 model[16];
    g_skybox = reinterpret_cast<Model*>(model);
    set_camera(8 * 4096, -16, 100);
    stage_skybox_draw();
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(g_translation[0], 4096);
    EXPECT_EQ(g_translation[1], -2);
    EXPECT_EQ(g_translation[2], 12);
    current_stage() = nullptr;
    stage_skybox_draw();
    stage_texture_animation_step();
    EXPECT_EQ(g_renders, 1) << "no Stage, nothing drawn";
}

}  // namespace
