// The level path's views of the game's own state: the level words are the
// scene base's pending level state, the installed fader is the fader state's
// current fader, and the current scene is the scene base's.
#include <gtest/gtest.h>

#include "tests/support/game_data_fixture.h"

#include "hal/level/level_services.h"
#include "hosting/p32.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "platform/fixed_memory.h"
#include "src/framework/actor_services.h"

namespace {

TEST(LevelWordsView, TheGamesLevelChangeIsWhatTheLevelPathSees) {
    scene_reset_for_tests();
    LevelWords& w = game_level_words();
    EXPECT_EQ(w.pending_level, -1);
    EXPECT_EQ(w.current_level, -1);
    EXPECT_EQ(w.previous_level, -1);
    EXPECT_EQ(w.level_part, 255);

    // The game's own request, as its exits and scripts make it.
    LoadLevelNoReturn(7, 3, 2, 1);
    EXPECT_EQ(w.pending_level, 7);
    EXPECT_EQ(w.pending_entrance, 3);
    EXPECT_EQ(w.pending_act, pending_level().pendingStart);
    EXPECT_EQ(w.pending_reason, 1);

    // The level path's bookkeeping writes the scene base's words back.
    w.current_level = w.pending_level;
    w.current_act = 4;
    w.pending_level = -1;
    EXPECT_EQ(pending_level().currentLevel, 7);
    EXPECT_EQ(pending_level().currentStart, 4);
    EXPECT_EQ(pending_level().pendingLevel, -1);
    EXPECT_EQ(game_current_level(), 7);

    pending_level().playMode = 1;
    EXPECT_EQ(w.versus_mode, 1);
    w.versus_mode = 0;
    EXPECT_EQ(game_play_mode(), 0);
    scene_reset_for_tests();
}

TEST(InstalledFaderView, NoFaderThenOneOnItsWayThenAtItsEnd) {
    u32& current = fader_words().current;
    const u32 saved = current;
    current = 0;
    s32 interp = -1;
    EXPECT_FALSE(installed_fader_interp(&interp));
    EXPECT_EQ(interp, 4096);

    auto* fader = static_cast<Fader*>(low_map(sizeof(Fader)));
    fader->value = 1234;
    installed_fader_word() = p32_narrow(fader);
    EXPECT_EQ(current, p32_narrow(fader));
    EXPECT_TRUE(installed_fader_interp(&interp));
    EXPECT_EQ(interp, 1234);
    fader->value = kFadeEnd;
    EXPECT_TRUE(installed_fader_interp(&interp));
    EXPECT_EQ(interp, 4096);
    current = saved;
}

TEST(CurrentSceneView, TheLevelPathsStageBecomesTheGamesCurrentScene) {
    scene_reset_for_tests();
    auto* scene = static_cast<dScene_c*>(low_map(sizeof(dScene_c)));
    scene_current_set(scene);
    EXPECT_EQ(scene_state().current.get(), scene);
    scene_current_set(nullptr);
    EXPECT_EQ(scene_state().current.get(), nullptr);
}

}  // namespace

#include "src/cutscene/tarko_script.h"

namespace {

// The script runner and the level path read and write the same cutscene words.
TEST(CutsceneWords, TheScriptRunnerAndTheLevelPathShareThem) {
    cutscene_running_word() = 0;
    EXPECT_FALSE(cutscene_running());
    EXPECT_EQ(cutscene_script_running(), nullptr);
    cutscene_running_word() = p32_narrow(low_map(16));
    EXPECT_TRUE(cutscene_running());
    EXPECT_EQ(p32_narrow(cutscene_script_running()), cutscene_running_word());
    cutscene_running_word() = 0;
    EXPECT_EQ(cutscene_request_word(), 0u) << "a fresh process starts with no request word set";
}

}  // namespace

#include "hal/cartridge/load_file.h"

namespace {

// The preload takes a reference on each record and answers whether it holds
// data; the release gives that reference back; the handle is the file id.
TEST(SharedModels, ThePreloadTakesAReferenceAndTheReleaseGivesItBack) {
    // Without the game's table nothing loads and every handle reads 0.
    EXPECT_FALSE(shared_model_load(0));
    EXPECT_EQ(shared_model_handle(0), 0u);
    shared_model_release(0);  // nothing to release

    auto* table = static_cast<SharedFilePtr*>(low_map(sizeof(SharedFilePtr) * kSharedModels));
    for (int i = 0; i < kSharedModels; ++i) {
        table[i].file_id = static_cast<u16>(0x200 + i);
        table[i].ref_count = 1;  // already held, so no file is read
        table[i].data = static_cast<u8*>(low_map(64));
    }
    TestGameData data;
    data.bind("level.shared_models", table, sizeof(SharedFilePtr) * kSharedModels);
    EXPECT_EQ(shared_model_handle(11), 0x20Bu);
    EXPECT_EQ(shared_model_handle(12), 0u) << "past the table";
    EXPECT_EQ(shared_model_handle(-1), 0u);
    EXPECT_FALSE(shared_model_load(12));
    for (int i = 0; i < kSharedModels; ++i) EXPECT_TRUE(shared_model_load(i)) << i;
    EXPECT_EQ(table[3].ref_count, 2);
    for (int i = 0; i < kSharedModels; ++i) shared_model_release(i);
    EXPECT_EQ(table[3].ref_count, 1);
    EXPECT_NE(table[3].data.get(), nullptr) << "the first holder keeps its data";
}

}  // namespace

#include "src/collision/bgw.h"

namespace {

// The level state reset captures the image the Stage's collision mesh holds.
TEST(ColliderKcl, TheImageIsTheMeshsFile) {
    EXPECT_EQ(collider_kcl_file(nullptr), nullptr);
    auto* mesh = static_cast<dBgW_Kc*>(low_map(sizeof(dBgW_Kc)));
    EXPECT_EQ(collider_kcl_file(mesh), nullptr) << "no file set yet";
    auto* image = static_cast<const KclFile*>(low_map(64));
    mesh->file = image;
    EXPECT_EQ(collider_kcl_file(mesh), image);
}

}  // namespace

#include "src/save/save_data_services.h"

namespace {

TEST(LevelCourse, TheSublevelsCourseComesFromTheGamesTable) {
    // The game's level-to-course table as this test lays it out, one byte a level.
    u8 courses[52] = {0xFF, 0, 5, 29};
    courses[51] = 14;
    TestGameData data;
    data.bind("level.courses", courses);
    EXPECT_EQ(GetCourseOfLevel(0), -1) << "a signed byte";
    EXPECT_EQ(GetCourseOfLevel(2), 5);
    EXPECT_EQ(GetCourseOfLevel(3), 29);
    EXPECT_EQ(GetCourseOfLevel(51), 14);
    EXPECT_EQ(GetCourseOfLevel(52), -1) << "past the table";
    EXPECT_EQ(GetCourseOfLevel(-1), -1);
    data.clear();
    EXPECT_EQ(GetCourseOfLevel(2), -1) << "without the game's table";
}

}  // namespace

namespace {

// The debug rows' white fade: the scene fade sets the default fader's kind,
// and the level path's fade colour word turns the same fader to white.
TEST(FadeColourWord, IsTheDefaultFadersKind) {
    scene_reset_for_tests();
    ASSERT_EQ(Scene::StartSceneFade(4, 0, 0), 1u);
    EXPECT_EQ(default_fader()->fadeKind, 0);
    fade_colour_word() = 0x7FFF;
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF);
    EXPECT_EQ(&fade_colour_word(), &default_fader()->fadeKind);
    scene_reset_for_tests();
}

}  // namespace
