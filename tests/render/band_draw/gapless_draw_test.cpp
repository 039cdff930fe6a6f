// The minigames' sprite drawing layer: each member reaches the framework's
// drawer of its kind, which puts the sprite on both screens of a live 2D
// minigame (the top screen's list 0 at y + offset + 192, the touch screen's
// list 1 at y), and hands back that drawer's result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/band/band_services.h"
#include "render/band/gap_inputs.h"
#include "src/twod/twod_game.h"
#include "tests/support/live_minigame.h"
#include "test_wraps.h"

// The 2D side's own sprite adds, noted (with what they answer) on their way.
namespace {
struct Call {
    std::string drawer;
    const void* sprite;
    std::vector<s32> args;
    const s16* affine;
};
std::vector<Call> g_calls;
s32 g_add_answer = 0;
u16* g_entry_answer = nullptr;
}  // namespace
extern "C" {
s32 REAL_OAM_AddObj(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                      const s16* affine);
s32 WRAP_OAM_AddObj(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                      const s16* affine) {
    g_calls.push_back({"AddObj", sprite, {list, x, y, palette, priority}, affine});
    return g_add_answer = REAL_OAM_AddObj(list, sprite, x, y, palette, priority, affine);
}
u16* REAL_OAM_AddObjRotScale(s32 list, const void* sprite, s32 x, s32 y, s32 palette,
                                               s32 priority, s32 scale, s32 angle);
u16* WRAP_OAM_AddObjRotScale(s32 list, const void* sprite, s32 x, s32 y, s32 palette,
                                               s32 priority, s32 scale, s32 angle) {
    g_calls.push_back({"AddObjRotScale", sprite, {list, x, y, palette, priority, scale, angle}, nullptr});
    return g_entry_answer =
               REAL_OAM_AddObjRotScale(list, sprite, x, y, palette, priority, scale, angle);
}
}

namespace {

const u32 kSprite[2] = {0x40000000u, 0xFFFF0000u};
const s16 kMatrix[4] = {4096, 0, 0, 4096};

struct Case {
    const char* name;
    std::vector<Call> calls;  // the adds the member leads to, in order
    s32 (*call)();
    bool gives_last_add;      // the member gives back what the last add answered
};

const Case kCases[] = {
    {"cell", {{"AddObj", kSprite, {0, -40, -38, 3, 1}, kMatrix}, {"AddObj", kSprite, {1, -40, -230, 3, 1}, kMatrix}},
     [] { return gapless_draw_obj_cell(kSprite, -40, -230, 3, 1, kMatrix); }, true},
    {"cell_nod",
     {{"AddObj", kSprite, {0, 255, 383, -1, -1}, kMatrix}, {"AddObj", kSprite, {1, 255, 191, -1, -1}, kMatrix}},
     [] { return gapless_draw_obj_cell_nod(kSprite, 255, 191, -1, kMatrix); }, true},
    {"cell_nocd", {{"AddObj", kSprite, {0, 0, 191, -1, -1}, kMatrix}, {"AddObj", kSprite, {1, 0, -1, -1, -1}, kMatrix}},
     [] { return gapless_draw_obj_cell_nocd(kSprite, 0, -1, kMatrix); }, true},
    {"entry", {{"AddObjRotScale", kSprite, {1, 128, 96, 2, 3, 2048, 0x4000}, nullptr}},
     [] { return gapless_draw_obj_entry(kSprite, 128, 96, 2, 3, 2048, 0x4000) == g_entry_answer ? 1 : 0; }, false},
    {"cell_shifted", {{"AddObj", kSprite, {0, 12, 224, 5, 2}, kMatrix}},
     [] { return gapless_draw_obj_cell_shifted(0, kSprite, 12, 224, 5, 2, kMatrix); }, true},
    {"entry_shifted", {{"AddObjRotScale", kSprite, {1, -8, 40, -1, -1, 4096, 0xC000}, nullptr}},
     [] {
         return gapless_draw_obj_entry_shifted(1, kSprite, -8, 40, -1, -1, 4096, 0xC000) == g_entry_answer ? 1 : 0;
     },
     false},
};

TEST(GaplessDraw, EachMemberReachesItsDrawerWithItsArgumentsAndGivesItsResult) {
    LiveMinigame live;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OAM::HideAll();
        g_calls.clear();
        const s32 result = c.call();
        ASSERT_EQ(g_calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].drawer, c.calls[i].drawer) << i;
            EXPECT_EQ(g_calls[i].sprite, kSprite) << i;
            EXPECT_EQ(g_calls[i].args, c.calls[i].args) << i;
            EXPECT_EQ(g_calls[i].affine, c.calls[i].affine) << i;
        }
        EXPECT_EQ(result, c.gives_last_add ? g_add_answer : 1);
    }
}

