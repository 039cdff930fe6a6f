// The game over scene on synthetic letter data, each case in a fresh process
// over the console ranges: the letters slide in and the menu opens, then a
// confirm before any touch starts the file again, a touch on the second row
// leaves for the title without a blink, and touches outside both rows do
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/scenes/game_over.h"
#include "src/stage/window_graphics.h"
#include "src/twod/vram_banks.h"
#include "tests/support/game_data_fixture.h"
#include "tests/src/scenes/scene_doubles.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

namespace {

// Synthetic letter data: letters 0-3 from the left, 4-7 from the right.
const s16 kLetterStart[8] = {-40, -40, -40, -40, 300, 300, 300, 300};  // letter 4 is the farthest
const s16 kTarget[8] = {20, 44, 68, 92, 140, 164, 188, 212};
const u16 kRows[2] = {0x40, 0xC0};
const P32<const void> kSprites[8] = {};

const u8 kWindowCharacters[8 * 1024] = {1, 2, 3};
const u8 kWindowPalette[96] = {0x11, 0x22, 0x33};

std::vector<int> g_paints;  // the cursor at each paint, -1 for an all-normal one

}  // namespace



namespace {
// The letters' data bound under its keys, as the game's data binds it.
struct LetterData {
    TestGameData data;
    LetterData() {
        data.bind("game_over.letter_start_x", kLetterStart)
            .bind("game_over.letter_target_x", kTarget)
            .bind("game_over.row_offsets", kRows)
            .bind("game_over.letter_sprites", kSprites);
    }
} g_letter_data;
}  // namespace
// The menu rows' paint is the scene's own, noted (the cursor and blink it
// paints by) on its way there.
extern "C" {
void REAL_GameOver_PaintMenuRows(dScGameOver_c* scene, bool all_normal);
void WRAP_GameOver_PaintMenuRows(dScGameOver_c* scene, bool all_normal) {
    g_paints.push_back(all_normal ? -1 : scene->cursor * 10 + (scene->blinkTimer ? 1 : 0));
    REAL_GameOver_PaintMenuRows(scene, all_normal);
}
}

namespace {

// The scene record lives in low memory, as the game heap's blocks do.
struct OverRun {
    dScGameOver_c& scene = *static_cast<dScGameOver_c*>(low_map(sizeof(dScGameOver_c)));
    int menu_frame = -1;
};

// The scene from its set-up to its open menu.
void open_menu(OverRun& r, Checks& c) {
    io_init();
    static TestGameData data;
    data.bind("window.characters", kWindowCharacters).bind("window.palette", kWindowPalette);
    std::memset(static_cast<void*>(&r.scene), 0, sizeof r.scene);
    GX::Enable3D();  // the level before left the 3D engines on
    // The set-up's file requests carry records on the game thread's stack,
    // which is in low memory.
    const int init = run_on_low_stack(
        256 * 1024, [](void* scene) { return static_cast<int>(static_cast<dScGameOver_c*>(scene)->InitResources()); },
        &r.scene);
    c.eq(init, 1, "set-up");
    // The power bits come back with the set-up's 0x20E; the byte stays down.
    c.eq(static_cast<int>(GX::Is3DEnabled()), 0, "the 3D engines were powered off");
    c.expect(std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{0x05000000 + 416}), kWindowPalette, 96) == 0,
             "the window's palette at byte 416 of the main BG palette");
    c.eq(static_cast<int>(window_graphics_loaded()), 1, "the window graphics are loaded");
    c.eq(game_frame_step_word(), 1u, "the scene runs at the full frame rate");
    c.eq(static_cast<int>(game_display_layer_mask(0)), 0x14, "the letters' layers");
    for (int f = 0; f < 400 && r.scene.phase != 2; ++f) {
        r.scene.Behavior();
        r.menu_frame = f;
    }
    c.eq(static_cast<int>(r.scene.phase), 2, "the menu opens");
    for (int i = 0; i < 8; ++i) c.eq(r.scene.letterX[i], kTarget[i], "letter " + std::to_string(i) + " on its target");
    c.eq(static_cast<int>(game_display_layer_mask(1)), 0x17, "the rows are shown");
    scene_state().pendingId = kNoPendingScene;
}

