// The sub engine's affine BG3 registers from a matrix, centre and offset, and
// the bouncing-sprite scene's render frame by frame: its wait, its bounce
// along the sine entry by entry, the end of the bounce, the fader it holds.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "tests/support/owner_language.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

u32 reg32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }

struct AffineCase {
    const char* what;
    BgAffineRecord record;
    u16 pa, pb, pc, pd;
    u32 x, y;
};

TEST(SubBg3Affine, MatrixCentreAndOffsetGiveTheRegisters) {
    ASSERT_TRUE(io_init());
    const AffineCase cases[] = {
        {"identity, scrolled", {{4096, 0, 0, 4096}, 128, 96, 10, 20}, 0x100, 0, 0, 0x100, 10 * 256, 20 * 256},
        // A quarter turn about the centre: x' = -(y - cy) + cx, y' = (x - cx) + cy.
        {"quarter turn", {{0, -4096, 4096, 0}, 128, 96, 10, 20}, 0, 0xFF00, 0x100, 0,
         (76 + 128) * 256, static_cast<u32>((-118 + 96) * 256)},
        {"half size", {{2048, 0, 0, 2048}, 0, 0, 0, 0}, 0x80, 0, 0, 0x80, 0, 0},
    };
    for (const AffineCase& c : cases) {
        EXPECT_EQ(G2S::SetBG3Affine(&c.record), 1u) << c.what;
        EXPECT_EQ(reg16(0x04001030), c.pa) << c.what;
        EXPECT_EQ(reg16(0x04001032), c.pb) << c.what;
        EXPECT_EQ(reg16(0x04001034), c.pc) << c.what;
        EXPECT_EQ(reg16(0x04001036), c.pd) << c.what;
        EXPECT_EQ(reg32(0x04001038), c.x) << c.what;
        EXPECT_EQ(reg32(0x0400103C), c.y) << c.what;
    }
    // Engine A's BG3 is not touched.
    io_write(0x04000030, 0x1234, 2);
    G2S::SetBG3Affine(&cases[0].record);
    EXPECT_EQ(reg16(0x04000030), 0x1234);
}

// Three 16x16 entries (y and x offsets -8), the last one marked.
u32 g_three[6];
void make_three() {
    for (int i = 0; i < 3; ++i) {
        g_three[2 * i] = 0x40000000u | 0x00F8 | (0x1F8u << 16);
        g_three[2 * i + 1] = (i == 2 ? 0xFFFF0000u : 0u) | static_cast<u32>(5 + i);
    }
}

int y_of(const OamList& l, int i) { return static_cast<s8>(l.entries[i][0] & 0xFF) + 8; }

// The scene table: every variant the three entries.
P32<const u8> g_sprites[5];

class BounceScene_ : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        for (int i = 0; i < 2; ++i) oam_list(i) = {};
        oam_single_list_flag() = 0;
        make_three();
        for (P32<const u8>& row : g_sprites) row = reinterpret_cast<const u8*>(g_three);
        data.object("bounce three", g_three, sizeof g_three).bind("twod.bounce_scene.sprites", g_sprites);
        set_owner_language(1);
        game_frame_step_word() = 1;
    }
    TestGameData data;
};

// Phase before the frame -> each entry's y on both lists and the phase and
// countdown after it.
struct BounceCase {
    u32 phase;
    int y[3];
    u32 phase_after;
    u8 countdown_after;
};

