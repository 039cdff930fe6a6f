// The sprite tables of the game's data that the 2D engines read once: the
// message box's four entries (shape, size, tile and palette matched, the
// priority not), the camera buttons' two runs of templates (each template's
// tiles up to its last entry) and the minimap arrows' entries (up to the one
// whose second halfword ends them). Each is read on first use, so every case
// runs in a process of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_services.h"
#include "render/window/dual_screen_layout.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

TEST(SpriteTables, TheMessageBoxSpritesAreMatchedBesidesTheirPriority) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        static const u16 box[4][4] = {
            {0x4000, 0x8000, 0x1050, 0}, {0x0000, 0x4000, 0x2060, 0}, {0x8000, 0x0000, 0x3070, 0}, {0, 0, 0x0080, 0}};
        TestGameData data;
        data.bind("twod.msgbox_sprites", box);
        c.expect(enga_msgbox_sprite(0x4012, 0x80F0, 0x1050), "the first entry at another place");
        c.expect(enga_msgbox_sprite(0x0000, 0x4000, 0x2060 | 0x0C00), "the second with another priority");
        c.expect(!enga_msgbox_sprite(0x0000, 0x4000, 0x2061), "another tile");
        c.expect(!enga_msgbox_sprite(0x4000, 0x8000, 0x2050), "another palette");
        c.expect(!enga_msgbox_sprite(0xC000, 0x0000, 0x3070), "another shape");
    });
}

TEST(SpriteTables, WithoutTheMessageBoxSpritesNoSpriteIsTheBoxs) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { c.expect(!enga_msgbox_sprite(0, 0, 0x0080), "no table, no match"); });
}

TEST(SpriteTables, TheCameraButtonsTilesAreEachTemplatesUpToItsLastEntry) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_IMPROVED_MINIMAP", "0");
        // Run 1: template 0 two entries (tiles 10, 11), then 12 after its end;
        // template 3 one entry (tile 13). Run 2: template 1 tile 20.
        static u16 first[4][4][4] = {};
        static u16 second[4][4][4] = {};
        first[0][0][2] = 10;
        first[0][1][2] = 11;
        first[0][1][3] = 0xFFFF;
        first[0][2][2] = 12;
        first[3][0][2] = 0x1000 | 13;
        first[3][0][3] = 0xFFFF;
        second[1][0][2] = 20;
        second[1][0][3] = 0xFFFF;
        TestGameData data;
        data.bind("twod.camera_buttons.first", first).bind("twod.camera_buttons.second", second);
        for (u16 tile : {10, 11, 13, 20}) c.eq(camera_button_tile_class(tile), 1u, "tile " + std::to_string(tile));
        c.eq(camera_button_tile_class(12), 0u, "a tile after its template's last entry");
        c.eq(camera_button_tile_class(14), 0u, "another tile");
    });
}

TEST(SpriteTables, TheMinimapArrowsTilesEndAtTheirLastEntry) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vornax_sprite_tables-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        env_set("VORNAX_IMPROVED_MINIMAP", "1");
        env_set("VORNAX_MINIMAP_DIR", dir.string().c_str());
        settings_reset_for_test(dir.string().c_str());
        c.eq(dual_screen_layout(), 0, "inset");
        static const u16 arrows[4][4] = {{0, 0, 0x3005, 0}, {0, 0, 0x0006, 0}, {0, 0xFFFF, 0x0007, 0}, {0, 0, 8, 0}};
        TestGameData data;
        data.bind("twod.minimap_arrow_sprite", arrows);
        c.expect(minimap_arrow_sprite(0x1005, 150), "the first entry's tile, low on the screen");
        c.expect(minimap_arrow_sprite(0x0006, 128), "the second entry's tile");
        c.expect(!minimap_arrow_sprite(0x0007, 150), "the entry that ends the list holds no arrow");
        c.expect(!minimap_arrow_sprite(0x0008, 150), "nor the entries after it");
        c.expect(!minimap_arrow_sprite(0x0005, 127), "an arrow above the screen's lower part");
        std::filesystem::remove_all(dir);
    });
}

}  // namespace
