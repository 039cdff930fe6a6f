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
#include "test_wraps.h"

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
void REAL_Model_RenderAtGlobalPos(Model* model);
void WRAP_Model_RenderAtGlobalPos(Model* model) {
    record("Model_RenderAtGlobalPos", model, 0);
    REAL_Model_RenderAtGlobalPos(model);
}
void REAL_Stage_RenderLevelOpaque(Stage* stage);
void WRAP_Stage_RenderLevelOpaque(Stage* stage) {
    record("Stage::RenderLevelOpaque", stage, 0);
    REAL_Stage_RenderLevelOpaque(stage);
}
void REAL_Stage_RenderLevelTranslucent(Stage* stage);
void WRAP_Stage_RenderLevelTranslucent(Stage* stage) {
    record("Stage::RenderLevelTranslucent", stage, 0);
    REAL_Stage_RenderLevelTranslucent(stage);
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
