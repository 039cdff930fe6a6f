// The level's 2D screens: the registers of both engines' backgrounds and the
// files loaded into their characters, screens and palettes.
#include <cstdint>

#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "render/twod/twod_services.h"
#include "src/message/message_words.h"
#include "src/message/text_box.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// The level's 2D bytes: the state byte the plain lower screen sets, the
// flag byte whose bit 7 the level's 2D set-up tests for the sub screen's set,
// and the flag that keeps a versus level's screens from their two extra maps
// (nothing of the game sets it; a savestate carries it).
struct LevelScreenBytes {
    u8 state;
    u8 graphicsFlags;
    u8 altSecondFlag;
};
VX_IMAGE_BAND_OBJECT(LevelScreenBytes, vx_level_screen_bytes, 16);

constexpr u32 kBg2Cnt = 0x0400000C, kBg3Cnt = 0x0400000E;
constexpr u32 kBg0Hofs = 0x04000010;
constexpr u32 kSubBg0Cnt = 0x04001008, kSubBg1Cnt = 0x0400100A, kSubBg2Cnt = 0x0400100C;
constexpr u32 kSubBg0Hofs = 0x04001010, kSubBg2Hofs = 0x04001018;
constexpr u32 kSubBgPalette = 0x05000400, kSubObjPalette = 0x05000600, kSubObjChars = 0x06600000;
constexpr int kCourseWithSplitMap = 29;
constexpr u8 kOpeningSeen = 0x80;

// Bit 7 of the save record's flag byte: the opening of this entry was seen (the
// same bit lets the pause open).
bool opening_seen() {
    const u8* flags2 = save_record_view().flags2;
    return flags2 && (*flags2 & kOpeningSeen);
}

void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }
void unpack(u32 file, u32 address) { LoadFileAndUncompress(file, at(address)); }
void set_offset(u32 hofs) {
    io_write(hofs, 0, 2);
    io_write(hofs + 2, 0, 2);
}

// The language's file of a set whose localised files lie 1024 apart from 40973
// (characters) or 40969 (maps).
u32 by_language(u32 base) {
    switch (GetLanguage()) {
        case 5: return base + 4096;
        case 4: return base + 3072;
        case 3: return base + 2048;
        case 2: return base + 1024;
        default: return base;
    }
}

void main_screens(bool alt) {
    io_write(kBg3Cnt, 0x1100, 2);
    set_offset(kBg0Hofs);
    io_write(kBg2Cnt, 0x0D11, 2);
    if (alt) {
        LevelScreens::AltLoad();
        return;
    }
    Message::LoadFont(0);
    const u32 screen = G2::GetBG2ScrPtr();
    unpack(38920, screen);
    unpack(38921, screen + 2048);
    unpack(38922, screen + 4096);
    TextLayer::Start(640);
}

void sub_extended(bool alt, s32 level) {
    io_write(kSubBg0Cnt, 0x1200, 2);
    io_write(kSubBg1Cnt, 0x0C00, 2);
    io_write(kSubBg2Cnt, 0x1302, 2);
    unpack(by_language(40973), G2S::GetBG0CharPtr());
    LoadFileTo(38919, at(kSubBgPalette));
    const u32 bg1 = G2S::GetBG1ScrPtr();
    unpack(38916, bg1 + 2048);
    unpack(38915, bg1 + 4096);
    const u32 map = by_language(40969);
    unpack(map, bg1 + 6144);
    unpack(map + 2, bg1 + 8192);
    const u32 bg2 = G2S::GetBG2ScrPtr();
    unpack(38917, bg2);
    unpack(38918, bg2 + 4096);
    const u32 main_bg2 = G2::GetBG2ScrPtr();
    if (alt) {
        if (!vx_level_screen_bytes.altSecondFlag) {
            unpack(38913, bg1 + 10240);
            unpack(604, main_bg2 + 6144);
        }
    } else if (GetCourseOfLevel(level) != kCourseWithSplitMap) {
        unpack(604, main_bg2 + 6144);
        unpack(560, bg1);
    } else {
        auto* head = static_cast<u32*>(at(bg1));
        for (int i = 0; i < 16; ++i) head[i] = 0;
        unpack(560, bg1 + 64);
        unpack(559, main_bg2 + 6144);
        unpack(604, main_bg2 + 10240);
        unpack(38914, bg1 + 10240);
    }
}

void sub_plain() {
    io_write(kSubBg0Cnt, 0xD000, 2);
    io_write(kSubBg1Cnt, 0xD400, 2);
    io_write(kSubBg2Cnt, (static_cast<u32>(io_read(kSubBg2Cnt, 2)) & 0x43) | 0x1800, 2);
    unpack(569, G2S::GetBG0CharPtr());
    LoadFileTo(572, at(kSubBgPalette));
    unpack(571, G2S::GetBG0ScrPtr());
    unpack(570, G2S::GetBG1ScrPtr());
    unpack(573, kSubObjChars);
    LoadFileTo(574, at(kSubObjPalette));
    auto* fill = static_cast<u16*>(at(G2S::GetBG2ScrPtr()));
    for (int i = 0; i < 1024; ++i) fill[i] = 4304;
    level_2d_state_byte() = 23;
    set_offset(kSubBg0Hofs);
    set_offset(kSubBg2Hofs);
    level_cached_bg_offset_clear();
}

}  // namespace

// The plain lower screen's cached offset pair: the sub engine's BG1 scroll the
// vertical blank writes.
void level_cached_bg_offset_clear() { BgOffsetCache::SetC(0, 0); }

// The sub screen's graphics number at level boot is the current level's, the
// number the level's 2D set-up takes.
int sub_screen_graphics_number() { return game_current_level(); }

u8& level_2d_state_byte() { return vx_level_screen_bytes.state; }
u8& game_graphics_flag_byte() { return vx_level_screen_bytes.graphicsFlags; }
u8& level_screens_alt_second_flag_byte() { return vx_level_screen_bytes.altSecondFlag; }

namespace GX {

void SetupLevelScreens(bool alt, s32 level) {
    main_screens(alt);
    const bool extended = GetGameMode() != 0 || opening_seen() || cutscene_script_running() != nullptr;
    if (extended)
        sub_extended(alt, level);
    else
        sub_plain();
}

}  // namespace GX
