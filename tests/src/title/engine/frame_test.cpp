// The title and the file select on screen after scripted frames of the real
// engine: page sprites from synthetic sprite set tables, stepped, drawn and
// uploaded by the engine's own step, render and draw hook, composed by both
// 2D engines from the console ranges, against references worked out from the
// layout rows. Sprites 0-4 are the title's (they come back in on its idle
// page and stay on the file select's main page), sprites 5-8 the file
// select's (at rest on its main page, hidden on the title);
// sprites 2 and 6 join no sprite list, 7 and 8 the main engine's, the others
// the sub engine's (sprite 0 twice, the second 232 pixels to the right).
#include <gtest/gtest.h>

#include "render/twod/engb.h"
#include <type_traits>

#include "src/title/page_sprites.h"
#include "src/title/sheet.h"
#include "src/title/title_screen_services.h"
#include "src/title/title_display_services.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/title_block.h"
#include "tests/src/title/engine/engine_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace frame_test {

// The synthetic sprite set tables (the page sprites' rows and cells; no layer
// screen, no file) and the file select's sheet: a small synthetic one (its
// screen steps the toon fade each frame, which ends the entry's flash).
struct Tables {
    title::PageSpriteRow sprites[9];
    title::LayerNodeRow layers[8];
    u16 char_slots[4], char_bases[4], palette_slots[6], anim_slots[6];
    u8 cells[9][10];
    title::SheetParams sheet;
    u8 entries[3 * 52];
    u8 panels[2];
    title::WaveParams waves;
    title::RiderParams riders[8];
};
Tables g_tables;

void reset_sheet(Tables& d) {
    using title_fixture_u = std::integral_constant<fx32, 4096>;
    constexpr fx32 U = title_fixture_u::value;
    d.sheet = title::SheetParams{U, 0x400, 0x80, 0x100, 0x2000, -0x8000};
    d.panels[1] = 1;
    d.waves = title::WaveParams{0x400, 0x4000, 0x200, 10, 900, 100, 0};
    for (title::RiderParams& r : d.riders) {
        r.chain_length = 4;
        r.chain_mass = U;
        r.chain_k = 0x400;
        r.chain_c = 0x100;
        r.sway_scale = 2 * U;
        r.anchor_mass = U;
        r.anchor_k = 0x400;
        r.anchor_c = 0x100;
        r.max_tilt1 = r.max_tilt2 = 0x800;
        r.clamp_x = r.clamp_y = 0x800;
    }
}

void bind(TestGameData& data) {
    Tables& t = g_tables;
    data.bind("title.sprite_set.page_sprites", t.sprites)
        .bind("title.sprite_set.layer_nodes", t.layers)
        .bind("title.sprite_set.char_slots", t.char_slots)
        .bind("title.sprite_set.char_bases", t.char_bases)
        .bind("title.sprite_set.palette_slots", t.palette_slots)
        .bind("title.sprite_set.anim_slots", t.anim_slots)
        .object("page sprite cells", t.cells, sizeof t.cells)
        .bind("title.sheet.params", &t.sheet, sizeof t.sheet)
        .bind("title.sheet.entries", t.entries)
        .bind("title.sheet.material_panels", t.panels)
        .bind("title.sheet.waves", &t.waves, sizeof t.waves)
        .bind("title.sheet.riders", t.riders);
}
}  // namespace frame_test

