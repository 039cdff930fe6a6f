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
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat.h"
#include "src/versus/vs_entry_services.h"
#include "tests/src/versus/frames/lobby_world.h"
#include "tests/support/thread_child.h"

namespace {

using namespace lobby_world;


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

int g_local;
u32 g_param;  // 0 the lobby, 2 a rematch (the stage select first)

// The sub BG2 map (block 1) holds the queued map file's entries.
bool holds_queued_map() {
    const auto* map = reinterpret_cast<const u16*>(std::uintptr_t{0x06200800});
    for (u32 i = 0; i < 1024; ++i)
        if (map[i] != queued_entry(i % 32, i / 32)) return false;
    return true;
}

void lobby_frames(FrameRecord& r) {
    if (!child_registers_ready()) std::_Exit(5);
    env_set("VORNAX_IMPROVED_MINIMAP", "0");
    render_set_scale_and_aspect(0.0, 1);  // one host pixel per console pixel
    ppu_set_qv_aspect(false);
    set_up(g_local);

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
            SceneUnit<dScEntry_c_scene_row>::seat();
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
