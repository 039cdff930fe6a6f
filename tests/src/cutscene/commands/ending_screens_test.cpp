// The ending's two 2D screens through the script runner and the cutscene
// object: the scroll screen's phases, scroll registers and sprites at fixed
// frames with a synthetic sprite set; the star screen's window and stars; and
// a screen whose controller or record the heap could not give is skipped.
#include <gtest/gtest.h>

#include <vector>

#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/ending_scroll_screen.h"
#include "src/cutscene/ending_star_screen.h"
#include "src/cutscene/ending_star_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/message/text_services.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"
#include "tests/src/cutscene/commands/cutscene_world.h"
#include "tests/support/game_data_fixture.h"

using namespace cutscene_world;

namespace {


struct Entry {
    int x, y, tile;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> drawn() {
    std::vector<Entry> out;
    const OamList& l = oam_list(1);
    for (u32 i = 0; i < l.count; ++i) {
        const u16* e = l.entries[i];
        // x as the signed 9-bit field; y as the raw byte.
        int x = e[1] & 0x1FF;
        const int y = e[0] & 0xFF;
        if (x >= 256) x -= 512;
        out.push_back({x, y, e[2] & 0x3FF});
    }
    return out;
}

struct Screens : World {
    TestGameData data;
    void SetUp() override {
        World::SetUp();
        bind_ending_sprites(data);
        oam_list(1).count = 0;
        ending_scroll_byte() = 0;
    }
    // One frame with the sprite list emptied first, as the 2D layer does.
    void frame() {
        oam_list(1).count = 0;
        frames(1);
    }
    // Takes the heap's room until a block of `bytes` no longer fits.
    void fill_heap(u32 bytes) {
        // This world's heap stops the game on a failed allocation; the
        // screens are to find no room.
        static_cast<Heap*>(Memory::game_heap())->flags &= ~kHeapCrashOnFailure;
        for (u32 size = 1u << 20; size >= 16; size /= 2)
            while (Memory::operator_new(size)) {
            }
        ASSERT_EQ(Memory::operator_new(bytes), nullptr);
    }
};

TEST_F(Screens, TheScrollScreenAtFixedFrames) {
    Script s;
    s.command(47, 0, 0, 22).command(47, 20, 20, 23, {3}).command(47, 400, 400, 23, {4}).command(47, 0, 900, 13, {0});
    start(s.place());
    CutsceneObject* o = cast(47);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->scroll.get(), nullptr);
    EndingScroll& r = *o->scroll.get();
    EXPECT_EQ(io_read(0x04001010, 2), 48u);
    EXPECT_EQ(io_read(0x04001012, 2), 32u);
    EXPECT_EQ(bg_offset_cache()[2].x, 0);
    EXPECT_EQ(bg_offset_cache()[2].y, 0);

