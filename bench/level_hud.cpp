// The level HUD, the minimap and the message-box printer on a busy synthetic
// frame. Targets: the HUD's and the minimap's render of one frame at most
// 60 us; the layout and flush of a 60-glyph line at most 15 us.
//
//   BM_HudAndMinimapRender   the adventure HUD (meter, coins, 8 red coins, 5
//                            silver stars, the timer, stars, lives, buttons)
//                            and the minimap (the player, 12 stars, 9 second
//                            markers, the key, 8 third markers)
//   BM_HudAndMinimapFrame    the same with both processes' behaviour first
//   BM_PrinterLine60         one 60-glyph line laid out and flushed
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "qvo/backup/backup_services.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "src/framework/actor.h"
#include "src/stage/stage_words.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/message/text_box_printer.h"
#include "src/message/text_services.h"
#include "src/twod/twod_game.h"
#include "tests/support/hud_sprite_data.h"

namespace {

HudView g_view{};
u8 g_input[4][24];
u8 g_touch[4][4];
TestGameData g_data;
std::vector<u8> g_record, g_bank;
u8 g_narrow[256], g_wide[256];
u32 g_masks[16];
alignas(16) u8 g_hud_block[sizeof(HudProcess)];
alignas(16) u8 g_map_block[sizeof(MinimapProcess)];

void put32(std::vector<u8>& v, u32 at, u32 value) { std::memcpy(v.data() + at, &value, 4); }

// One area, default layer 0, one zoom, size constant 64.
std::vector<u8> record() {
    std::vector<u8> r(44 + 12 + 2 + 4, 0);
    put32(r, 8, 1);
    put32(r, 12, 44);
    put32(r, 16, 64);
    put32(r, 28, 1);
    put32(r, 32, 56);
    const u16 zoom = 4096;
    std::memcpy(r.data() + 56, &zoom, 2);
    put32(r, 36, 58);
    return r;
}

std::vector<u8> bank_of_a_60_glyph_line() {
    std::vector<u8> text(60);
    for (int i = 0; i < 60; ++i) text[i] = static_cast<u8>(1 + i % 90);
    text.push_back(255);
    text.push_back(253);
    const u32 size1 = 16 + 8;
    std::vector<u8> b(32 + size1 + 8, 0);
    std::memcpy(b.data() + 36, &size1, 4);
    b[48 + 6] = 1;
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The synthetic level's game data: bindings of its own, mounted over the
// build's tables, and the HUD's sprites as the tests' worlds bind them.
void bind(DataKeyFor<void> key, const void* home, std::size_t size) { g_data.bind(key, home, size); }

MapObject at(s32 x, s32 z) { return {x * 4096, 0, z * 4096, 0, 0, 1, 1}; }

void setup() {
    io_init();
    io_write(0x04000000, 0, 4);
    io_write(0x04001000, 0, 4);
    io_write(0x0400000E, 0x1F00, 2);
    io_write(0x04001008, 0x1F08, 2);
    // The level's minimap record, as the game data gives it: at a console
    // address of main memory inside an object of the game data, that address
    // in every level's word of the table.
    g_record = record();
    static u32 records[52];
    const u32 record_at = 0x023F0000;
    std::memcpy(p32_widen<u8>(record_at), g_record.data(), g_record.size());
    for (u32& r : records) r = record_at;
    g_data.object("level minimap record", p32_widen<u8>(record_at), g_record.size());
    bind("level.minimap_records", records, sizeof records);
    g_bank = bank_of_a_60_glyph_line();
    for (int c = 0; c < 256; ++c) g_narrow[c] = g_wide[c] = static_cast<u8>(4 + c % 5);
    for (u32& m : g_masks) m = 0xFFFFFFFFu;
    for (DataKeyFor<void> key : {DataKeyFor<void>("printer.banks.language_5"), DataKeyFor<void>("printer.banks.language_4"),
                                 DataKeyFor<void>("printer.banks.language_3"), DataKeyFor<void>("printer.banks.language_2"),
                                 DataKeyFor<void>("printer.banks.default")})
        bind(key, g_bank.data(), g_bank.size());
    bind("printer.widths.narrow", g_narrow, sizeof g_narrow);
    bind("printer.widths.wide", g_wide, sizeof g_wide);
    bind("printer.colour_masks", g_masks, sizeof g_masks);
    bind_hud_sprites(g_data);
    u8* save = reinterpret_cast<u8*>(data_0209caa0());
    save[8] |= 0x80;
    std::memset(save + 20, 0x3F, 8);
    *player_coin_count(0) = 57;
    *player_red_coins(0) = 8;
    *player_silver_stars(0) = 5;
    hud_words().timerRunning = 1;
    // The nine shared cap-icon slots, shown: the second list's markers.
    static dActor_c* caps[kCapIconSlots] = {};
    for (int i = 0; i < kCapIconSlots; ++i) {
        if (!caps[i]) {
            void* block = low_map(sizeof(dActor_c));
            std::memset(block, 0, sizeof(dActor_c));
            caps[i] = ::new (block) dActor_c();
        }
        const MapObject o = at(40, 5 * i);
        caps[i]->position = {o.x, o.y, o.z};
        stage_words().capIconSlots[i] = CapIconSlot{caps[i], static_cast<u8>(i % 3), 1, {}};
    }
    // The eight cells of the map-marker table, each with a bomb: the third list.
    static dActor_c* bombs[kMapMarkerCells] = {};
    for (int i = 0; i < kMapMarkerCells; ++i) {
        if (!bombs[i]) {
            void* block = low_map(sizeof(dActor_c));
            std::memset(block, 0, sizeof(dActor_c));
            bombs[i] = ::new (block) dActor_c();
        }
        const MapObject o = at(7 * i, 7 * i);
        bombs[i]->position = {o.x, o.y, o.z};
        stage_words().mapMarkers[i] = bombs[i];
    }
    g_view.lives = 12;
    g_view.levelFlags = 0x1000;
    g_view.arrowMode = 2;
}

}  // namespace

// ---- The synthetic level ----

HudView hud_view() { return g_view; }
u8* hud_input_record(int player) { return player >= 0 && player < 4 ? g_input[player] : nullptr; }
const u8* hud_touch_record(int player) { return player >= 0 && player < 4 ? g_touch[player] : nullptr; }
bool map_followed_object(MapObject* out) {
    *out = at(20, 30);
    return true;
}
bool map_player(int slot, MapObject* out) {
    if (slot != 0) return false;
    *out = at(20, 30);
    return true;
}
bool map_star_object(int i, MapObject* out) {
    if (i >= kStarMarkers) return false;
    *out = at(5 * i, 40);
    out->kind = static_cast<u8>(i % 4);
    return true;
}
namespace {

void BM_HudAndMinimapRender(benchmark::State& state) {
    setup();
    auto* hud = new (g_hud_block) HudProcess{};
    auto* map = new (g_map_block) MinimapProcess{};
    Hud::InitResources(hud);
    Minimap::InitResources(map);
    Minimap::Behavior(map);
    for (auto _ : state) {
        OAM::HideAll();
        Hud::RenderHosted(hud);
        Minimap::RenderHosted(map);
        benchmark::DoNotOptimize(oam_list(0).count + oam_list(1).count);
    }
    state.counters["top"] = oam_list(0).count;
    state.counters["bottom"] = oam_list(1).count;
}
BENCHMARK(BM_HudAndMinimapRender)->Unit(benchmark::kMicrosecond);

void BM_HudAndMinimapFrame(benchmark::State& state) {
    setup();
    auto* hud = new (g_hud_block) HudProcess{};
    auto* map = new (g_map_block) MinimapProcess{};
    Hud::InitResources(hud);
    Minimap::InitResources(map);
    for (auto _ : state) {
        OAM::HideAll();
        Hud::Behavior(hud);
        Minimap::Behavior(map);
        Hud::RenderHosted(hud);
        Minimap::RenderHosted(map);
        benchmark::DoNotOptimize(oam_list(0).count + oam_list(1).count);
    }
}
BENCHMARK(BM_HudAndMinimapFrame)->Unit(benchmark::kMicrosecond);

void BM_PrinterLine60(benchmark::State& state) {
    setup();
    TextBox::SelectBank();
    for (auto _ : state) {
        TextBox::SetMessage(0);
        TextBox::ResetState();
        printer_words().subTarget = 1;
        TextBox::LayoutLine();
        benchmark::DoNotOptimize(TextBox::FlushLine(32));
    }
    state.counters["glyphs"] = printer_words().glyphCount;
}
BENCHMARK(BM_PrinterLine60)->Unit(benchmark::kMicrosecond);

}  // namespace
