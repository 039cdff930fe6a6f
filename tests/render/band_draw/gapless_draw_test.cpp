// The minigames' sprite drawing layer: each member reaches its drawer once,
// with the arguments it was given, and hands back that drawer's result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/band/band_services.h"
#include "render/band/gap_inputs.h"
#include "src/twod/twod_game.h"

// The drawers as these tests see them: each call is recorded.
namespace {
struct Call {
    std::string drawer;
    const void* sprite;
    std::vector<s32> args;
    const s16* affine;
};
std::vector<Call> g_calls;
u16 g_entry[4];
}  // namespace

s32 mg_draw_cell(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, const s16* affine) {
    g_calls.push_back({"cell", sprite, {x, y, palette, priority}, affine});
    return 11;
}
s32 mg_draw_cell_nod(const void* sprite, s32 x, s32 y, s32 palette, const s16* affine) {
    g_calls.push_back({"cell_nod", sprite, {x, y, palette}, affine});
    return 12;
}
s32 mg_draw_cell_nocd(const void* sprite, s32 x, s32 y, const s16* affine) {
    g_calls.push_back({"cell_nocd", sprite, {x, y}, affine});
    return -1;
}
void mg_draw_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority) {
    g_calls.push_back({"scaled", sprite, {x, y, palette, priority}, nullptr});
}
u16* mg_draw_entry(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle) {
    g_calls.push_back({"entry", sprite, {x, y, palette, priority, scale, angle}, nullptr});
    return g_entry;
}
// The 2D side's own sprite adds, noted (with what they answer) on their way.
namespace {
s32 g_add_answer = 0;
}  // namespace
extern "C" {
s32 __real__ZN3OAM6AddObjEiPKviiiiPKs(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                      const s16* affine);
s32 __wrap__ZN3OAM6AddObjEiPKviiiiPKs(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                      const s16* affine) {
    g_calls.push_back({"AddObj", sprite, {list, x, y, palette, priority}, affine});
    return g_add_answer = __real__ZN3OAM6AddObjEiPKviiiiPKs(list, sprite, x, y, palette, priority, affine);
}
u16* __real__ZN3OAM14AddObjRotScaleEiPKviiiiii(s32 list, const void* sprite, s32 x, s32 y, s32 palette,
                                               s32 priority, s32 scale, s32 angle);
u16* __wrap__ZN3OAM14AddObjRotScaleEiPKviiiiii(s32 list, const void* sprite, s32 x, s32 y, s32 palette,
                                               s32 priority, s32 scale, s32 angle) {
    g_calls.push_back({"AddObjRotScale", sprite, {list, x, y, palette, priority, scale, angle}, nullptr});
    return __real__ZN3OAM14AddObjRotScaleEiPKviiiiii(list, sprite, x, y, palette, priority, scale, angle);
}
}

namespace {

const u32 kSprite[2] = {0x40000000u, 0xFFFF0000u};
const s16 kMatrix[4] = {4096, 0, 0, 4096};

struct Case {
    const char* name;
    std::string drawer;
    std::vector<s32> args;  // what the drawer must see, after the sprite
    bool passes_affine;
    s32 (*call)();
    s32 result;  // what the member must give back
};

const Case kCases[] = {
    {"cell", "cell", {-40, -230, 3, 1}, true,
     [] { return gapless_draw_obj_cell(kSprite, -40, -230, 3, 1, kMatrix); }, 11},
    {"cell_nod", "cell_nod", {255, 191, -1}, true,
     [] { return gapless_draw_obj_cell_nod(kSprite, 255, 191, -1, kMatrix); }, 12},
    {"cell_nocd", "cell_nocd", {0, -1}, true, [] { return gapless_draw_obj_cell_nocd(kSprite, 0, -1, kMatrix); }, -1},
    {"scaled", "scaled", {96, -16, -1, 0}, false,
     [] {
         gapless_draw_obj_scaled(kSprite, 96, -16, -1, 0);
         return 0;
     },
     0},
    {"entry", "entry", {128, 96, 2, 3, 2048, 0x4000}, false,
     [] { return gapless_draw_obj_entry(kSprite, 128, 96, 2, 3, 2048, 0x4000) == g_entry ? 1 : 0; }, 1},
    {"cell_shifted", "AddObj", {0, 12, 224, 5, 2}, true,
     // It gives back what the add answered.
     [] { return gapless_draw_obj_cell_shifted(0, kSprite, 12, 224, 5, 2, kMatrix) == g_add_answer ? 7 : -7; }, 7},
    {"entry_shifted", "AddObjRotScale", {1, -8, 40, -1, -1, 4096, 0xC000}, false,
     [] {
         gapless_draw_obj_entry_shifted(1, kSprite, -8, 40, -1, -1, 4096, 0xC000);
         return 0;
     },
     0},
};

TEST(GaplessDraw, EachMemberCallsItsDrawerOnceWithItsArgumentsAndGivesItsResult) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        EXPECT_EQ(c.call(), c.result);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].drawer, c.drawer);
        EXPECT_EQ(g_calls[0].sprite, kSprite);
        EXPECT_EQ(g_calls[0].args, c.args);
        EXPECT_EQ(g_calls[0].affine, c.passes_affine ? kMatrix : nullptr);
    }
}

TEST(GaplessDraw, NullAffineSetStaysNull) {
    g_calls.clear();
    gapless_draw_obj_cell(kSprite, 1, 2, -1, -1, nullptr);
    gapless_draw_obj_cell_shifted(1, kSprite, 1, 2, -1, -1, nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].affine, nullptr);
    EXPECT_EQ(g_calls[1].affine, nullptr);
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
