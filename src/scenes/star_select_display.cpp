// The star select's start on screen: archives and music, both engines' banks
// and modes, the two star models, the backdrop by course kind, the sprites
// and the face of the current character; and the texts of the upper screen
// (course name, the line under it, the selected star's name).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/scene_services.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/models/bmd.h"
#include "src/scenes/scene_archives.h"
#include "src/scenes/scenes_services.h"
#include "src/scenes/star_select.h"
#include "src/sound/sound_entries.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/twod/vram_banks.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/display/display_helpers.h"
#include "hosting/entries/entries_services.h"

namespace {

constexpr u32 kDispcnt = 0x04000000, kSubDispcnt = 0x04001000, kPowcnt1 = 0x04000304;
constexpr u32 kBg0Cnt = 0x04000008, kBg2Cnt = 0x0400000C, kBg3Cnt = 0x0400000E;
constexpr u32 kBg2Offset = 0x04000018;
constexpr u32 kBgPalette = 0x05000000, kObjPalette = 0x05000200, kSubBgPalette = 0x05000400,
              kSubObjPalette = 0x05000600;
constexpr u32 kObjChars = 0x06400000, kSubObjChars = 0x06600000, kFaceChars = 0x06604000;
constexpr u8 kLayerBg0 = 0x01, kLayerBg2 = 0x04, kLayerBg3 = 0x08;
constexpr int kSecretCourse = 14, kLastNamedCourse = 20;
constexpr u16 kBlankTile = 767;
constexpr int kMainText = 0;

void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }

u32 language_variant() {
    const u8 language = GetLanguage();
    return language >= 2 && language <= 5 ? language - 1u : 0u;
}
// A file chosen by language: `first` for language 2 and `step` apart up to
// language 5, else `fallback`.
u32 by_language(u32 first, u32 step, u32 fallback) {
    const u32 v = language_variant();
    return v ? first + step * (v - 1) : fallback;
}
// Member `member` of the language archive (the default's at 0xA000).
u32 language_member(u32 member) { return 0xA000 + 0x400 * language_variant() + member; }

void set_bits(u32 reg, u32 bits, int width) { io_write(reg, io_read(reg, width) | bits, width); }
void clear_bits(u32 reg, u32 bits, int width) { io_write(reg, io_read(reg, width) & ~u64{bits}, width); }

void layers_to_dispcnt(u32 dispcnt, int engine) {
    const u32 v = static_cast<u32>(io_read(dispcnt, 4));
    io_write(dispcnt, (v & ~0x1F00u) | static_cast<u32>(game_display_layer_mask(engine) & 0x1F) << 8, 4);
}

void bg2_offset(s16 x, s16 y) {
    io_write(kBg2Offset, static_cast<u16>(x) & 0x1FF, 2);
    io_write(kBg2Offset + 2, static_cast<u16>(y) & 0x1FF, 2);
}

void display() {
    set_bits(kPowcnt1, 0x8000, 2);  // the main engine on the upper screen
    G3::InitDefaultState(0);
    G3::SetClearColor(0x7FFF, 31, 0x7FFF, 63, false);
    GX::DisableAllBanks();
    GX::SetBankForTex(kBankA | kBankB);
    GX::SetBankForTexPltt(kBankE | kBankF);
    GX::AssignBgVramBanks(4);
    GX::SetBanks(kRoleObj, kBankG);
    GX::SetBanks(kRoleSubBg, kBankH);
    GX::SetBanks(kRoleSubObj, kBankD);
    GX::SetBankForSubOBJExtPltt(kBankI);
    constexpr u32 kCleared = (1u << 4) | (1u << 20) | (1u << 21);
    clear_bits(kDispcnt, kCleared, 4);
    clear_bits(kSubDispcnt, kCleared, 4);
    GX::SetGraphicsMode(1, 0, 1);
    GXS::SetGraphicsMode(0);
    io_write(kDispcnt, (io_read(kDispcnt, 4) & ~u64{7u << 27}) | u64{1u << 27}, 4);
    set_bits(kPowcnt1, 0x20E, 2);
    GX::DisplayOn();
    set_bits(kSubDispcnt, 1u << 16, 4);
    G3X::SetFog(false, 0, 2, 4096);
    InitTexVramAllocators();
}

void backdrop(int course) {
    u8 layers = game_display_layer_mask(0);
    u16 first_colour = 0;
    if (course <= kSecretCourse) {
        LoadFileAndUncompress(by_language(607, 1, 586), at(G2::GetBG2CharPtr()));
        LoadFileAndUncompress(587, at(kBgPalette), 416);
        LoadFileAndUncompress(588, at(G2::GetBG2ScrPtr()));
        bg2_offset(0, -4);
        layers |= kLayerBg2;
        StarSelData d{};
        if (starsel_scene_data(&d) && d.subBackdrop) first_colour = *d.subBackdrop;
    } else {
        LoadFileAndUncompress(575, at(G2::GetBG2CharPtr()));
        LoadFileAndUncompress(576, at(kBgPalette), 416);
        std::memcpy(&first_colour, at(kBgPalette), 2);
        LoadFileAndUncompress(577, at(G2::GetBG2ScrPtr()));
        bg2_offset(0, 0);
        layers = static_cast<u8>((layers & ~kLayerBg0) | kLayerBg2);
    }
    std::memcpy(at(kSubBgPalette), &first_colour, 2);
    game_display_layer_mask_set(0, layers);
}