namespace {

struct EngineHolder : engine_fixture::EngineRun {
    void TestBody() override {}
};

struct Box {
    s32 x, y;
};
Box box(u32 n) { return Box{8 + 24 * static_cast<s32>(n), 20 + 16 * static_cast<s32>(n)}; }

struct Frames : twodtest::TwodTest {
    EngineHolder engine;
    TestGameData data;
    std::vector<u32> sub = std::vector<u32>(kQvCells, 0);
    const u16 red = twodtest::bgr(31, 0, 0), blue = twodtest::bgr(0, 0, 31);

    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
        engine.SetUp();
        auto& t = frame_test::g_tables;
        t = {};
        for (u32 n = 0; n < 9; ++n) {
            t.sprites[n].layout = {static_cast<u16>(n <= 4 ? 1 : 5), static_cast<s16>(box(n).x), static_cast<s16>(box(n).y), 0, -40};
            t.sprites[n].chars_record = 0;
            t.sprites[n].cell_count = 10;
            t.sprites[n].cells = t.cells[n];
            t.sprites[n].shape[0] = 0;
            t.sprites[n].shape[1] = 0x4000;
        }
        frame_test::reset_sheet(t);
        frame_test::bind(data);
    }
    void TearDown() override {
        engine.TearDown();
        title_block::clear();
        TwodTest::TearDown();
    }
    // The graphics a page load would bring: every sprite tile solid index 1,
    // red on the main engine and blue on the sub engine.
    void load_graphics() {
        for (u32 t = 0; t < 512; ++t) {
            twodtest::tile4(0x06400000, t, [](int, int) { return 1; });
            twodtest::tile4(0x06600000, t, [](int, int) { return 1; });
        }
        twodtest::w16(0x05000202, red);
        twodtest::w16(0x05000602, blue);
        twodtest::w32(0x04001000, static_cast<u32>(io_read(0x04001000, 4)) | 0x10000);
    }
    // Frames until sprite 0's bob (3 pixels over 50 frames at rest) stands
    // at its layout height and sprite 1 shivers no more.
    void settle() {
        ASSERT_TRUE(engine.run_until([&] {
            const title::ItemMotion* zero = engine.e->page_sprites[0]->motion;
            const title::ItemMotion* one = engine.e->page_sprites[1]->motion;
            return zero->Frames() % 50 == 0 && one->timer == 0;
        }, 120));
    }
    void compose() {
        picture.assign(picture.size(), kSentinel);
        enga_compose_frame(picture.data());
        // The gate asked the title's display slot, which skips the game's tail.
        EXPECT_EQ(graph_block_tail_result(), 0);
        ppu_scanout_sub(sub.data());
    }
    // Wrong pixels against the boxes on each engine (the sprite colour exactly
    // inside them).
    int check(const std::vector<Box>& main_boxes, const std::vector<Box>& sub_boxes) {
        auto inside = [](const std::vector<Box>& boxes, int x, int y) {
            for (const Box& b : boxes)
                if (x >= b.x && x < b.x + 16 && y >= b.y && y < b.y + 16) return true;
            return false;
        };
        int wrong = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                if ((at(x, y) == qv_color_to_host(red)) != inside(main_boxes, x, y) && wrong++ < 5)
                    ADD_FAILURE() << "main (" << x << ", " << y << "): " << std::hex << at(x, y);
                const u32 got = sub[static_cast<std::size_t>(y) * kQvWidth + x];
                if ((got == qv_color_to_host(blue)) != inside(sub_boxes, x, y) && wrong++ < 10)
                    ADD_FAILURE() << "sub (" << x << ", " << y << "): " << std::hex << got;
            }
        return wrong;
    }
};

TEST_F(Frames, TheTitleIdleAndThenTheFileSelectComposeAsTheReferences) {
    engine.start();
    ASSERT_NE(engine.e->page_sprites[0], nullptr) << "the sprite set is built from the tables";
    ASSERT_TRUE(engine.run_until([&] { return engine.top() == 0 && engine.item_ready(0); }));
    load_graphics();
    for (u32 i = 0; i < 120; ++i) engine.frame();
    settle();
    compose();
    EXPECT_EQ(check({}, {box(0), {box(0).x + 232, box(0).y}, box(1), box(3), box(4)}), 0) << "the title's idle";

    engine.tap_item(0);
    ASSERT_TRUE(engine.run_until([&] { return engine.screen() == 5 && engine.top() == 0 && engine.item_ready(16); }))
        << "screen " << engine.screen() << " top " << engine.top() << " code " << engine.e->exit_code << " item 16 "
        << engine.e->items[16]->motion->State() << " flag " << title::Engine::GetFlag(0);
    load_graphics();
    // Past sprite 1's shiver (60 frames from the page's frame 40).
    ASSERT_TRUE(engine.run_until([&] { return engine.e->page->frames >= 200; }, 400));
    settle();
    compose();
    // Coming from the title's idle page the title's sprites stay at rest
    // (sprite 1 with its file-select face); the file select's join them, but
    // for sprite 7, the options highlight, hidden while item 8 is.
    EXPECT_EQ(check({box(8)}, {box(0), {box(0).x + 232, box(0).y}, box(1), box(3), box(4), box(5)}), 0)
        << "the file select's main page";
}

}  // namespace