TEST_F(BounceScene_, TheEntriesBounceAlongTheSineOneStepApart) {
    auto sine_y = [](u32 n) { return 128 + (sin_of(static_cast<u16>(n)) >> 10); };
    const BounceCase cases[] = {
        {0, {128, 128, 128}, 1024, 0},
        {0x4000, {sine_y(0x4000), sine_y(0x2000), 128}, 0x4400, 0},
        {0x6000, {sine_y(0x6000), sine_y(0x4000), sine_y(0x2000)}, 0x6400, 0},
        {0xFC00, {sine_y(0xFC00), sine_y(0xDC00), sine_y(0xBC00)}, 0x10000, 0},
        // Every entry past its half turn: the bounce ends and the wait starts.
        {0x14001, {128, 128, 128}, 0x14401, 120},
    };
    ASSERT_EQ(sine_y(0x4000), 132);  // the table's quarter turn is 1.0
    for (const BounceCase& c : cases) {
        BounceScene scene{};
        scene.phase = c.phase;
        scene.visible = 1;
        scene.running = 1;
        EXPECT_EQ(BounceSpriteScene::Render(&scene), 1u);
        for (int l = 0; l < 2; ++l) {
            ASSERT_EQ(oam_list(l).count, 3u) << c.phase << " list " << l;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(y_of(oam_list(l), i), c.y[i]) << c.phase << " list " << l << " entry " << i;
                EXPECT_EQ(oam_list(l).entries[i][1] & 0x1FF, 120) << c.phase;
                EXPECT_EQ(oam_list(l).entries[i][2] & 0x3FF, static_cast<u16>(5 + i)) << c.phase;
            }
        }
        EXPECT_EQ(scene.phase, c.phase_after) << c.phase;
        EXPECT_EQ(scene.countdown, c.countdown_after) << c.phase;
    }
}

TEST_F(BounceScene_, TheWaitDrawsTheSpriteStillOnBothScreensAndCountsDown) {
    game_frame_step_word() = 2;
    BounceScene scene{};
    scene.countdown = 3;
    scene.phase = 0x5000;
    scene.visible = 1;
    scene.running = 1;
    BounceSpriteScene::Render(&scene);
    EXPECT_EQ(scene.countdown, 1);
    EXPECT_EQ(scene.phase, 0u);
    for (int l = 0; l < 2; ++l) {
        ASSERT_EQ(oam_list(l).count, 3u) << l;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(y_of(oam_list(l), i), 128) << l;
    }
    // A frame step larger than what is left ends the wait at 0.
    BounceSpriteScene::Render(&scene);
    EXPECT_EQ(scene.countdown, 0);
    // A stopped scene keeps its phase while it bounces.
    scene.running = 0;
    scene.phase = 0x2000;
    BounceSpriteScene::Render(&scene);
    EXPECT_EQ(scene.phase, 0x2000u);
    // Hidden: the lists are emptied and nothing is drawn.
    scene.visible = 0;
    BounceSpriteScene::Render(&scene);
    EXPECT_EQ(oam_list(0).count, 0u);
    EXPECT_EQ(oam_list(1).count, 0u);
}

TEST_F(BounceScene_, TheHeldFaderAdvancesUnlessItIsAtItsStart) {
    struct Case {
        s32 value, speed, after;
    } cases[] = {{4096, -1024, 3072}, {0, 1024, 0}, {2048, 1024, 3072}};
    for (const Case& c : cases) {
        // Records the game's 32-bit pointers reach live in static storage.
        static FaderBrightness f;
        FaderBrightness_Construct(&f);
        f.value = c.value;
        f.speed = c.speed;
        static FaderHolder holder;
        holder.fader = &f;
        BounceScene scene{};
        scene.holder = &holder;
        BounceSpriteScene::Render(&scene);
        EXPECT_EQ(f.value, c.after) << c.value << " " << c.speed;
    }
}

// The language picks the row: 2-5 rows 1-4, any other the default row 0; a
// missing row draws nothing.
TEST_F(BounceScene_, TheLanguagePicksTheSceneTablesRow) {
    static u32 one[2] = {0x40000000u | 0x00F8 | (0x1F8u << 16), 0xFFFF0000u | 9};
    data.object("bounce one", one, sizeof one);
    struct Case {
        u8 language;
        u32 entries;
    } const cases[] = {{1, 3}, {0, 3}, {6, 3}, {2, 1}, {3, 3}, {5, 3}};
    g_sprites[1] = reinterpret_cast<const u8*>(one);
    for (const Case& c : cases) {
        set_owner_language(c.language);
        BounceScene scene{};
        scene.countdown = 5;
        scene.visible = 1;
        BounceSpriteScene::Render(&scene);
        EXPECT_EQ(oam_list(0).count, c.entries) << "language " << int(c.language);
    }
    set_owner_language(4);
    g_sprites[3] = nullptr;
    BounceScene scene{};
    scene.countdown = 5;
    scene.visible = 1;
    BounceSpriteScene::Render(&scene);
    EXPECT_EQ(oam_list(0).count, 0u) << "no definition in row 3";
}