void sprites() {
    LoadFileAndUncompress(by_language(618, 2, 617), at(kObjChars));
    LoadFileAndUncompress(553, at(kObjChars + 0x2000));
    LoadFileAndUncompress(language_member(10), at(kObjPalette), 288);
    LoadFileAndUncompress(554, at(kObjPalette + 288), 224);
    LoadFileAndUncompress(by_language(611, 1, 589), at(kSubObjChars));
    LoadFileAndUncompress(590, at(kSubObjPalette), 512);
}

// The face of the current character: its characters and extended palette.
void face(u8 character) {
    static constexpr u32 kChars[4] = {580, 578, 582, 584}, kPalettes[4] = {581, 579, 583, 585};
    const int c = character & 3;
    LoadFileAndUncompress(kChars[c], at(kFaceChars));
    LoadedFile palette;
    if (!load_file_if_present(kPalettes[c], palette, true)) return;
    GX::BeginLoadSubOBJExtPltt();
    GX::LoadSubOBJExtPltt(palette.data, 0, palette.size < 512 ? palette.size : 512);
    GX::EndLoadSubOBJExtPltt();
}

// A message's first line, drawn centred into `tiles` tiles of the upper
// screen's text layer from map position `map`, its characters from tile
// 512 + `first_tile`; the two map rows are blanked first.
void text_line(u32 message, u32 map, u32 tiles, u16 first_tile) {
    const TextMemory screen = text_layer_screen(kMainText);
    if (screen.data)
        for (u32 i = 0; i < 64; ++i) {
            const u64 cell = 2u * (static_cast<u64>(map) + i);
            if (cell + 2 <= screen.size) std::memcpy(screen.data + cell, &kBlankTile, 2);
        }
    text_state().tileCounter = first_tile;
    u8 glyphs[64];
    if (message > 0xFFFF || !Text::SelectMessage(static_cast<u16>(message))) return;
    const u32 n = Text::MessageLineBytes(glyphs, sizeof glyphs, 0);
    Text::DrawGlyphLine(kMainText, glyphs, n, map, tiles);
}

int current_course() { return GetCourseOfLevel(starsel_level()); }

}  // namespace

void starsel_display_setup(dScStarSel_c* s, int course) {
    LoadLanguageArchives();
    const bool archive = LoadArchive(&fs_archive_slots[0]);
    GX::Enable3D();
    Sound::StartSequence(3);
    const s8 level = starsel_level();
    if (level == 36 || level == 38 || level == 40) {
        Sound::LoadAndSetMusic_Layer1(36);
        Sound::PlayOnSystemHandle(3, 184);
    } else {
        Sound::LoadAndSetMusic_Layer1(22);
    }
    display();

    // The star models are members of the scene archive: without it there are
    // no stars to turn (said once), rather than a stop.
    if (archive) {
        Model::LoadAndSetFile(&s->collectedStarModel, 0x8015, 1, -1);
        Model::LoadAndSetFile(&s->openStarModel, 0x8017, 1, -1);
    } else {
        static bool said;
        if (!said) std::fputs("[scene] star select: the scene archive (slot 0) is not mounted; no star models\n", stderr);
        said = true;
    }

    io_write(kBg0Cnt, (io_read(kBg0Cnt, 2) & ~3u) | 2u, 2);
    game_display_layer_mask_set(0, 0x19);  // BG0, BG3 and sprites
    io_write(kBg3Cnt, 23u << 8, 2);
    Message::LoadFont(0);
    io_write(kBg2Cnt, 1u | 4u << 2 | 22u << 8, 2);
    backdrop(course);
    sprites();

    const u8 character = starsel_current_character();
    starsel_level_character_set(character);
    face(character);
}

// Called after the open slots are known: the texts, or no text layer past
// the named courses.
void starsel_texts(dScStarSel_c* s, int course) {
    if (course > kLastNamedCourse) {
        game_display_layer_mask_set(0, static_cast<u8>(game_display_layer_mask(0) & ~kLayerBg3));
    } else {
        StarSel_DrawCourseName(course);
        if (course <= kSecretCourse) StarSel_DrawStarName(s->selected);
    }
    BgOffsetCache::SetB(0, -4);
}

void starsel_layers_shown() {
    game_display_layer_mask_set(1, 0x10);  // sprites only
    layers_to_dispcnt(kDispcnt, 0);
    layers_to_dispcnt(kSubDispcnt, 1);
}

void StarSel_DrawCourseName(int course) {
    Text::ClearTextLayer(kMainText, 0x2000, kBlankTile);
    const bool main = course <= kSecretCourse;
    const u32 message = 406u + static_cast<u32>(course < 0 ? 0 : course);
    text_line(message, (message <= 420 ? 19u : 16u) * 32u, 32, 0);
    // The line under the name, centred in 210 pixels (26 tiles from tile 3).
    if (main) text_line(654, 9u * 32u + 3u, 26, 64);
}

void StarSel_DrawStarName(int slot) {
    const int course = current_course();
    const u32 message = 436u + 7u * static_cast<u32>(course < 0 ? 0 : course) + static_cast<u32>(slot < 0 ? 0 : slot);
    text_line(message, 6u * 32u, 32, 128);
}
