// The coin's render entry runs the coin's render and answers 1. The Stage's two per-frame entries run the level
// model's opaque and translucent passes on the Stage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/frame/world/world_render_services.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/stage_services.h"
#include "hosting/static_init.h"
#include "src/actors/common/coin.h"
#include "src/models/model.h"
#include "src/stage/stage.h"

// The model and Stage draws, each noted (which ran on which object) on its way
// to its own body.
namespace {
std::string g_method;
const void* g_object;
s32 record(const char* method, const void* object, s32 answer) {
    g_method = method;
    g_object = object;
    return answer;
}
}  // namespace

extern "C" {
void __real__Z23Model_RenderAtGlobalPosP5Model(Model* model);
void __wrap__Z23Model_RenderAtGlobalPosP5Model(Model* model) {
    record("Model_RenderAtGlobalPos", model, 0);
    __real__Z23Model_RenderAtGlobalPosP5Model(model);
}
void __real__Z23Stage_RenderLevelOpaqueP5Stage(Stage* stage);
void __wrap__Z23Stage_RenderLevelOpaqueP5Stage(Stage* stage) {
    record("Stage::RenderLevelOpaque", stage, 0);
    __real__Z23Stage_RenderLevelOpaqueP5Stage(stage);
}
void __real__Z28Stage_RenderLevelTranslucentP5Stage(Stage* stage);
void __wrap__Z28Stage_RenderLevelTranslucentP5Stage(Stage* stage) {
    record("Stage::RenderLevelTranslucent", stage, 0);
    __real__Z28Stage_RenderLevelTranslucentP5Stage(stage);
}
}

namespace {

TEST(RenderEntries, TheCoinsEntryRunsTheCoinsRenderAndAnswersOne) {
    // A coin that is not visible draws nothing; the entry still answers 1.
    alignas(16) static u8 coin[sizeof(Coin)];
    std::memset(coin, 0, sizeof coin);
    g_method.clear();
    EXPECT_EQ(Coin_Render(reinterpret_cast<Coin*>(coin)), 1);
    EXPECT_EQ(g_method, "");
}

TEST(StageRenderEntries, TheFirstRunsTheOpaquePassAndTheSecondTheTranslucentOneOnTheStage) {
    // A Stage whose level model holds no file: its passes draw nothing. The
    // models' tables as start-up seats them.
    model_seats_install();
    model_dispatch_tables_install();
    alignas(Stage) static u8 storage[sizeof(Stage)] = {};
    Stage* stage = reinterpret_cast<Stage*>(storage);
    stage->mLevelModel.Model::Construct();
    stage_render_first(stage);
    EXPECT_EQ(g_method, "Stage::RenderLevelOpaque");
    EXPECT_EQ(g_object, stage);
    stage_render_second(stage);
    EXPECT_EQ(g_method, "Stage::RenderLevelTranslucent");
    EXPECT_EQ(g_object, stage);
}

}  // namespace
