// The versus lobby's lower screen as a player sees it. A child console runs
// the program's own path on a fixture cartridge: the scene row's seating (which
// puts the entry's graph callback on the display beat), the scene's set-up as
// the host or a child of a three-player lobby, its frames (Behavior and
// Render), then the scene frame's render: engine A asks the display gate (the entry's callback
// answers), the sub screen's pass flushes the layer mask into the display
// control, and engine B composes the lower screen from the console ranges.
// The picture must match a reference worked out from the cartridge's files:
// the lobby's map over the menu's second layer, the local player's panel in
// its palette, the menu's palettes. A rematch opens on the stage select,
// whose queued map the callback decodes when the gate asks it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hal/level/scene_boot.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/engb.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "src/framework/graph_callback.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_box_printer.h"
#include "src/versus/vs_entry_graphics.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat.h"
#include "src/versus/vs_entry_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/thread_child.h"

namespace {

// Synthetic file ids of this build's language tables: the menu's sub BG2 and
// sub BG3 characters, members of the second shared 2D archive.
constexpr u32 kMenuBg2Chars = 0x9801, kMenuBg3Chars = 0x9803;
const u32 kBg2Table[5] = {kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars};
const u32 kBg3Table[5] = {kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars};

}  // namespace

bool vs_entry_file_tables(VsEntryFileTables* out) {
    *out = VsEntryFileTables{};
    out->menuSubBg2Chars = kBg2Table;
    out->menuSubBg3Chars = kBg3Table;
    return true;
}

namespace {

constexpr int kW = 256, kH = 192;
constexpr u32 kTiles = 8;  // in each character file
constexpr u32 kBg3FirstTile = 0x6000 / 32;

u16 colour(u32 i) { return static_cast<u16>((i * 5 % 32) | (i * 3 % 32) << 5 | (i * 11 % 32) << 10); }

// The two palette files: the menu's first 112 colours, then the other 144.
Bytes palette_bytes(u32 first, u32 count) {
    Bytes b(count * 2);
    for (u32 i = 0; i < count; ++i) {
        b[2 * i] = colour(first + i) & 0xFF;
        b[2 * i + 1] = colour(first + i) >> 8;
    }
    return b;
}
// 4 bpp characters: texel (c, r) of tile t is index(t, c, r); tile 0 clear.
u8 bg2_texel(u32 t, u32 c, u32 r) { return t ? static_cast<u8>((c * r + t) % 16) : 0; }
u8 bg3_texel(u32 t, u32 c, u32 r) { return static_cast<u8>((c + 2 * r + t) % 16); }
template <class F> Bytes chars(F texel) {
    Bytes b(kTiles * 32);
    for (u32 t = 0; t < kTiles; ++t)
        for (u32 r = 0; r < 8; ++r)
            for (u32 c = 0; c < 8; c += 2)
                b[t * 32 + r * 4 + c / 2] = static_cast<u8>(texel(t, c, r) | texel(t, c + 1, r) << 4);
    return b;
}
// The lobby's maps (32 x 32 entries): tile, flips and palette by place.
u16 bg2_entry(u32 col, u32 row) {
    const u32 tile = (col * 3 + row) % kTiles, flips = (col % 5 == 0 ? 0x400 : 0) | (row % 4 == 1 ? 0x800 : 0);
    return static_cast<u16>(tile | flips | ((row % 3) + 4) << 12);
}
u16 bg3_entry(u32 col, u32 row) {
    return static_cast<u16>((kBg3FirstTile + (col + row) % kTiles) | (col % 7 == 2 ? 0x400 : 0) | (row % 4) << 12);
}
// The menu's sub BG3 map and the stage select's queued sub BG2 map.
u16 menu_bg3_entry(u32 col, u32 row) {
    return static_cast<u16>((kBg3FirstTile + (2 * col + row) % kTiles) | (row % 5 == 3 ? 0x800 : 0) | (col % 4) << 12);
}
u16 queued_entry(u32 col, u32 row) { return static_cast<u16>((col * 7 + row * 13) % 1024 | (row % 16) << 12); }
template <class F> Bytes map_bytes(F entry) {
    Bytes b(2048);
    for (u32 i = 0; i < 1024; ++i) {
        const u16 e = entry(i % 32, i / 32);
        b[2 * i] = e & 0xFF;
        b[2 * i + 1] = e >> 8;
    }
    return b;
}

// An archive of `count` members: the given ones, a short stream otherwise.
Bytes archive(u32 count, const std::vector<std::pair<u32, Bytes>>& given) {
    std::vector<Bytes> members(count, lz77_compress(Bytes(4, 0)));
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i) names.push_back("m" + std::to_string(100 + i) + ".bin");
    for (const auto& [index, bytes] : given) members[index] = lz77_compress(bytes);
    return build_narc(members, names);
}