// The corner sprite: the game data's corner definition on the main engine's
// list after the scene's own sprite, each entry where its offsets put it; in
// every frame, the hidden ones too; none without the definition.
TEST_F(BounceScene_, TheCornerSpriteFollowsOnTheMainList) {
    // Two 8x8 entries at the top right corner (x 240 and 248, y 0), the last marked.
    static u32 corner[4] = {0x000000F0u << 16, 21, 0x000000F8u << 16, 0xFFFF0000u | 22};
    data.object("bounce corner", corner, sizeof corner).bind("twod.bounce_scene.corner_sprite", corner, sizeof corner);
    struct Case {
        const char* what;
        u8 countdown, visible;
        u32 before;  // entries of the scene's own sprite ahead of the corner's
    } const cases[] = {
        {"waiting", 5, 1, 3},
        {"bouncing", 0, 1, 3},
        {"hidden", 0, 0, 0},
    };
    for (const Case& c : cases) {
        BounceScene scene{};
        scene.countdown = c.countdown;
        scene.visible = c.visible;
        BounceSpriteScene::Render(&scene);
        ASSERT_EQ(oam_list(0).count, c.before + 2) << c.what;
        for (u32 i = 0; i < 2; ++i) {
            const OamList& l = oam_list(0);
            EXPECT_EQ(l.entries[c.before + i][0] & 0xFF, 0) << c.what << " entry " << i << ": y";
            EXPECT_EQ(l.entries[c.before + i][1] & 0x1FF, 240 + 8 * i) << c.what << " entry " << i << ": x";
            EXPECT_EQ(l.entries[c.before + i][2] & 0x3FF, 21 + i) << c.what << " entry " << i << ": tile";
        }
        EXPECT_EQ(oam_list(1).count, c.before) << c.what << ": not on the sub list";
    }
    // Without its end entry in the game's data it is not drawn.
    static u32 open_ended[2] = {0x000000F0u << 16, 21};
    data.object("bounce corner", open_ended, sizeof open_ended)
        .bind("twod.bounce_scene.corner_sprite", open_ended, sizeof open_ended);
    testing::internal::CaptureStderr();
    BounceScene scene{};
    BounceSpriteScene::Render(&scene);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(oam_list(0).count, 0u);
}

// A definition whose entries run out of the game's data before the end entry
// draws nothing, with one line per process.
TEST(BounceSceneData, ADefinitionWithoutItsEndEntryInTheGameDataIsNotDrawn) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.eq(io_init(), true, "the console memory");
        set_owner_language(1);
        static u32 open_ended[4] = {0x40000000u | 0x00F8 | (0x1F8u << 16), 5, 0x40000000u | 0x00F8, 6};
        static P32<const u8> rows[5];
        for (P32<const u8>& row : rows) row = reinterpret_cast<const u8*>(open_ended);
        TestGameData local;
        local.object("open ended", open_ended, sizeof open_ended).bind("twod.bounce_scene.sprites", rows);
        StderrCapture err;
        for (int f = 0; f < 2; ++f) {
            BounceScene scene{};
            scene.countdown = 5;
            scene.visible = 1;
            BounceSpriteScene::Render(&scene);
            c.eq(oam_list(0).count, 0u, "nothing drawn");
        }
        c.eq(err.text(), std::string("[2d] the bouncing sprite of row 0 has no end entry within the game's data; not drawn\n"),
             "one line");
    });
}

}  // namespace