    // Phase 0, while the fader stands at its start: the two halves of the
    // frame close in by a pixel a frame (a half wholly below the screen is
    // not drawn).
    Fader* fader = static_cast<Fader*>(game_current_fader());
    ASSERT_NE(fader, nullptr);
    FaderOps::SetToStart(fader);
    for (int k = 1; k <= 16; ++k) {
        frame();
        std::vector<Entry> want = {{128, (-8 + k) & 0xFF, 1}};
        if (200 - k <= 192) want.push_back({128, (200 - k) & 0xFF, 1});
        EXPECT_EQ(drawn(), want) << k;
    }
    EXPECT_EQ(r.phase, 1);
    // Phase 1 waits for mode 3 (frame 20).
    frames(4);
    EXPECT_EQ(r.phase, 1);
    EXPECT_EQ(ending_scroll_byte(), 0);
    frame();
    EXPECT_EQ(r.phase, 2);
    EXPECT_EQ(ending_scroll_byte(), 1);
    // Phase 2: the scroll and the fade together; the count grows on even
    // frames until 128, then the sprites' timers start.
    int guard = 0;
    while (r.phase == 2 && guard++ < 400) frame();
    EXPECT_EQ(r.scrollCount, 128);
    EXPECT_EQ(r.phase, 3);
    EXPECT_EQ(r.fadeLevel, 16 - 256 / 24);
    // The first timer was 1: the sprite starts at once on its side.
    EXPECT_EQ(r.spawnTimer[0], 0);
    EXPECT_EQ(r.active[0], 1);
    EXPECT_TRUE(r.x[0] == -64 || r.x[0] == -63 || r.x[0] == 320 || r.x[0] == 319) << r.x[0];
    EXPECT_GE(r.y[0], 0);
    EXPECT_LT(r.y[0], 48);
    EXPECT_EQ(bg_offset_cache()[2].y, 128);
    // Phase 3 ends with the fade (16 levels of 24 frames in all).
    guard = 0;
    while (r.phase == 3 && guard++ < 400) frame();
    EXPECT_EQ(r.phase, 4);
    EXPECT_EQ(r.fadeLevel, 0);
    // Mode 4 at frame 400 moves phase 4 on; phase 5 scrolls away to 224.
    guard = 0;
    while (r.phase != 6 && guard++ < 800) frame();
    EXPECT_EQ(r.phase, 6);
    EXPECT_EQ(r.scrollCount, 224);
    EXPECT_EQ(game_display_layer_mask(1) & 0x3, 0);
    const s16 x_before = r.bg0X;
    frame();
    EXPECT_EQ(r.bg0X, x_before);  // phase 6 only draws
    EXPECT_EQ(drawn().front(), (Entry{128, 8, 1}));
}

TEST_F(Screens, AScrollScreenWithoutItsRecordIsSkipped) {
    Script s;
    s.command(47, 1, 1, 22).command(47, 0, 40, 13, {0});
    start(s.place());
    CutsceneObject* o = cast(47);
    ASSERT_NE(o, nullptr);
    fill_heap(kEndingScrollBytes);
    frames(1);  // command 22 finds no room
    EXPECT_EQ(o->scroll.get(), nullptr);
    frame();
    frame();
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Screens, AStarScreenWithoutItsControllerIsSkipped) {
    Script s;
    s.command(46, 1, 1, 20, {1}).command(46, 2, 5, 21, {0}).command(46, 0, 40, 13, {0});
    start(s.place());
    CutsceneObject* o = cast(46);
    ASSERT_NE(o, nullptr);
    fill_heap(kEndingControllerBytes);
    frames(1);
    EXPECT_EQ(o->ending.get(), nullptr);
    frame();
    frame();  // command 21 and the per-frame step find no controller
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(o->mode, 0);
}

TEST_F(Screens, ASecondStartFreesTheFirstController) {
    Script s;
    s.command(46, 0, 0, 20, {2}).command(46, 1, 1, 20, {2}).command(46, 0, 10, 13, {0});
    start(s.place());
    CutsceneObject* o = cast(46);
    ASSERT_NE(o, nullptr);
    const u32 free_before = heap_total_free(Memory::game_heap());
    frames(1);
    ASSERT_NE(o->ending.get(), nullptr);
    EXPECT_EQ(heap_total_free(Memory::game_heap()), free_before);  // the same room taken, not twice
}

TEST_F(Screens, TheStarScreensWindowOpensAndItsStarsArePlaced) {
    reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0x3;  // two characters
    Script s;
    s.command(46, 0, 0, 20, {1}).command(46, 1, 1, 21, {0}).command(46, 2, 2, 21, {1}).command(46, 0, 200, 13, {0});
    start(s.place());
    CutsceneObject* o = cast(46);
    ASSERT_NE(o, nullptr);
    EndingController* c = o->ending.get();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->unlocked, 2);
    EXPECT_EQ(c->window.active, 1);
    EXPECT_EQ(c->window.controllerState, 1);
    // Screen 1 starts its texts with message 0.
    EXPECT_EQ(c->text.active, 1);
    EXPECT_EQ(c->text.message, 0);
    frames(1);  // the window from the point (224, 102)
    EXPECT_EQ(c->window.windowState, 1);
    frames(1);  // grows 1.5 a side a frame, the stars placed by step 0
    EXPECT_EQ(c->stars[0].active, 1);
    EXPECT_EQ(c->stars[1].active, 1);
    EXPECT_EQ(c->stars[2].active, 0);
    EXPECT_EQ(c->stars[1].delay, 64);
    int guard = 0;
    while (c->window.windowState == 1 && guard++ < 200) frames(1);
    EXPECT_EQ(c->window.windowState, 2);
    EXPECT_EQ(io_read(0x04001040, 2), (128u << 8) | 252u);
    guard = 0;
    while (c->window.active && guard++ < 200) frames(1);
    EXPECT_EQ(c->window.active, 0);
    EXPECT_EQ(io_read(0x04001044, 2), (102u << 8) | 188u);
}

}  // namespace
