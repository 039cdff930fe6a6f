// The minigames' launch rows: a minigame scene started without the menu finds
// its row by scene id, takes the row's fade parameter as its spawn parameter
// and copies the row into the current launch row with one line; other scenes
// have no row and change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/level/level_services.h"
#include "src/minigames/framework/launch_row.h"
#include "tests/support/fresh_process.h"

namespace {

struct LaunchRows : ::testing::Test {
    MgLaunchRow table[kMgLaunchRows] = {};
    void SetUp() override {
        for (int i = 0; i < kMgLaunchRows; ++i) {
            table[i].word[0] = 0xAB000000u | u32(kFirstMinigameScene + i);
            table[i].word[1] = 0x100u * u32(i + 1);
            table[i].word[10] = u32(60 + i);
            table[i].word[11] = u32(i & 1);
        }
        std::memset(&mg_current_launch_row(), 0x5A, sizeof(MgLaunchRow));
    }
};

TEST_F(LaunchRows, AMinigameSceneTakesItsRowsFadeParameter) {
    struct Case {
        int scene;
        u32 word;
    } const cases[] = {{361, 0x100}, {375, 0x0F00}, {390, 0x1E00}, {360, 0}, {391, 0}, {1, 0}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(mg_snd_launch_row_word(c.scene, table), c.word) << c.scene;
    table[3].word[0] = 0;  // no row names 364 now
    EXPECT_EQ(mg_snd_launch_row_word(364, table), 0u);
    EXPECT_EQ(mg_snd_launch_row_word(361, nullptr), 0u) << "no table";
}

TEST_F(LaunchRows, ApplyingAMinigameSceneCopiesItsRowIntoTheCurrentRow) {
    StderrCapture err;
    mg_snd_apply_scene(366, table);
    EXPECT_EQ(std::memcmp(&mg_current_launch_row(), &table[5], sizeof(MgLaunchRow)), 0);
    mg_snd_apply_scene(367, table);
    EXPECT_EQ(std::memcmp(&mg_current_launch_row(), &table[6], sizeof(MgLaunchRow)), 0);
    EXPECT_EQ(err.text(), "[mg-snd] scene 0x16e ov005 row 5: music=65 enable=1 (start)\n"
                          "[mg-snd] scene 0x16f ov005 row 6: music=66 enable=0 (silent)\n");
}

TEST_F(LaunchRows, ASceneWithoutARowLeavesTheCurrentRowAndOthersDoNothing) {
    const MgLaunchRow before = mg_current_launch_row();
    table[9].word[0] = 0;
    StderrCapture err;
    mg_snd_apply_scene(370, table);
    mg_snd_apply_scene(1, table);
    mg_snd_apply_scene(391, table);
    mg_snd_apply_scene(361, nullptr);
    EXPECT_EQ(std::memcmp(&mg_current_launch_row(), &before, sizeof(MgLaunchRow)), 0);
    EXPECT_EQ(err.text(), "[mg-snd] scene 0x172: no ov005 row, record left zeroed\n"
                          "[mg-snd] scene 0x169: no ov005 row, record left zeroed\n");
}

// The scene run asks through its own names, with the build's table: a build
// without the menu module gives no parameter and applies no row.
TEST_F(LaunchRows, TheSceneRunAsksWithTheBuildsTable) {
    EXPECT_EQ(mg_launch_param(1), 0u);
    StderrCapture err;
    mg_music_apply(1);
    EXPECT_EQ(err.text(), "") << "the title is no minigame";
    ASSERT_EQ(mg_launch_table(), nullptr) << "a test program carries no module tables";
    mg_music_apply(361);
    EXPECT_EQ(err.text(), "[mg-snd] scene 0x169: no ov005 row, record left zeroed\n");
    EXPECT_EQ(mg_launch_param(361), 0u);
}

}  // namespace
