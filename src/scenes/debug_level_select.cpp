#include "src/scenes/debug_level_select.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "hal/cartridge/load_file.h"
#include "hal/display/display_helpers.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "hosting/modules/module_data.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/hosted_scene_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/player/player_services.h"
#include "src/scenes/file_select.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scene_archives.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

VX_IMAGE_BAND_OBJECT(LevelSelectWords, vornax_band_level_select, 16);

namespace {

constexpr u16 kKeyA = 0x0001, kKeyStart = 0x0008, kKeyUp = 0x0040, kKeyDown = 0x0080;
constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
constexpr u32 kBg0Control = 0x04000008, kBg0Scroll = 0x04000010;
constexpr u32 kHeadingBytes = 32;  // one map line
constexpr u32 kFontBytes = 8 * 1024, kPaletteBytes = 512;

const u8* g_table_override = nullptr;
// The rows whose name word was refused, told once each while the scene runs.
u32 g_refused_names[2] = {};

// The local player's held and newly pressed keys.
void local_keys(u16* held, u16* pressed) {
    const int local = GetLocalPlayerIndex();
    *held = PadState_Word(local, 0);
    *pressed = PadState_Word(local, 2);
}

// Touch down and changed this frame on the local player's record.
bool fresh_touch() {
    const u8* touches = PadState_InputRecords();
    const int local = GetLocalPlayerIndex();
    if (!touches || local < 0 || static_cast<u32>(local) >= PadState_RecordCount()) return false;
    const u8* t = touches + kInputRecordBytes * static_cast<u32>(local);
    return t[0] && t[1];
}

// The screen is fully shown: no fader, or the current one at its start.
bool screen_shown() {
    Fader* fader = static_cast<Fader*>(game_current_fader());
    return !fader || FaderOps::IsAtStart(fader);
}

const u8* row_of(u32 row) {
    const u8* table = level_select_table();
    if (!table || row >= kLevelSelectRows) return nullptr;
    return table + row * kLevelSelectRowBytes;
}

void choose(u32 row, bool by_touch) {
    Sound::PlayBank2(1);
    const s8 level = level_select_row_level(row);
    if (level == kLevelSelectMinigameMenu || by_touch) {
        Scene::StartSceneFade(5, 0, 0);
        Sound::StopMusic(60);
    } else if (level == kLevelSelectVersusMenu) {
        Scene::StartSceneFade(6, 0, 0);
        Sound::StopMusic(60);
    } else {
        game_level_words().versus_mode = 0;
        LoadLevelNoReturn(level, level_select_row_entrance(row), 1, 0);
        ResetPlayerStats();
        ResetObjectSlots(1);
        Scene::StartSceneFade(4, 0, 0);
        if (FaderColor* fader = default_fader()) FaderOps::SetFadeKind(fader, 0x7FFF);
    }
}

}  // namespace

LevelSelectWords& level_select_words() { return vornax_band_level_select; }

// The module's own table where this build's tables hold overlay 3's data;
// else the table the build tables bind where no module data holds it.
const u8* level_select_table() {
    if (g_table_override) return g_table_override;
    if (const u8* home = module_symbol_home(3, "data_ov003_020b117c")) return home;
    return data_binding<const u8>("level_select.levels");
}
void level_select_table_override_for_test(const u8* table) { g_table_override = table; }

s8 level_select_row_level(u32 row) {
    const u8* r = row_of(row);
    return r ? static_cast<s8>(r[4]) : 0;
}
u8 level_select_row_entrance(u32 row) {
    const u8* r = row_of(row);
    return r ? r[5] : 0;
}

const char* level_select_row_name(u32 n) {
    const u8* r = row_of(n);
    if (!r) return nullptr;
    u32 word = 0;
    std::memcpy(&word, r, 4);
    if (!word) return nullptr;
    const char* name = p32_widen<const char>(word);
    if (g_table_override) return name;
    // A name of the game's data must end inside the object it lies in; a word
    // that points at none, or a name that runs past its object, is not drawn.
    const GameDataSpan span = game_data_span(name);
    const u8* first = reinterpret_cast<const u8*>(name);
    if (!span.begin || !std::memchr(first, 0, static_cast<std::size_t>(span.end - first))) {
        if (!(g_refused_names[n / 32] & 1u << n % 32))
            std::fprintf(stderr, "[scene] level select: row %u's name word 0x%08x names no string of the game's data; "
                                 "its name is not drawn\n",
                         n, word);
        g_refused_names[n / 32] |= 1u << n % 32;
        return nullptr;
    }
    return name;
}

