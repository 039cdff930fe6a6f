// Both screens of a synthetic 2D minigame after its screens' set-up (slot 33):
// the framework's sprite tiles and palettes loaded from the cartridge's files
// into both engines, the banks in their roles, sprites only on both screens,
// no offset between them; a score on the top screen, a number on the touch
// screen and a sprite of the two-screen plane drawn through the framework's
// routes, flushed, and composed by the program's 2D engines. The pictures
// must equal the reference frames in tests/data/minigame_screens, which
// tests/data/minigame_screens/make_reference.py draws from the same
// placement rules written out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "src/framework/graph_callback.h"
#include "src/game_services.h"
#include "src/framework/layer_visibility.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_draw_routes.h"
#include "src/minigames/framework/mg_numbers.h"
#include "src/minigames/framework/mg_scores.h"
#include "src/minigames/framework/mg_screens.h"
#include "src/twod/twod_game.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/actor_world.h"
#include "tests/support/build_paths.h"
#include "tests/support/reference_picture.h"
#include "tests/support/cart_formats.h"
#include "tests/support/files_at_ids.h"
#include "tests/support/live_minigame.h"
#include "tests/support/owner_language.h"
#include "tests/support/run_vornax.h"

namespace {

using namespace twodtest;

constexpr u32 kTilesFile = 1000, kPanelTilesFile = 1001, kSettingsTilesFile = 1002;

// 160 solid 4-bit tiles: tile k in colour 1 + k % 15.
Bytes sprite_tiles() {
    Bytes d(32 * 160);
    for (u32 k = 0; k < 160; ++k)
        for (u32 i = 0; i < 32; ++i) d[32 * k + i] = static_cast<u8>((1 + k % 15) * 0x11);
    return d;
}
// Eight palettes of 16 colours: colour c of palette p is (r, g, b) =
// (c * 2 % 32, (c * 3 + p) % 32, 31 - c).
Bytes sprite_palettes() {
    Bytes d(256);
    for (u32 p = 0; p < 8; ++p)
        for (u32 c = 0; c < 16; ++c) {
            const u32 v = (c * 2 % 32) | ((c * 3 + p) % 32) << 5 | (31 - c) << 10;
            d[2 * (16 * p + c)] = static_cast<u8>(v);
            d[2 * (16 * p + c) + 1] = static_cast<u8>(v >> 8);
        }
    return d;
}

// Sprite definitions: digit entry n draws tile 513 + n, set-sprite n tile 600
// + n, palette 8; the plane sprite tile 520, palette 9.
struct Sprites {
    u16 digits[kMgDigitTableEntries][4];
    u32 digit_table[kMgDigitTableEntries];
    u16 set[19][4];
    u32 set_table[19];
    u32 sets[5];
    u32 files[15];
    u16 plane[4];
};
Sprites g_sprites;

void define(u16* def, u32 tile, u32 palette) {
    def[0] = 0;
    def[1] = 0;
    def[2] = static_cast<u16>(tile | palette << 12);
    def[3] = 0xFFFF;
}

std::vector<u32> read_reference(const std::string& name) {
    return read_reference_picture("tests/data/minigame_screens/" + name);
}

class MgScreensFrame : public ComposeTest {};

TEST_F(MgScreensFrame, BothScreensAfterTheSetUpMatchTheReferenceFrames) {
    const TempDir root;
    files_at_ids::mount_in(root, {{kTilesFile, lz77_compress(sprite_tiles())},
                         {kPanelTilesFile, lz77_compress(Bytes(32 * 4, 0x5A))},
                         {kSettingsTilesFile, lz77_compress(Bytes(32 * 4, 0xA5))},
                         {kMgSettingsScreenFile, lz77_compress(Bytes(2048, 0))},
                         {kMgPanelScreenFile, lz77_compress(Bytes(2048, 0))},
                         {kMgSpritePaletteFile, sprite_palettes()}});
    for (int n = 0; n < kMgDigitTableEntries; ++n) {
        define(g_sprites.digits[n], 513 + static_cast<u32>(n), 8);
        g_sprites.digit_table[n] = p32_narrow(g_sprites.digits[n]);
    }
    for (int n = 0; n < 19; ++n) {
        define(g_sprites.set[n], 600 + static_cast<u32>(n), 8);
        g_sprites.set_table[n] = p32_narrow(g_sprites.set[n]);
    }
    for (u32& s : g_sprites.sets) s = p32_narrow(g_sprites.set_table);
    for (int l = 0; l < 5; ++l) {
        g_sprites.files[l] = kTilesFile;
        g_sprites.files[5 + l] = kPanelTilesFile;
        g_sprites.files[10 + l] = kSettingsTilesFile;
    }
    define(g_sprites.plane, 520, 9);
    TestGameData data;
    data.bind("mg.digit_sprites", g_sprites.digit_table)
        .bind("mg.sprite_sets", g_sprites.sets)
        .bind("mg.screen_files", g_sprites.files);
    set_owner_language(1);

    LiveMinigame live;
    live.scene->canvasLayer = 2;
    live.scene->canvasTop = 1;
    MgSetSubScreenOffset(48);
    game_frame_step_word() = 2;
    // The loads run on a low stack, as they do in the program.
    actor_world::on_low_stack([&] { slot_call<mg_slot::SetupScreens>(live.scene); });
    EXPECT_EQ(MgGetSubScreenOffset(), 0);
    EXPECT_EQ(live.scene->canvasTop, 0);
    EXPECT_EQ(live.scene->canvasLayer, -1);
    EXPECT_EQ(layer_visibility().engine[0], 0x10);
    EXPECT_EQ(layer_visibility().engine[1], 0x10);
    EXPECT_EQ(game_frame_step_word(), 1u);
    EXPECT_EQ(game_current_graphics_block(), static_cast<void*>(&mg_graph_callback()));
    EXPECT_EQ(mg_graph_callback().target.get(), live.scene);
    EXPECT_EQ(twod_game_state().roles.mask[kRoleObj], kBankE);
    EXPECT_EQ(twod_game_state().roles.mask[kRoleSubBg], kBankC);
    EXPECT_EQ(twod_game_state().roles.mask[kRoleSubObj], kBankD);
    EXPECT_NE(r16(0x04000304) & 0x8000, 0) << "the main engine on the top screen";

    OAM::HideAll();
    MgDrawScoreHud(1234);
    MgDrawNumberSix(100, 100, 56, kMgRouteSub, -1, 2, 0);
    mg_draw_cell(g_sprites.plane, 200, -100, -1, -1, nullptr);
    OAM::Flush();
    enga_compose_frame(picture.data());
    screen_compose_pass(picture.data(), 256, 192);

    std::vector<u32> top(kQvCells, 0xFF000000u), bottom(kQvCells, 0xFF000000u);
    const EngineACell* cells = enga_cells();
    for (int i = 0; i < kQvCells; ++i)
        if (cells[i].set) top[i] = cells[i].colour;
    const u32* sub = sub_screen_last_picture();
    ASSERT_NE(sub, nullptr);
    // The sub screen's backdrop (BG palette colour 0, clear) shows black.
    for (int i = 0; i < kQvCells; ++i) bottom[i] = sub[i] | 0xFF000000u;

    std::string where;
    EXPECT_EQ(pixels_differing(top, read_reference("top.ppm"), &where), 0) << where;
    EXPECT_EQ(pixels_differing(bottom, read_reference("bottom.ppm"), &where), 0) << where;
}

// The panel's background on the main engine (slot 32) and the settings' on
// the sub engine (slot 31): background 1 of each, its control, its scroll at
// (0, 0), hidden, its tiles and screen from the files.
TEST_F(MgScreensFrame, TheBackgroundSetUpsPutTheirLayerAndTilesInPlaceHidden) {
    const TempDir root;
    files_at_ids::mount_in(root, {{kTilesFile, lz77_compress(sprite_tiles())},
                                  {kPanelTilesFile, lz77_compress(Bytes(32 * 4, 0x5A))},
                                  {kSettingsTilesFile, lz77_compress(Bytes(32 * 4, 0xA5))},
                                  {kMgSettingsScreenFile, lz77_compress(Bytes(2048, 0x11))},
                                  {kMgPanelScreenFile, lz77_compress(Bytes(2048, 0x22))},
                                  {kMgSpritePaletteFile, sprite_palettes()}});
    for (int l = 0; l < 5; ++l) {
        g_sprites.files[l] = kTilesFile;
        g_sprites.files[5 + l] = kPanelTilesFile;
        g_sprites.files[10 + l] = kSettingsTilesFile;
    }
    TestGameData data;
    data.bind("mg.screen_files", g_sprites.files);
    set_owner_language(1);
    LiveMinigame live;
    actor_world::on_low_stack([&] { slot_call<mg_slot::SetupScreens>(live.scene); });
    layer_visibility().engine[0] = layer_visibility().engine[1] = 0x1F;
    bg_scroll_vars().x[1] = bg_scroll_vars().y[1] = bg_scroll_vars().x[5] = bg_scroll_vars().y[5] = 9;
    actor_world::on_low_stack([&] {
        slot_call<mg_slot::SetupMainScreenBg>(live.scene);
        slot_call<mg_slot::SetupSubScreenBg>(live.scene);
    });
    EXPECT_EQ(r16(0x0400000A), 0x1000) << "priority 0, characters 0, screen 16, 16 colours";
    EXPECT_EQ(r16(0x0400100A), 0x0010) << "priority 0, characters 4, screen 0, 16 colours";
    EXPECT_EQ(layer_visibility().engine[0], 0x1D);
    EXPECT_EQ(layer_visibility().engine[1], 0x1D);
    EXPECT_EQ(bg_scroll_vars().x[1] | bg_scroll_vars().y[1] | bg_scroll_vars().x[5] | bg_scroll_vars().y[5], 0);
    EXPECT_EQ(*ptr(0x06000000), 0x5A) << "the panel's tiles at the main characters";
    EXPECT_EQ(*ptr(0x06000000 + 16 * 0x800), 0x22) << "file 103 at the main screen base";
    EXPECT_EQ(*ptr(0x06200000 + 4 * 0x4000), 0xA5) << "the settings' tiles at the sub characters";
    EXPECT_EQ(*ptr(0x06200000), 0x11) << "file 91 at the sub screen base";
    BgScroll::Set8(-3, 70);
    EXPECT_EQ(bg_scroll_vars().x[7], -3);
    EXPECT_EQ(bg_scroll_vars().y[7], 70);
}

}  // namespace