// The reference: the frontmost opaque texel of BG2 (the lobby's map with
// the local player's panel block, entries 363 + 32r + c for r < 10, c < 9,
// in the player's palette), then BG3 (equal priority: BG2 is in front), else
// the backdrop.
u32 reference(int x, int y, u16 panel_palette) {
    const u32 col = static_cast<u32>(x) / 8, row = static_cast<u32>(y) / 8;
    const u32 at = row * 32 + col;
    auto texel = [&](u16 e, auto of_tile, u32 first) -> u32 {
        u32 c = static_cast<u32>(x) % 8, r = static_cast<u32>(y) % 8;
        if (e & 0x400) c = 7 - c;
        if (e & 0x800) r = 7 - r;
        const u32 t = (e & 0x3FF) - first;
        return of_tile(t, c, r);
    };
    u16 e2 = bg2_entry(col, row);
    if (at >= 363 && (at - 363) / 32 < 10 && (at - 363) % 32 < 9) e2 = static_cast<u16>((e2 & 0x0FFF) | panel_palette << 12);
    if (const u32 i = texel(e2, bg2_texel, 0)) return qv_color_to_host(colour((e2 >> 12) * 16 + i));
    const u16 e3 = bg3_entry(col, row);
    if (const u32 i = texel(e3, bg3_texel, kBg3FirstTile)) return qv_color_to_host(colour((e3 >> 12) * 16 + i));
    return qv_color_to_host(colour(0));
}

// The stage select's lower screen: the menu's BG3 alone (BG2 and the text
// layer are off), else the backdrop.
u32 stage_reference(int x, int y) {
    const u32 col = static_cast<u32>(x) / 8, row = static_cast<u32>(y) / 8;
    const u16 e = menu_bg3_entry(col, row);
    u32 c = static_cast<u32>(x) % 8, r = static_cast<u32>(y) % 8;
    if (e & 0x400) c = 7 - c;
    if (e & 0x800) r = 7 - r;
    if (const u32 i = bg3_texel((e & 0x3FF) - kBg3FirstTile, c, r)) return qv_color_to_host(colour((e >> 12) * 16 + i));
    return qv_color_to_host(colour(0));
}

struct FrameRecord {
    s32 init;
    int state;
    int tail;
    bool on_beat, current;
    bool queued_after_init, map_before_gate, map_after_gate, queued_after_gate;
    u32 sub_dispcnt_before, sub_dispcnt;
    u32 sub[kW * kH];
};

void clear_console() {
    for (u32 a = 0x04000000; a < 0x04000070; a += 4) io_write(a, 0, 4);
    for (u32 a = 0x04001000; a < 0x04001070; a += 4) io_write(a, 0, 4);
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000000}), 0, 0x800);
    for (u32 a = 0x07000000; a < 0x07000800; a += 8) io_write(a, 0x0200, 2);  // every sprite off
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06200000}), 0, 0x20000);
}

int g_local;
u32 g_param;  // 0 the lobby, 2 a rematch (the stage select first)

// The sub BG2 map (block 1) holds the queued map file's entries.
bool holds_queued_map() {
    const Bytes want = map_bytes(queued_entry);
    return std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{0x06200800}), want.data(), want.size()) == 0;
}

