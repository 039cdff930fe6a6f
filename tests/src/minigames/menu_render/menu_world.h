// A minigame menu for its render's tests: a menu scene object, the menu's
// tables (sprite table, tab bases, places, launch rows) as a cartridge of the
// test's making, the save data's unlock and played bits and records, and the
// sprites one frame of slot 9 puts on the touch screen's list, read back.
// Sprite n of the table is one 8 x 8 entry at its place on tile 100 + n,
// palette 0.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/twod/twod_game.h"
#include "tests/support/game_data_fixture.h"

namespace menu_render {

constexpr u32 kFirstTile = 100;
constexpr u32 T(MgMenuSprite s) { return kFirstTile + static_cast<u32>(s); }

struct Drawn {
    u32 tile;
    s32 x, y;
    s32 scale;  // 4096 unscaled; else the affine set's first parameter
    bool operator==(const Drawn&) const = default;
};

inline std::string name(const Drawn& d) {
    static const char* names[kMgMenuSpriteCount] = {
        "tab0*", "tab1*", "tab2*", "tab3*", "tab0", "tab1", "tab2", "tab3", "badge0", "badge1",
        "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "colon", "icon1", "icon2", "icon4",
        "left", "right", "back", "caption", "saving"};
    const u32 n = d.tile - kFirstTile;
    std::string s = n < kMgMenuSpriteCount ? names[n] : "tile" + std::to_string(d.tile);
    s += "(" + std::to_string(d.x) + "," + std::to_string(d.y);
    if (d.scale != 4096) s += " x" + std::to_string(d.scale);
    return s + ")";
}

// The entries of one sprite list as the sprites' places: an unscaled entry
// at its x and y, a scaled one (double size, centred) at its centre.
inline std::vector<Drawn> list_entries(int list) {
    std::vector<Drawn> out;
    const OamList& l = oam_list(list);
    for (u32 i = 0; i < l.count; ++i) {
        const u16* e = l.entries[i];
        const s32 y = e[0] & 0xFF;  // rows 192..255 lie above the screen
        Drawn d{e[2] & 0x3FFu, static_cast<s32>(static_cast<u32>(e[1]) << 23) >> 23, y >= 192 ? y - 256 : y, 4096};
        if (e[0] & 0x100) {
            const u32 set = (e[1] >> 9) & 31;
            d.scale = static_cast<s16>(l.entries[set * 4][3]) * 16;
        }
        out.push_back(d);
    }
    return out;
}

struct alignas(16) MenuTables {
    u16 defs[kMgMenuSpriteCount][4];
    u32 sprites[kMgMenuSpriteCount];
    u16 broken[4];  // an entry with no end mark, the last of its object
    u32 short_table[kMgMenuSpriteCount - 1];
    s32 bases[kMgMenuGroups];
    MgMenuPlace places[kMgMenuPositions];
    MgLaunchRow rows[kMgMenuRows];
};
inline MenuTables g_tables;

// The scene object in the console's main memory, at a place no other test of
// this program uses.
constexpr u32 kSceneAt = 0x02310000;

struct MenuWorld {
    TestGameData data;
    dScMiniGm_c* scene;
    const MgMenuPlace* places = g_tables.places;

    MenuWorld() {
        io_init();
        scene = reinterpret_cast<dScMiniGm_c*>(std::uintptr_t{kSceneAt});
        std::memset(static_cast<void*>(scene), 0, sizeof(dScMiniGm_c));
        MenuTables& t = g_tables;
        std::memset(&t, 0, sizeof t);
        for (int n = 0; n < kMgMenuSpriteCount; ++n) {
            t.defs[n][2] = static_cast<u16>(T(static_cast<MgMenuSprite>(n)));
            t.defs[n][3] = 0xFFFF;
            t.sprites[n] = p32_narrow(t.defs[n]);
        }
        t.broken[2] = static_cast<u16>(T(kMgMenuBack));
        for (int k = 0; k < kMgMenuGroups; ++k) t.bases[k] = k;
        // Record places along a diagonal, badges apart from them and from
        // the tabs' column.
        for (int p = 0; p < kMgMenuPositions; ++p)
            t.places[p] = {static_cast<s16>(8 + p), 3, static_cast<s16>(80 + 16 * p), static_cast<s16>(30 + 15 * p),
                           static_cast<s16>(64 + 16 * p), static_cast<s16>(-20 + 10 * p)};
        for (int r = 0; r < kMgMenuRows; ++r) set_row(r, 0);
        data.object("test_menu_sprite_definitions", t.defs, sizeof t.defs)
            .object("test_menu_broken_definition", t.broken, sizeof t.broken)
            .bind("minigame.menu.sprites", t.sprites)
            .bind("minigame.menu.tab_row_bases", t.bases)
            .bind("minigame.menu.places", t.places)
            .bind("minigame.menu.launch_rows", t.rows);
        clear_save();
        mg_menu_row_base() = 0;
        mg_menu_page() = 0;
        mg_menu_save_pending() = 0;
        OAM::HideAll();
    }
    ~MenuWorld() {
        mg_menu_page() = 0;
        mg_menu_save_pending() = 0;
    }

    // ---- The save data ----
    void clear_save() {
        const MgMenuSave save = mg_menu_save();
        *save.unlock = kMgMenuRecordsInitialised;
        *save.played = 0;
        *save.playedByte = 0;
        std::memset(data_0209caf4(), 0, 36 * 5 * 4);
    }
    void unlock_bits(u32 bits) { *mg_menu_save().unlock |= bits; }
    void play(int row) { mg_menu_mark_played(row); }
    // Row r's score type; its record index is r.
    void set_row(int row, u32 score_type) {
        MgLaunchRow& r = g_tables.rows[row];
        std::memset(&r, 0, sizeof r);
        r.word[0] = 361;
        r.word[1] = static_cast<u32>(row) << 8;
        r.word[2] = score_type;
    }
    void set_record(int row, s32 value) {
        u32* records = reinterpret_cast<u32*>(data_0209caf4()) + 5 * row;
        records[0] = static_cast<u32>(value);
    }

    // ---- Damage ----
    void break_sprite(MgMenuSprite which) { g_tables.sprites[which] = p32_narrow(g_tables.broken); }
    void bind_short_sprite_table() {
        std::memcpy(g_tables.short_table, g_tables.sprites, sizeof g_tables.short_table);
        data.bind("minigame.menu.sprites", g_tables.short_table);
    }

    // ---- One frame ----
    std::vector<Drawn> render() {
        OAM::HideAll();
        scene->Render();
        EXPECT_EQ(oam_list(0).count, 0u) << "nothing on the top screen";
        return list_entries(1);
    }

    // The record sprites of a frame (digits, colon, icons) and the badges
    // away from the tabs' column.
    static std::vector<Drawn> record_sprites(const std::vector<Drawn>& drawn) {
        std::vector<Drawn> out;
        for (const Drawn& d : drawn)
            if (d.tile >= T(kMgMenuDigit0) && d.tile < T(kMgMenuArrowLeft)) out.push_back(d);
        return out;
    }
    static std::vector<Drawn> page_badges(const std::vector<Drawn>& drawn) {
        std::vector<Drawn> out;
        for (const Drawn& d : drawn)
            if ((d.tile == T(kMgMenuBadge0) || d.tile == T(kMgMenuBadge0) + 1) && d.x != 24) out.push_back(d);
        return out;
    }
};

}  // namespace menu_render
