// The render C entries reach their class's render method with the object and
// answer its result; the coin's draws the coin's model at the global camera
// position and answers 1. The Stage's two per-frame entries run the level
// model's opaque and translucent passes on the Stage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/frame/world/world_render_services.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/stage_services.h"
#include "src/actors/common/coin.h"

// Fakes of the render methods (stand-ins in seams/ until the classes are
// built): each records which method ran on which object.
namespace {
std::string g_method;
const void* g_object;
s32 record(const char* method, const void* object, s32 answer) {
    g_method = method;
    g_object = object;
    return answer;
}
}  // namespace

s32 TuwitTheOwl_Render(TuwitTheOwl* self) { return record("TuwitTheOwl", self, 200); }
s32 Crawlix_Render(Crawlix* self) { return record("Crawlix", self, 201); }
s32 daGabuga_c_Render(daGabuga_c* self) { return record("daGabuga_c", self, 202); }
s32 BabyPenguin_Render(BabyPenguin* self) { return record("BabyPenguin", self, 203); }
s32 FizZotBuddy_Render(FizZotBuddy* self) { return record("FizZotBuddy", self, 204); }
s32 PowerFlower_Render(PowerFlower* self) { return record("PowerFlower", self, 205); }
s32 BasementWater_Render(BasementWater* self) { return record("BasementWater", self, 206); }
s32 TarrakTheQuick_Render(TarrakTheQuick* self) { return record("TarrakTheQuick", self, 207); }
s32 QuestionBlock_Render(QuestionBlock* self) { return record("QuestionBlock", self, 208); }
s32 UnchainedGnarl_Render(UnchainedGnarl* self) { return record("UnchainedGnarl", self, 209); }
s32 daObjHatenaSwitch_c_Render(daObjHatenaSwitch_c* self) { return record("daObjHatenaSwitch_c", self, 210); }
s32 daPropeller_Nomim_c_Render(daPropeller_Nomim_c* self) { return record("daPropeller_Nomim_c", self, 211); }
s32 daObjGabugaShutter_c_Render(daObjGabugaShutter_c* self) { return record("daObjGabugaShutter_c", self, 212); }
s32 Fish_Render(Fish* self) { return record("Fish", self, 213); }
s32 Smorv_Render(Smorv* self) { return record("Smorv", self, 214); }
s32 daBmb_c_Render(daBmb_c* self) { return record("daBmb_c", self, 215); }
s32 daZvq_c_Render(daZvq_c* self) { return record("daZvq_c", self, 216); }
s32 daOts_c_Render(daOts_c* self) { return record("daOts_c", self, 217); }
s32 daTrs_c_Render(daTrs_c* self) { return record("daTrs_c", self, 218); }
s32 DinnetEgg_Render(DinnetEgg* self) { return record("DinnetEgg", self, 219); }
s32 daGmch_c_Render(daGmch_c* self) { return record("daGmch_c", self, 220); }
s32 Butterfly_Render(Butterfly* self) { return record("Butterfly", self, 221); }
s32 PowerStar_Render(PowerStar* self) { return record("PowerStar", self, 222); }
s32 Twirlet_Render(Twirlet* self) { return record("Twirlet", self, 223); }
s32 ClkMovingCube_Render(ClkMovingCube* self) { return record("ClkMovingCube", self, 224); }
void Model_RenderAtGlobalPos(Model* model) { record("Model_RenderAtGlobalPos", model, 0); }
void Stage_RenderLevelOpaque(Stage* stage) { record("Stage::RenderLevelOpaque", stage, 0); }
void Stage_RenderLevelTranslucent(Stage* stage) { record("Stage::RenderLevelTranslucent", stage, 0); }