void lobby_frames(FrameRecord& r) {
    if (!child_registers_ready()) std::_Exit(5);
    env_set("VORNAX_IMPROVED_MINIMAP", "0");
    clear_console();
    render_set_scale_and_aspect(0.0, 1);  // one host pixel per console pixel
    ppu_set_qv_aspect(false);

    static TempDir root;
    static FixtureCart cart;
    const std::vector<std::pair<u32, Bytes>> en1 = {
        {0x06, palette_bytes(112, 144)},         // the menu's palette, from colour 112
        {0x07, map_bytes(menu_bg3_entry)},       // the menu's sub BG3 map
        {0x09, map_bytes(queued_entry)},         // the stage select's sub BG2 map
        {0x0A, map_bytes(bg2_entry)},            // the lobby's sub BG2 map
        {0x0B, map_bytes(bg3_entry)},            // the lobby's sub BG3 map
    };
    const std::vector<std::pair<u32, Bytes>> c2d = {
        {0x01, chars(bg2_texel)},
        {0x03, chars(bg3_texel)},
        {0x07, palette_bytes(0, 112)},
    };
    fs_archive_slots[1].name = "en1";
    fs_archive_slots[6].name = "c2d";
    cart.build({{"BUILDTIME", Bytes(40, '0')},
                {std::string(fs_archive_slots[1].path.get() + 1), archive(fs_archive_slots[1].end - fs_archive_slots[1].first, en1)},
                {std::string(fs_archive_slots[6].path.get() + 1), archive(fs_archive_slots[6].end - fs_archive_slots[6].first, c2d)}});
    mount_fixture_cart(cart, root);
    if (!game_heap::install(game_heap::region<1u << 20>(), 1u << 20)) std::_Exit(3);

    // Three players joined, a lobby from a session.
    VsGlobals& g = vs_globals();
    for (int p = 0; p < kVsSlots; ++p) {
        g.joined[p] = p < 3;
        g.ordinal[p] = p < 3 ? static_cast<u8>(p) : 255;
    }
    *g.playerCount = 3;
    local_player_index_set(g_local);
    session_words().mode = 1;

    static std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    static FrameRecord* rec;
    rec = &r;
    run_on_low_stack(
        256 * 1024,
        [](void*) {
            FrameRecord& out = *rec;
            // The lower screen's display is on, as the scene before leaves it
            // (the entry's set-up keeps its display mode).
            io_write(0x04001000, 0x10000, 4);
            VsEntry_Seat();
            alignas(16) static u8 record[sizeof(dScEntry_c)];
            auto* scene = reinterpret_cast<dScEntry_c*>(record);
            scene->profileId = kVsMenuScene;
            scene->param = g_param;
            dScEntry_c_Construct(scene);
            out.init = dScEntry_c_InitResources(scene);
            out.sub_dispcnt_before = io_read(0x04001000, 4);
            out.queued_after_init = vs_graph_callback().queuedMap.raw != 0;
            for (int f = 0; f < 2; ++f) {
                dScEntry_c_Behavior(scene);
                dScEntry_c_Render(scene);
                raster_clear_picture(picture.data());
                if (f == 0) out.map_before_gate = holds_queued_map();
                enga_compose_frame(picture.data());
                if (f == 0) out.map_after_gate = holds_queued_map();
                if (f == 0) out.queued_after_gate = vs_graph_callback().queuedMap.raw != 0;
                subscreen_scene_present(picture.data(), picture_width, picture_height);
            }
            out.state = vs_state_of(scene);
            out.on_beat = beat_table_holds(&vs_graph_callback());
            out.current = game_current_graphics_block() == &vs_graph_callback();
            out.tail = graph_block_tail_result();
            out.sub_dispcnt = io_read(0x04001000, 4);
            ppu_scanout_sub(out.sub);
            return 0;
        },
        nullptr);
}

// The host and a child console: each shows its own panel in its palette
// (the local slot plus 10).
struct LobbyCase {
    int local;
    u16 palette;
};
class VsLobbyFrame : public ::testing::TestWithParam<LobbyCase> {};
INSTANTIATE_TEST_SUITE_P(Consoles, VsLobbyFrame, ::testing::Values(LobbyCase{0, 10}, LobbyCase{2, 12}));

TEST_P(VsLobbyFrame, TheLowerScreenOfAThreePlayerLobbyMatchesTheReference) {
    static FrameRecord r;
    r = FrameRecord{};
    g_local = GetParam().local;
    g_param = 0;
    const ChildRun run = run_in_child({}, r, [](FrameRecord& rec) { lobby_frames(rec); }, 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.init, 1);
    EXPECT_EQ(r.state, kVsLobbyWait);
    EXPECT_TRUE(r.on_beat) << "the seating put the callback on the display beat";
    EXPECT_TRUE(r.current) << "the set-up made it the current graphics block";
    EXPECT_EQ(r.tail, 1) << "the gate asked the entry's graph callback, which lets the display tail run";
    EXPECT_EQ(r.sub_dispcnt_before & 0x1F00u, 0u) << "the set-up leaves the layers to the frame";
    EXPECT_EQ(r.sub_dispcnt & 0x1F00u, 0x1C00u) << "the frame's flush put BG2, BG3 and the sprites on";
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const u32 want = reference(x, y, GetParam().palette), got = r.sub[y * kW + x];
            if (got != want && wrong++ < 6)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
}

// A rematch opens on the stage select: the set-up queues the stage select's
// map, which the entry's graph callback decodes into the sub BG2 map when the
// frame's display gate asks it (engine A's composition), not before; the
// lower screen shows the menu's BG3 alone.
TEST(VsStageSelectFrame, TheGateDecodesTheQueuedMapAndTheLowerScreenMatchesTheReference) {
    static FrameRecord r;
    r = FrameRecord{};
    g_local = 0;
    g_param = 2;
    const ChildRun run = run_in_child({}, r, [](FrameRecord& rec) { lobby_frames(rec); }, 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.init, 1);
    EXPECT_EQ(r.state, kVsStageSelect);
    EXPECT_TRUE(r.queued_after_init) << run.err;
    EXPECT_FALSE(r.map_before_gate);
    EXPECT_TRUE(r.map_after_gate) << "the gate ran the callback, which decoded the queued map";
    EXPECT_FALSE(r.queued_after_gate) << "and forgot it";
    EXPECT_EQ(r.tail, 1);
    EXPECT_EQ(r.sub_dispcnt & 0x1F00u, 0x1800u) << "BG3 and the sprites";
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const u32 want = stage_reference(x, y), got = r.sub[y * kW + x];
            if (got != want && wrong++ < 6)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
