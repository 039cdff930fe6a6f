// The coin's render entry runs the coin's render and answers 1. The Stage's two per-frame entries run the level
// model's opaque and translucent passes on the Stage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/frame/world/world_render_services.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/stage_services.h"
#include "src/actors/common/coin.h"

// Fakes of the model and Stage draws: each records which ran on which object.
namespace {
std::string g_method;
const void* g_object;
s32 record(const char* method, const void* object, s32 answer) {
    g_method = method;
    g_object = object;
    return answer;
}
}  // namespace

void Model_RenderAtGlobalPos(Model* model) { record("Model_RenderAtGlobalPos", model, 0); }
void Stage_RenderLevelOpaque(Stage* stage) { record("Stage::RenderLevelOpaque", stage, 0); }
void Stage_RenderLevelTranslucent(Stage* stage) { record("Stage::RenderLevelTranslucent", stage, 0); }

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
    u8 stage[32];
    stage_render_first(stage);
    EXPECT_EQ(g_method, "Stage::RenderLevelOpaque");
    EXPECT_EQ(g_object, stage);
    stage_render_second(stage);
    EXPECT_EQ(g_method, "Stage::RenderLevelTranslucent");
    EXPECT_EQ(g_object, stage);
}

}  // namespace
