// The minigame menu's touch screen after one frame of its render: the menu's
// sprites of a cartridge of the test's making (every sprite one 8 x 8 tile
// centred on its place, solid in a colour of its own) on the sub engine's
// sprite layer, flushed and composed by the program's 2D engines. The picture
// must equal the reference frame in tests/data/minigame_menu, which
// tests/data/minigame_menu/make_reference.py draws from the menu's drawing
// rules written out by hand. The screens are set up by the menu's own start
// (banks, layers, the object pictures and palette from the cartridge's files);
// the cartridge here gives no background files, so the backgrounds stay
// clear and the frame shows the render's sprites alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/twod/twod_game.h"
#include "tests/render/twod/compose_fixture.h"
#include "src/minigames/menu/mg_menu_screens.h"
#include "tests/support/actor_world.h"
#include "tests/support/build_paths.h"
#include "tests/support/reference_picture.h"
#include "tests/support/cart_formats.h"
#include "tests/support/files_at_ids.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/owner_language.h"
#include "tests/support/run_vornax.h"

namespace {

using namespace twodtest;

constexpr u32 kSubDispcnt = 0x04001000;
constexpr u32 kSceneAt = 0x02312000;
constexpr u32 kObjectsFile = 1000, kObjectPaletteFile = 1001;

struct alignas(16) FrameTables {
    u16 defs[kMgMenuSpriteCount][4];
    u32 sprites[kMgMenuSpriteCount];
    s32 bases[kMgMenuGroups];
    MgMenuPlace places[kMgMenuPositions];
    MgLaunchRow rows[kMgMenuRows];
    u32 files[11];  // the menu's files: only the object pictures and palette
};
FrameTables g_frame;

// 64 solid 4-bit tiles: tile k in colour 1 + k % 15.
Bytes object_tiles() {
    Bytes d(32 * 64);
    for (u32 k = 0; k < 64; ++k)
        for (u32 i = 0; i < 32; ++i) d[32 * k + i] = static_cast<u8>((1 + k % 15) * 0x11);
    return d;
}
// Eight palettes; palette 0's colour c is (c * 2 % 32, c * 3 % 32, 31 - c).
Bytes object_palettes() {
    Bytes d(256, 0);
    for (u32 c = 0; c < 16; ++c) {
        const u32 v = (c * 2 % 32) | (c * 3 % 32) << 5 | (31 - c) << 10;
        d[2 * c] = static_cast<u8>(v);
        d[2 * c + 1] = static_cast<u8>(v >> 8);
    }
    return d;
}

std::vector<u32> read_reference(const std::string& name) {
    return read_reference_picture("tests/data/minigame_menu/" + name);
}

void set_row(int row, u32 score_type, s32 record) {
    MgLaunchRow& r = g_frame.rows[row];
    r.word[0] = 361;
    r.word[1] = static_cast<u32>(row) << 8;
    r.word[2] = score_type;
    reinterpret_cast<u32*>(data_0209caf4())[5 * row] = static_cast<u32>(record);
}

class MgMenuFrame : public ComposeTest {};

TEST_F(MgMenuFrame, TheTouchScreenOfOneFrameMatchesTheReferenceFrame) {
    // The cartridge's tables: sprite n centred on its place on tile 1 + n;
    // icons 48 x 72 from (64, 24), records at (x + 28, y + 56), badges at
    // (x + 8, y + 8 - 48).
    FrameTables& t = g_frame;
    std::memset(&t, 0, sizeof t);
    for (int n = 0; n < kMgMenuSpriteCount; ++n) {
        t.defs[n][0] = 0x00FC;
        t.defs[n][1] = 0x01FC;
        t.defs[n][2] = static_cast<u16>(1 + n);
        t.defs[n][3] = 0xFFFF;
        t.sprites[n] = p32_narrow(t.defs[n]);
    }
    for (int k = 0; k < kMgMenuGroups; ++k) t.bases[k] = k;
    for (int p = 0; p < kMgMenuPositions; ++p) {
        const s16 x = static_cast<s16>(p < 6 ? 64 + 48 * (p % 3) : 96 + 48 * (p - 6));
        const s16 y = static_cast<s16>(p < 6 ? 24 + 72 * (p / 3) : 56);
        t.places[p] = {static_cast<s16>(x / 8), static_cast<s16>(y / 8), static_cast<s16>(x + 28),
                       static_cast<s16>(y + 56), static_cast<s16>(x + 8), static_cast<s16>(y + 8 - 48)};
    }
    for (int k = 0; k < 5; ++k) t.files[5 + k] = kObjectsFile;
    t.files[10] = kObjectPaletteFile;
    const TempDir root;
    files_at_ids::mount_in(root, {{kObjectsFile, lz77_compress(object_tiles())}, {kObjectPaletteFile, object_palettes()}});
    set_owner_language(1);
    TestGameData data;
    data.object("test_menu_frame_definitions", t.defs, sizeof t.defs)
        .bind("minigame.menu.files", t.files)
        .bind("minigame.menu.sprites", t.sprites)
        .bind("minigame.menu.tab_row_bases", t.bases)
        .bind("minigame.menu.places", t.places)
        .bind("minigame.menu.launch_rows", t.rows);

    // The save: rows 8, 12, 16, 20 and 24 unlocked; rows 0, 8, 1 and 5 played.
    const MgMenuSave save = mg_menu_save();
    *save.unlock = kMgMenuRecordsInitialised | 1u << 0 | 1u << 4 | 1u << 8 | 1u << 12 | 1u << 16;
    *save.played = 1u << 0;
    *save.playedByte = 1u << 0 | 1u << 1 | 1u << 5;
    std::memset(data_0209caf4(), 0, 36 * 5 * 4);
    set_row(0, 1, 47);
    set_row(4, 2, 3);
    set_row(8, 3, 1234);
    set_row(12, 4, 0);
    set_row(16, 5, 1234);
    set_row(20, 3, -5);

    // The menu's state: group 0 on the first page, hovered, settled.
    mg_menu_row_base() = 0;
    mg_menu_page() = 0;
    mg_menu_save_pending() = 0;
    auto* scene = reinterpret_cast<dScMiniGm_c*>(std::uintptr_t{kSceneAt});
    std::memset(static_cast<void*>(scene), 0, sizeof(dScMiniGm_c));
    scene->hoveredGroup = 0;
    scene->blinkA = 10;
    scene->blinkB = 40;

    // The touch screen's display on, as the scene before the menu leaves it;
    // then the menu's screens as its start sets them up (the loads run on a
    // low stack, as they do in the program).
    w32(kSubDispcnt, 1u << 16);
    actor_world::on_low_stack([&] { mg_menu_setup_screens(scene); });
    mg_menu_layers_on();

    OAM::HideAll();
    EXPECT_EQ(scene->Render(), 1);
    OAM::Flush();
    enga_compose_frame(picture.data());
    screen_compose_pass(picture.data(), 256, 192);

    const u32* sub = sub_screen_last_picture();
    ASSERT_NE(sub, nullptr);
    std::vector<u32> touch(kQvCells, 0xFF000000u);
    // The sub screen's backdrop (BG palette colour 0, clear) shows black.
    for (int i = 0; i < kQvCells; ++i) touch[i] = sub[i] | 0xFF000000u;
    std::string where;
    EXPECT_EQ(pixels_differing(touch, read_reference("touch.ppm"), &where), 0) << where;
    mg_menu_page() = 0;
}

}  // namespace
