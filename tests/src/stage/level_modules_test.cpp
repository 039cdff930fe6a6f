// The level's modules loaded ahead of its boot: the preload records the
// level's extra module and keeps it for the boot, a second preload of the same
// extra module keeps it too, and one of another stops the program.
#include <gtest/gtest.h>

#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"

namespace {

class LevelModules : public testing::Test {
protected:
    void SetUp() override {
        for (s8& e : extras) e = -1;
        extras[1] = extras[2] = 5;
        extras[3] = 7;
        data.bind("level.extra_modules", extras);
        clear();
    }
    void TearDown() override { clear(); }
    static void clear() {
        stage_words().modulesKept = 0;
        stage_words().extraModule = 0;
    }
    // Levels 0..3: no extra module, module 5 twice, module 7; none after.
    s8 extras[52];
    TestGameData data;
};

TEST_F(LevelModules, APreloadKeepsTheLevelsModulesForItsBoot) {
    Level_PreloadOverlay(1);
    EXPECT_EQ(stage_words().modulesKept, 1);
    EXPECT_EQ(stage_words().extraModule, 6) << "module 5, recorded + 1";
    Level_PreloadOverlay(2);
    EXPECT_EQ(stage_words().extraModule, 6) << "the same extra module stays kept";
    LoadLevelModules(2);
    EXPECT_EQ(stage_words().modulesKept, 0) << "the boot took the kept modules";
    EXPECT_EQ(stage_words().extraModule, 6);
    // A level without an extra module preloads none.
    clear();
    Level_PreloadOverlay(0);
    EXPECT_EQ(stage_words().modulesKept, 1);
    EXPECT_EQ(stage_words().extraModule, 0);
}

TEST_F(LevelModules, WithoutAPreloadTheBootLoadsItsOwn) {
    LoadLevelModules(3);
    EXPECT_EQ(stage_words().modulesKept, 0);
    EXPECT_EQ(stage_words().extraModule, 8);
}

using LevelModulesDeathTest = LevelModules;
TEST_F(LevelModulesDeathTest, APreloadOfAnotherLevelWhileOneIsKeptStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Level_PreloadOverlay(1);
            Level_PreloadOverlay(3);
        },
        "FATAL: game Crash\\(\\) reached");
}

}  // namespace