// Frames until something is asked for; how many ran.
int frames_until_request(OverRun& r, int limit) {
    for (int f = 1; f <= limit; ++f) {
        r.scene.Behavior();
        if (scene_state().pendingId != kNoPendingScene) return f;
    }
    return -1;
}

TEST(GameOver, TheLettersSlideInAndTheMenuOpensAfterTheLastOnesWait) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        OverRun r;
        open_menu(r, c);
        // 48 frames of waiting (0-47); letter 4, the farthest, arrives on its
        // 14th step at frame 61; letter 0's wait of 10 from its arrival at 52
        // ends at 62.
        c.eq(r.menu_frame, 62, "the frame the menu opened");
    });
}

TEST(GameOver, AConfirmBeforeAnyTouchStartsTheFileAgainAfterSixteenFrames) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        OverRun r;
        open_menu(r, c);
        g_paints.clear();
        // The menu is a choice (its confirm-mode byte is set): a confirm key
        // of a choice advances it.
        scene_doubles::advance_keys_set(0x008);
        r.scene.Behavior();
        scene_doubles::advance_keys_set(0);
        c.eq(static_cast<int>(r.scene.choiceState), 1, "chosen");
        c.eq(static_cast<int>(r.scene.cursor), 0, "the first row");
        c.expect(scene_doubles::sounds == std::vector<u32>{154}, "the first row's sound");
        c.eq(static_cast<int>(r.scene.blinkTimer), 8, "choosing the row under the cursor blinks");
        c.eq(frames_until_request(r, 40), 16, "the file starts 16 frames on");
        c.eq(static_cast<int>(scene_state().pendingId), 3, "the level is asked for");
        c.eq(static_cast<int>(game_level_words().pending_level), 1, "level 1");
        c.eq(static_cast<int>(game_level_words().pending_entrance), 0, "entrance 0");
        c.expect(g_paints == std::vector<int>{1, 0}, "painted with the blink, then again when it ends");
    });
}

TEST(GameOver, TouchingTheSecondRowFirstLeavesForTheTitleWithoutABlink) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        OverRun r;
        open_menu(r, c);
        g_paints.clear();
        const u8 touch[4] = {1, 1, 200, 120};
        std::memcpy(scene_doubles::touch, touch, 4);
        r.scene.Behavior();
        std::memset(scene_doubles::touch, 0, 4);
        c.eq(static_cast<int>(r.scene.cursor), 1, "the second row");
        c.eq(static_cast<int>(r.scene.blinkTimer), 0, "no blink for a row not under the cursor");
        c.expect(scene_doubles::sounds == std::vector<u32>{155}, "the second row's sound");
        c.eq(frames_until_request(r, 40), 16, "it leaves 16 frames on");
        c.eq(static_cast<int>(scene_state().pendingId), 1, "for the title");
        c.expect(g_paints == std::vector<int>{10}, "one paint");
    });
}

TEST(GameOver, TouchesOutsideBothRowsDoNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        OverRun r;
        open_menu(r, c);
        const u8 touches[][4] = {{1, 1, 7, 60},    {1, 1, 248, 60}, {1, 1, 100, 55}, {1, 1, 100, 88},
                                 {1, 1, 100, 103}, {1, 1, 100, 136}, {1, 0, 100, 60}, {0, 1, 100, 60}};
        for (const auto& t : touches) {
            std::memcpy(scene_doubles::touch, t, 4);
            r.scene.Behavior();
            c.eq(static_cast<int>(r.scene.choiceState), 0,
                 "touch at " + std::to_string(t[2]) + "," + std::to_string(t[3]) + " (down " + std::to_string(t[0]) +
                     ", new " + std::to_string(t[1]) + ")");
        }
        std::memset(scene_doubles::touch, 0, 4);
        c.expect(scene_doubles::sounds.empty(), "no sound");
        c.eq(frames_until_request(r, 40), -1, "nothing is asked for");
        const u8 edge[4] = {1, 1, 8, 56};
        std::memcpy(scene_doubles::touch, edge, 4);
        r.scene.Behavior();
        c.eq(static_cast<int>(r.scene.choiceState), 1, "the row's corner is inside");
    });
}

}  // namespace