const char* level_select_heading() {
    const u8* table = level_select_table();
    if (!table) return nullptr;
    // The heading is the object after the table; it must end within a line,
    // and inside the game's data when the table is the game's.
    const char* heading = reinterpret_cast<const char*>(table + kLevelSelectRows * kLevelSelectRowBytes);
    std::size_t room = kHeadingBytes;
    if (!g_table_override) {
        const GameDataSpan span = game_data_span(heading);
        const u8* first = reinterpret_cast<const u8*>(heading);
        if (!span.begin) return nullptr;
        room = std::min<std::size_t>(room, static_cast<std::size_t>(span.end - first));
    }
    return std::memchr(heading, 0, room) ? heading : nullptr;
}

void level_select_draw_list() {
    LevelSelectWords& w = level_select_words();
    s32 first = static_cast<s32>(w.cursorRow) - 10;
    if (w.cursorRow + 11 > kLevelSelectRows) first = 33;
    if (first < 0) first = 0;
    w.firstVisibleRow = first;
    s32 lines = 56 - first;
    if (lines > 23) lines = 23;
    for (s32 i = 2; i < lines; ++i) Bg0_WriteLevelRow(static_cast<u32>(first + i - 2), static_cast<u32>(i), 3);
    if (const char* heading = level_select_heading()) Bg0_WriteString(heading, 0, 0);
}

s32 dScDbgLvlSel_c::InitResources() {
    for (FsArchiveSlot& slot : fs_archive_slots) FsArchiveSlot::Unload(&slot);
    GX::Enable3D();
    GX::DisableAllBanks();
    GX::AssignBgVramBanks(8);
    GX::SetBankForOBJ(1);

    io_write(kMainDispcnt, io_read(kMainDispcnt, 4) & ~0x00300010u, 4);
    GX::SetGraphicsMode(1, 0, 0);
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) | 0x00010000u, 4);
    ClearDisplayStateByte();
    io_write(kBg0Control, 0x1F00, 2);  // priority 0, characters 0, screen 31, 16 colours

    // The font the scene draws with: 8 KiB of main BG characters, 8 KiB of sub
    // characters and the 512-byte palette.
    const u8* main_characters = data_binding<const u8>("level_select.font.main_characters");
    const u8* sub_characters = data_binding<const u8>("level_select.font.sub_characters");
    const u8* palette = data_binding<const u8>("level_select.font.palette");
    if (main_characters) std::memcpy(p32_widen<void>(G2::GetBG0CharPtr()), main_characters, kFontBytes);
    if (palette) GX::CopyBgPalette(palette, 0, kPaletteBytes);
    u32* map = p32_widen<u32>(G2::GetBG0ScrPtr());
    for (u32 i = 0; i < 3072; ++i) map[i] = 0x00FF00FFu;
    if (sub_characters) std::memcpy(p32_widen<void>(G2S::GetBG0CharPtr()), sub_characters, kFontBytes);
    if (palette) GX::LoadOBJPltt(palette, 0, kPaletteBytes);

    game_display_layer_mask_set(0, 0x11);
    io_write(kMainDispcnt, (io_read(kMainDispcnt, 4) & ~0x1F00u) | 0x1100u, 4);
    game_frame_divider() = 2;

    g_refused_names[0] = g_refused_names[1] = 0;
    level_select_draw_list();
    io_write(kBg0Scroll, 0, 4);
    Sound::StartSequence(2);
    Sound::LoadAndSetMusic_Layer1(56);
    return 1;
}

s32 dScDbgLvlSel_c::CleanupResources() {
    Sound::ClearPlayerMusicByte();
    return 1;
}

s32 dScDbgLvlSel_c::Behavior() {
    LevelSelectWords& w = level_select_words();
    u16 held = 0, pressed = 0;
    local_keys(&held, &pressed);
    const bool touched = fresh_touch();
    if (screen_shown() && ((pressed & (kKeyA | kKeyStart)) || touched)) {
        choose(w.cursorRow, touched && !(pressed & (kKeyA | kKeyStart)));
    } else if (held & (kKeyUp | kKeyDown)) {
        const u16 key = (held & kKeyUp) ? kKeyUp : kKeyDown;
        if ((pressed & key) || repeatTimer == 0) {
            repeatTimer = (pressed & key) ? 8 : 2;
            w.cursorRow += key == kKeyUp ? 53 : 1;
            Sound::PlayBank2(0);
        }
    }
    w.cursorRow %= kLevelSelectRows;
    if (repeatTimer > 0) --repeatTimer;
    level_select_draw_list();
    return 1;
}

s32 dScDbgLvlSel_c::Render() {
    oam_single_list_flag() = 0;  // sprites go to their own list again
    const LevelSelectWords& w = level_select_words();
    OamList& list = oam_list(0);
    if (list.count < 128) {
        const u16 y = static_cast<u16>((16 + 8 * (static_cast<s32>(w.cursorRow) - w.firstVisibleRow)) & 0xFF);
        u16* entry = list.entries[list.count];
        entry[0] = y;
        entry[1] = 8;
        entry[2] = 0;
    }
    return 1;
}