// The scaled member draws the definition on both lists: the top screen's at
// y + 192 (no offset), the touch screen's at y.
TEST(GaplessDraw, ScaledDrawsTheDefinitionOnBothScreens) {
    LiveMinigame live;
    OAM::HideAll();
    gapless_draw_obj_scaled(kSprite, 96, -16, -1, 0);
    ASSERT_EQ(oam_list(0).count, 1u);
    ASSERT_EQ(oam_list(1).count, 1u);
    EXPECT_EQ(oam_list(0).entries[0][0] & 0xFF, 176);
    EXPECT_EQ(oam_list(1).entries[0][0] & 0xFF, 0xF0) << "row -16";
}

// With no minigame live the framework's drawers draw nothing.
TEST(GaplessDraw, NothingIsDrawnWithoutALiveMinigame) {
    OAM::HideAll();
    g_calls.clear();
    EXPECT_EQ(gapless_draw_obj_cell(kSprite, 1, 2, -1, -1, kMatrix), 0);
    EXPECT_EQ(gapless_draw_obj_entry(kSprite, 1, 2, -1, -1, 4096, 0), nullptr);
    gapless_draw_obj_scaled(kSprite, 1, 2, -1, -1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(oam_list(0).count + oam_list(1).count, 0u);
}

TEST(GaplessDraw, NullAffineSetStaysNull) {
    LiveMinigame live;
    g_calls.clear();
    gapless_draw_obj_cell(kSprite, 1, 2, -1, -1, nullptr);
    gapless_draw_obj_cell_shifted(1, kSprite, 1, 2, -1, -1, nullptr);
    ASSERT_EQ(g_calls.size(), 3u);
    for (const Call& c : g_calls) EXPECT_EQ(c.affine, nullptr);
}

// The scaled route reaches the 2D engine's sprite add itself: the lists it
// leaves are the ones a direct add leaves.
TEST(GaplessDraw, ScaledShiftedWritesWhatTheSpriteAddWrites) {
    // A 16 x 16 entry (shape 0, size 1) at offset (-8, -8), tile 5; the second
    // entry ends the definition.
    const u32 def[4] = {0xF8u | ((0x4000u | 0x1F8u) << 16), 5u, (0x4000u | 0x1F8u) << 16, 6u | 0xFFFF0000u};
    struct Draw {
        s32 list, x, y, palette, priority, scale_x, scale_y, angle, mode;
    };
    const Draw draws[] = {
        {0, 100, 60, -1, -1, 4096, 4096, 0, -1},
        {1, 20, 180, 4, 2, 4096, 4096, 0, -1},
        {0, 128, 96, 1, 0, 2048, 8192, 0x2000, -1},
    };
    for (const Draw& d : draws) {
        for (int l = 0; l < 2; ++l) {
            std::memset(&oam_list(l), 0, sizeof(OamList));
        }
        oam_single_list_flag() = 0;
        gapless_draw_obj_scaled_shifted(d.list, def, d.x, d.y, d.palette, d.priority, d.scale_x, d.scale_y, d.angle,
                                        d.mode);
        OamList through[2] = {oam_list(0), oam_list(1)};
        for (int l = 0; l < 2; ++l) std::memset(&oam_list(l), 0, sizeof(OamList));
        OAM::DrawSprite(d.list, def, d.x, d.y, d.palette, d.priority, d.scale_x, d.scale_y, d.angle, d.mode);
        for (int l = 0; l < 2; ++l) {
            SCOPED_TRACE(l);
            EXPECT_EQ(through[l].count, oam_list(l).count);
            EXPECT_EQ(through[l].affineCount, oam_list(l).affineCount);
            EXPECT_EQ(std::memcmp(through[l].entries, oam_list(l).entries, sizeof through[l].entries), 0);
        }
        EXPECT_EQ(through[d.list].count, 2u);
    }
}

}  // namespace