namespace {

struct EntryCase {
    const char* method;  // what the entry must reach
    std::function<s32(void*)> entry;
    s32 answer;
};

template <class C, s32 (*Entry)(C*)> std::function<s32(void*)> call() {
    return [](void* object) { return Entry(static_cast<C*>(object)); };
}

TEST(RenderEntries, EachEntryRunsItsClasssRenderOnTheObjectAndAnswersItsResult) {
    const EntryCase cases[] = {
        {"TuwitTheOwl", call<TuwitTheOwl, &cshim_TuwitTheOwl_Render>(), 200},
        {"Crawlix", call<Crawlix, &cshim_Crawlix_Render>(), 201},
        {"daGabuga_c", call<daGabuga_c, &cshim_daGabuga_c_Render>(), 202},
        {"BabyPenguin", call<BabyPenguin, &cshim_BabyPenguin_Render>(), 203},
        {"FizZotBuddy", call<FizZotBuddy, &cshim_FizZotBuddy_Render>(), 204},
        {"PowerFlower", call<PowerFlower, &cshim_PowerFlower_Render>(), 205},
        {"BasementWater", call<BasementWater, &cshim_BasementWater_Render>(), 206},
        {"TarrakTheQuick", call<TarrakTheQuick, &cshim_TarrakTheQuick_Render>(), 207},
        {"QuestionBlock", call<QuestionBlock, &cshim_QuestionBlock_Render>(), 208},
        {"UnchainedGnarl", call<UnchainedGnarl, &cshim_UnchainedGnarl_Render>(), 209},
        {"daObjHatenaSwitch_c", call<daObjHatenaSwitch_c, &cshim_daObjHatenaSwitch_c_Render>(), 210},
        {"daPropeller_Nomim_c", call<daPropeller_Nomim_c, &cshim_daPropeller_Nomim_c_Render>(), 211},
        {"daObjGabugaShutter_c", call<daObjGabugaShutter_c, &cshim_daObjGabugaShutter_c_Render>(), 212},
        {"Fish", call<Fish, &cshim_Fish_Render>(), 213},
        {"Smorv", call<Smorv, &cshim_Smorv_Render>(), 214},
        {"daBmb_c", call<daBmb_c, &cshim_daBmb_c_Render>(), 215},
        {"daZvq_c", call<daZvq_c, &cshim_daZvq_c_Render>(), 216},
        {"daOts_c", call<daOts_c, &cshim_daOts_c_Render>(), 217},
        {"daTrs_c", call<daTrs_c, &cshim_daTrs_c_Render>(), 218},
        {"DinnetEgg", call<DinnetEgg, &cshim_DinnetEgg_Render>(), 219},
        {"daGmch_c", call<daGmch_c, &cshim_daGmch_c_Render>(), 220},
        {"Butterfly", call<Butterfly, &cshim_Butterfly_Render>(), 221},
        {"PowerStar", call<PowerStar, &cshim_PowerStar_Render>(), 222},
        {"Twirlet", call<Twirlet, &cshim_Twirlet_Render>(), 223},
        {"ClkMovingCube", call<ClkMovingCube, &cshim_ClkMovingCube_Render>(), 224},
    };
    // With the coin's and the brick block's (the brick block's own render,
    // tested with the block), 27 entries.
    EXPECT_EQ(sizeof cases / sizeof cases[0] + 2, 27u) << "with the coin's and the brick block's, 27 entries";
    for (const EntryCase& c : cases) {
        u8 object[32];
        g_method.clear();
        g_object = nullptr;
        EXPECT_EQ(c.entry(object), c.answer) << c.method;
        EXPECT_EQ(g_method, c.method);
        EXPECT_EQ(g_object, object) << c.method;
    }
}

TEST(RenderEntries, TheCoinsEntryRunsTheCoinsRenderAndAnswersOne) {
    // A coin that is not visible draws nothing; the entry still answers 1.
    alignas(16) static u8 coin[sizeof(Coin)];
    std::memset(coin, 0, sizeof coin);
    g_method.clear();
    EXPECT_EQ(cshim_Coin_Render(reinterpret_cast<Coin*>(coin)), 1);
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
