// The versus start for a map: the map table's level staged at its first
// entrance with the versus match marked; a map without a level stages nothing.
#include <gtest/gtest.h>

#include "hosting/init/init_services.h"
#include "src/game_services.h"
#include "src/versus/vs_mode.h"
#include "tests/support/game_data_fixture.h"

namespace {

class VersusStart : public testing::Test {
protected:
    void SetUp() override {
        __sinit_02074edc();  // the default fader a first staged level installs
        data.bind("versus.map_levels", maps);
        reset_words();
    }
    void TearDown() override { reset_words(); }
    static void reset_words() {
        LevelWords& w = game_level_words();
        w.pending_level = -1;
        w.pending_entrance = 0;
        w.versus_mode = 0;
    }
    s8 maps[4] = {45, 47, -1, 49};
    TestGameData data;
};

TEST_F(VersusStart, StagesTheMapsLevelAndMarksTheMatch) {
    struct Case {
        int map;
        int result;
        s8 pending;
        u8 versus;
    };
    const Case cases[] = {{0, 1, 45, 1}, {1, 1, 47, 1}, {3, 1, 49, 1}, {2, 0, -1, 0}, {4, 0, -1, 0}, {-1, 0, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        reset_words();
        game_level_words().pending_entrance = 7;
        EXPECT_EQ(PrepareVsMode(c.map), c.result);
        EXPECT_EQ(game_level_words().pending_level, c.pending);
        EXPECT_EQ(game_level_words().versus_mode, c.versus);
        EXPECT_EQ(game_level_words().pending_entrance, c.result ? 0 : 7);
    }
}

}  // namespace
