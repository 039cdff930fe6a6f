// The cutscene start by index (nothing while a script runs, the star entry's
// camera setting for a negative index, a line for a script the table lacks)
// and the mirrored copy of a model: where it is drawn, how its matrix is
// mirrored for the draw and put back after, and the culling bits around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/cutscene/tarko_script.h"
#include "src/framework/scene.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// ---- The game data, and the model services noted ----

namespace {
u32 g_record_flags;  // the global animation record's first word
std::vector<std::string> g_draws;
Matrix4x3 g_drawn;
u8 g_drawn_alpha;
}  // namespace

// The model's culling swap and its draw at an alpha are the game's own, noted
// (with the matrix and alpha of the draw) on their way there.
extern "C" {
void REAL_model_cull_mirrored(Model* model, bool mirrored);
void WRAP_model_cull_mirrored(Model* model, bool mirrored) {
    g_draws.push_back(mirrored ? "cull mirrored" : "cull plain");
    REAL_model_cull_mirrored(model, mirrored);
}
void REAL_model_render_alpha(Model* model, const fx32* scale, u8 alpha);
void WRAP_model_render_alpha(Model* model, const fx32* scale, u8 alpha) {
    g_draws.push_back("draw");
    g_drawn = model->transform;
    g_drawn_alpha = alpha;
    REAL_model_render_alpha(model, scale, alpha);
}
}

namespace {

// No script starts, and each start that looked says which index it took.
TEST(StartCutscene, AnIndexOrTheStarsSettingAndNothingWhileAScriptRuns) {
    // The game data's table of cutscene scripts: six holes. Level 1 is course
    // 0, whose star camera word gives star 2 setting 5.
    static const u32 holes[6] = {};
    u8 courses[52];
    std::memset(courses, 0xFF, sizeof courses);
    courses[1] = 0;
    u32 words[30] = {0x00000500};
    TestGameData data;
    data.bind("cutscene.scripts", holes).bind("level.courses", courses).bind("level.star_camera_words", words);
    pending_level().currentLevel = 1;
    pending_level().currentStart = 2;
    testing::internal::CaptureStderr();
    StartCutsceneByIndex(3);
    StartCutsceneByIndex(-1);
    StartCutsceneByIndex(9);  // past the table's end
    std::string err = testing::internal::GetCapturedStderr();
    for (int index : {3, 5, 9})
        EXPECT_NE(err.find("[cutscene] no cutscene script " + std::to_string(index) + " in the game's table: none starts\n"),
                  std::string::npos)
            << index << ": " << err;
    static const u8 script[4] = {};
    cutscene_running_word() = p32_narrow(script);
    testing::internal::CaptureStderr();
    StartCutsceneByIndex(3);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "a running script is left alone";
    cutscene_running_word() = 0;
}

Model g_model;

TEST(RenderMirrored, OnlyInTheMirrorRoomsWithItsPlane) {
    struct Case {
        const char* what;
        s8 level;
        bool record;
        u32 flags;
        u8 room;
        bool drawn;
        fx32 plane2;
    };
    const Case cases[] = {
        {"level 47", 47, false, 0, 0, true, 0},
        {"level 47 with the record's mirror bit", 47, true, 0x20000, 0, true, 0},
        {"level 47 whose record lacks the bit", 47, true, 0x10000, 0, false, 0},
        {"level 5, sub room 3", 5, false, 0, 3, true, 4331520},
        {"level 5, sub room 2", 5, false, 0, 2, false, 0},
        {"another level", 6, false, 0, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pending_level().currentLevel = c.level;
        g_record_flags = c.flags;
        mirror_words().animRecord = c.record ? &g_record_flags : nullptr;
        mirror_words().subRoom = c.room;
        g_draws.clear();
        Matrix4x3 m{};
        m.m[0][0] = 4096, m.m[0][1] = 7, m.m[1][1] = 4096, m.m[2][2] = 4096;
        m.m[3][0] = 100 * 4096, m.m[3][1] = 5, m.m[3][2] = 6;
        g_model.transform = m;
        const fx32 scale[3] = {4096, 4096, 4096};
        Player_RenderMirrored(&g_model, scale, 17);
        EXPECT_EQ(std::memcmp(&g_model.transform, &m, sizeof m), 0) << "the matrix is put back";
        if (!c.drawn) {
            EXPECT_TRUE(g_draws.empty());
            continue;
        }
        EXPECT_EQ(g_draws, (std::vector<std::string>{"cull mirrored", "draw", "cull plain"}));
        EXPECT_EQ(g_drawn.m[3][0], c.plane2 - 100 * 4096) << "the x translation mirrored in the plane";
        EXPECT_EQ(g_drawn.m[3][1], 5);
        EXPECT_EQ(g_drawn.m[0][0], -4096) << "the x axis turned round";
        EXPECT_EQ(g_drawn.m[0][1], -7);
        EXPECT_EQ(g_drawn.m[1][1], 4096);
        EXPECT_EQ(g_drawn_alpha, 17);
    }
}

}  // namespace
