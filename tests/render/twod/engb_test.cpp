// Engine B's scan-out: display off, every BG type, extended palettes, bitmap
// sprites, the colour effects and the master brightness, the unchanged-frame
// cache, the three renderers against each other, and the sub picture's blit.
#include <cmath>
#include <random>

#include "platform/env.h"
#include "render/twod/engb.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace twodtest;

constexpr u32 kDispcntB = 0x04001000;
constexpr u32 kBgPalB = 0x05000400;
constexpr u32 kObjPalB = 0x05000600;

class EngineB : public ComposeTest {
protected:
    std::vector<u32> sub = std::vector<u32>(kQvCells, 0);
    u32 px(int x, int y) const { return sub[static_cast<std::size_t>(y) * kQvWidth + x]; }
    void scan() { ppu_scanout_sub(sub.data()); }
    void render_reference() {
        u8 hide[128] = {};
        engb_render_reference(sub.data(), reg_dispcnt(), hide);
    }
    static u32 reg_dispcnt() { return static_cast<u32>(io_read(kDispcntB, 4)); }
    // Text BG0, 4 bpp: tile 1 of a red index 5 at map (0, 0).
    static void one_red_tile() {
        w16(kBgPalB + 2 * 5, bgr(31, 0, 0));
        w16(0x04001008, 1u << 2 | 1u << 8);
        tile4(0x06204000, 1, [](int, int) { return 5; });
        w16(0x06200800, 1);
        w32(kDispcntB, 0x10000 | 0x100);
    }
};

TEST_F(EngineB, DisplayOffOrForcedBlankIsWhite) {
    w16(kBgPalB, bgr(0, 0, 10));
    w32(kDispcntB, 0);  // display mode 0
    scan();
    EXPECT_EQ(px(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px(255, 191), 0xFFFFFFFFu);
    w32(kDispcntB, 0x10000 | 0x80);
    scan();
    EXPECT_EQ(px(10, 10), 0xFFFFFFFFu);
    w32(kDispcntB, 0x10000);
    scan();
    EXPECT_EQ(px(10, 10), qv_color_to_host(bgr(0, 0, 10))) << "display on, no layer: the backdrop";
}

TEST_F(EngineB, BackgroundTypesTable) {
    const u32 red = qv_color_to_host(bgr(31, 0, 0)), green = qv_color_to_host(bgr(0, 31, 0));
    const u32 backdrop = qv_color_to_host(bgr(3, 3, 3));
    w16(kBgPalB, bgr(3, 3, 3));
    w16(kBgPalB + 2 * 5, bgr(31, 0, 0));
    // Text BG0, 4 bpp: tile 1 of index 5 at map (0, 0); map at 0x06200000 + 0x800, chars at +0x4000.
    w16(0x04001008, 1u << 2 | 1u << 8);
    tile4(0x06204000, 1, [](int, int) { return 5; });
    w16(0x06200800, 1);
    w32(kDispcntB, 0x10000 | 0x100);
    scan();
    EXPECT_EQ(px(7, 7), red);
    EXPECT_EQ(px(8, 0), backdrop);

    // Mode 2, BG2 affine 128 x 128 without wrap, 8 bpp chars at +0x8000, map at +0x1000.
    w32(kDispcntB, 0x10000 | 2 | 0x400);
    w16(0x0400100C, 0x80 | 2u << 2 | 2u << 8);
    tile8(0x06208000, 3, [](int, int) { return 5; });
    for (int i = 0; i < 16 * 16; ++i) w8(0x06201000 + static_cast<u32>(i), 3);
    w16(0x04001020, 0x100);
    w16(0x04001026, 0x100);
    w32(0x04001028, static_cast<u32>(-8 * 256) & 0x0FFFFFFF);  // X = -8
    w32(0x0400102C, 0);
    scan();
    EXPECT_EQ(px(7, 0), backdrop) << "X + PA x is negative: transparent without wrap";
    EXPECT_EQ(px(8, 0), red);
    EXPECT_EQ(px(135, 0), red);
    EXPECT_EQ(px(136, 0), backdrop) << "past the 128-pixel BG";
    w16(0x0400100C, 0x80 | 2u << 2 | 2u << 8 | 0x2000);  // wrap
    scan();
    EXPECT_EQ(px(7, 0), red);
    EXPECT_EQ(px(200, 150), red);

    // Mode 6: no BG at all.
    w32(kDispcntB, 0x10000 | 6 | 0x400);
    scan();
    EXPECT_EQ(px(8, 0), backdrop);

    // Mode 5, BG3 extended: bit 7 and bit 2 set, a direct-colour 128 x 128 bitmap at +0x10000.
    w32(kDispcntB, 0x10000 | 5 | 0x800);
    w16(0x0400100E, 0x80 | 0x04 | 4u << 8);
    w16(0x04001030, 0x100);
    w16(0x04001036, 0x100);
    w32(0x04001038, 0);
    w32(0x0400103C, 0);
    w16(0x06210000, 0x8000 | bgr(0, 31, 0));
    w16(0x06210002, bgr(0, 31, 0));  // bit 15 clear: transparent
    scan();
    EXPECT_EQ(px(0, 0), green);
    EXPECT_EQ(px(1, 0), backdrop);
    // The same BG as a 256-colour bitmap (bit 2 clear).
    w16(0x0400100E, 0x80 | 4u << 8);
    w8(0x06210000, 5);
    w8(0x06210001, 0);
    scan();
    EXPECT_EQ(px(0, 0), red);
    EXPECT_EQ(px(1, 0), backdrop);
    // Extended affine with 16-bit entries and an extended palette (slot 3).
    w16(0x0400100E, 3u << 2 | 2u << 8);  // bit 7 clear: 16-bit entries
    w16(0x06201000, 2 | 0x400 | 1u << 12);  // tile 2, h-flip, palette 1
    tile8(0x0620C000, 2, [](int c, int) { return c == 7 ? 9 : 0; });
    w16(0x06898000 + 3 * 0x2000 + 2 * (256 + 9), bgr(0, 0, 31));
    w32(kDispcntB, 0x10000 | 5 | 0x800 | 0x40000000u);
    scan();
    EXPECT_EQ(px(0, 0), qv_color_to_host(bgr(0, 0, 31))) << "flipped column 7 from the extended palette";
    EXPECT_EQ(px(1, 0), backdrop);
}

TEST_F(EngineB, SpritesBitmapAlphaAndPriority) {
    w16(kBgPalB, bgr(3, 3, 3));
    const u32 backdrop = qv_color_to_host(bgr(3, 3, 3));
    // A 1D bitmap sprite 8 x 8 at tile 0 (128-byte steps).
    for (int i = 0; i < 64; ++i) w16(0x06600000 + 2u * static_cast<u32>(i), 0x8000 | bgr(31, 0, 31));
    w32(kDispcntB, 0x10000 | 0x1000 | 0x40);
    oam(1, 0, 0xC00 | 10, 20, 0);  // mode 3, alpha 0
    scan();
    EXPECT_EQ(px(20, 10), backdrop) << "a bitmap sprite of alpha 0 is invisible";
    oam(1, 0, 0xC00 | 10, 20, 15u << 12);
    scan();
    EXPECT_EQ(px(20, 10), qv_color_to_host(bgr(31, 0, 31)));
    // A tile sprite with the extended OBJ palette (256 colours, DISPCNT_B bit 31).
    tile8(0x06600000, 4, [](int, int) { return 7; });
    w16(0x068A0000 + 2 * (2 * 256 + 7), bgr(0, 31, 31));
    w16(kObjPalB + 2 * 7, bgr(31, 31, 0));
    w32(kDispcntB, 0x10000 | 0x1000 | 0x10 | 0x80000000u);
    oam(1, 1, 0x2000 | 50, 50, static_cast<u16>(2u << 12 | 8));  // tile 8 x 32 bytes = 256 = tile8 #4
    scan();
    EXPECT_EQ(px(50, 50), qv_color_to_host(bgr(0, 31, 31)));
    w32(kDispcntB, 0x10000 | 0x1000 | 0x10);
    scan();
    EXPECT_EQ(px(50, 50), qv_color_to_host(bgr(31, 31, 0)));
    // Hidden by the classifier (bit 1).
    sub_obj_classifier_set([](u16 a2) -> u32 { return a2 == (2u << 12 | 8) ? 2 : 0; });
    scan();
    EXPECT_EQ(px(50, 50), backdrop);
    sub_obj_classifier_set(nullptr);
}

TEST_F(EngineB, ColourEffectsAndMasterBrightness) {
    w16(kBgPalB, bgr(3, 3, 3));
    w16(kBgPalB + 2 * 5, bgr(31, 0, 0));
    w16(0x04001008, 1u << 2 | 1u << 8);
    tile4(0x06204000, 1, [](int, int) { return 5; });
    w16(0x06200800, 1);
    w32(kDispcntB, 0x10000 | 0x100);
    const u32 backdrop = qv_color_to_host(bgr(3, 3, 3));
    // Brightness up, EVY 16, BG0 a first target: white; the backdrop keeps its colour.
    w16(0x04001050, 0x01 | 2u << 6);
    w16(0x04001054, 16);
    scan();
    EXPECT_EQ(px(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px(100, 100), backdrop);
    // The master brightness, darken at level 16: every pixel black.
    w16(0x0400106C, 16 | 2u << 14);
    scan();
    EXPECT_EQ(px(0, 0), 0xFF000000u);
    EXPECT_EQ(px(100, 100), 0xFF000000u);
    w16(0x0400106C, 8 | 1u << 14);  // brighten by half
    w16(0x04001050, 0);
    scan();
    EXPECT_EQ(px(100, 100), 0xFF000000u | (24 + (231 * 8 / 16)) * 0x010101u);
    // Alpha: BG0 over the backdrop (a second target, bit 13).
    w16(0x0400106C, 0);
    w16(0x04001050, 0x01 | 1u << 6 | 0x20u << 8);
    w16(0x04001052, 8 | 8u << 8);
    scan();
    EXPECT_EQ(px(0, 0), blend_alpha(qv_color_to_host(bgr(31, 0, 0)), backdrop, 8, 8));
    // A window without the effects bit turns it off there.
    w16(0x04001040, 0u << 8 | 4);
    w16(0x04001044, 0u << 8 | 192);
    w16(0x04001048, 0x01);
    w16(0x0400104A, 0x21);
    w32(kDispcntB, 0x10000 | 0x100 | 0x2000);
    scan();
    EXPECT_EQ(px(0, 0), qv_color_to_host(bgr(31, 0, 0)));
    EXPECT_EQ(px(5, 0), blend_alpha(qv_color_to_host(bgr(31, 0, 0)), backdrop, 8, 8));
}

TEST_F(EngineB, CacheHandsBackUnchangedFramesOnly) {
    one_red_tile();
    long back0 = 0, drawn0 = 0, back = 0, drawn = 0;
    scan();
    engb_cache_counts(&back0, &drawn0);
    const std::vector<u32> first = sub;
    std::fill(sub.begin(), sub.end(), 0u);
    scan();
    engb_cache_counts(&back, &drawn);
    EXPECT_EQ(back - back0, 1);
    EXPECT_EQ(drawn - drawn0, 0);
    EXPECT_EQ(sub, first) << "bit-identical";
    // One palette entry in use changes: drawn again.
    w16(kBgPalB + 2 * 5, bgr(0, 31, 0));
    scan();
    engb_cache_counts(&back, &drawn);
    EXPECT_EQ(drawn - drawn0, 1);
    EXPECT_EQ(px(0, 0), qv_color_to_host(bgr(0, 31, 0)));
    // A tile byte, a map entry and a register change each force a redraw too.
    w8(0x06204000, 0x55);
    scan();
    w16(0x06200802, 1);
    scan();
    w16(0x04001010, 3);
    scan();
    engb_cache_counts(&back, &drawn);
    EXPECT_EQ(drawn - drawn0, 4);
    EXPECT_EQ(px(0, 0), qv_color_to_host(bgr(0, 31, 0)));
    EXPECT_EQ(px(12, 0), qv_color_to_host(bgr(0, 31, 0)));
    // A second output buffer gets a slot of its own; both are handed back.
    std::vector<u32> other(kQvCells, 0);
    ppu_scanout_sub(other.data());
    scan();
    ppu_scanout_sub(other.data());
    long back2 = 0;
    engb_cache_counts(&back2, nullptr);
    EXPECT_EQ(back2 - back, 2);
    EXPECT_EQ(other, sub);
}

// With VORNAX_TWOD_VERIFY every scan-out is drawn again by the reference
// renderer and compared; the summary at exit counts them and the cache's work.
TEST_F(EngineB, TheVerifySwitchComparesEveryScanOutAndSumsThemUpAtExit) {
    const auto report = [](const std::string& err) {
        return err.find("[twod] SUMMARY sub verify: 2 scan-outs compared, 0 differ (0 px); unchanged-frame skip: 1 "
                        "handed back, 1 drawn\n") != std::string::npos &&
               err.find("MISMATCH") == std::string::npos;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_TWOD_VERIFY", "1");
            one_red_tile();
            scan();
            scan();  // unchanged: handed back
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

// Random registers and memory: the fast renderer and the reference agree.
TEST_F(EngineB, FastMatchesReferenceOnRandomFrames) {
    std::mt19937 rng(7);
    for (u32 a = 0x06200000; a < 0x06280000; a += 4) *reinterpret_cast<u32*>(ptr(a)) = rng();
    for (u32 a = 0x06600000; a < 0x06610000; a += 4) *reinterpret_cast<u32*>(ptr(a)) = rng() & 0x8F0F8F0F;
    for (u32 a = 0x05000400; a < 0x05000800; a += 2) w16(a, rng() & 0x7FFF);
    for (u32 a = 0x06898000; a < 0x068A2000; a += 4) *reinterpret_cast<u32*>(ptr(a)) = rng();
    std::vector<u32> fast(kQvCells), ref(kQvCells);
    int busy_rounds = 0;
    for (int round = 0; round < 16; ++round) {
        for (u32 a = 0x04001008; a < 0x04001040; a += 2) w16(a, rng());
        for (int n = 2; n < 4; ++n) {
            const u32 base = 0x04001020 + 0x10 * static_cast<u32>(n - 2);
            w16(base, 0x100 + static_cast<int>(rng() % 64) - 32);
            w16(base + 2, static_cast<int>(rng() % 64) - 32);
            w16(base + 4, static_cast<int>(rng() % 64) - 32);
            w16(base + 6, 0x100 + static_cast<int>(rng() % 64) - 32);
            w32(base + 8, (rng() % 0x20000) - 0x10000);
            w32(base + 12, (rng() % 0x20000) - 0x10000);
        }
        for (int s = 0; s < 128; ++s)
            oam(1, s, static_cast<u16>(rng() & ~0x200u), static_cast<u16>(rng()), static_cast<u16>(rng()));
        w16(0x04001050, rng());
        w16(0x04001052, rng() & 0x1F1F);
        w16(0x04001054, rng() & 0x0F);
        w16(0x04001040, rng());
        w16(0x04001044, rng());
        w16(0x04001048, rng());
        w16(0x0400104A, rng());
        w16(0x0400106C, rng() & 0xC007);
        const u32 d = 0x10000 | (static_cast<u32>(round) % 8) | (rng() & 0xC070FF70u);
        u8 hide[128] = {};
        engb_render_fast(fast.data(), d, hide);
        engb_render_reference(ref.data(), d, hide);
        int differ = 0, first = -1;
        for (int i = 0; i < kQvCells; ++i)
            if (fast[i] != ref[i]) {
                if (first < 0) first = i;
                ++differ;
            }
        int not_backdrop = 0;
        for (int i = 0; i < kQvCells; ++i) not_backdrop += ref[i] != ref[0] ? 1 : 0;
        busy_rounds += not_backdrop > 5000 ? 1 : 0;
        EXPECT_EQ(differ, 0) << "round " << round << " DISPCNT_B " << std::hex << d << " first at " << std::dec
                             << first % 256 << "," << first / 256;
    }
    EXPECT_GE(busy_rounds, 8) << "most random frames draw something";
}

// The hide flags: the classifier's bit 1 hides a slot (counted); the N-th
// computation dumps every slot with an attribute, marking the camera buttons
// (bit 0); the entries with the tracked tile word are named every time.
TEST_F(EngineB, HideFlagsDumpTheEntriesOnTheChosenComputation) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_MINIMAP_TRACE", "2");
        env_set("VORNAX_OAMAGE_TRACE", "1");
        sub_obj_classifier_set([](u16 a2) -> u32 { return (a2 & 0x3FF) == 5 ? 1 : (a2 & 0x3FF) == 6 ? 2 : 0; });
        oam(1, 3, 40, 300, 5 | 2u << 12);  // a camera button
        oam(1, 8, 10, 20, 6);              // hidden
        oam(1, 9, 0, 0, 0);                // no attribute: not dumped
        oam(1, 12, 50, 60, 0x1010);
        u8 hide[128];
        StderrCapture err;
        sub_obj_hide_flags(0x1000, hide);
        const std::string first = err.text();
        sub_obj_hide_flags(0x1000, hide);
        const std::string second = err.text().substr(first.size());
        sub_obj_hide_flags(0x0000, hide);  // sprites off: no computation, nothing hidden
        const std::string third = err.text().substr(first.size() + second.size());
        c.eq(first.find("[mmtrace]"), std::string::npos, "nothing dumped on the first computation");
        c.contains(first, "[oamage] B f1 src=07000460 slot12 y=50\n", "the tracked entry, first computation");
        c.contains(second, "[mmtrace] f2 e  3 y 40 x300 tile   5 pal 2 a0=0028 a1=012c a2=2005  <- camera button\n",
                   "the camera button");
        c.contains(second, "[mmtrace] f2 e  8 y 10 x 20 tile   6 pal 0 a0=000a a1=0014 a2=0006\n", "the hidden slot");
        c.eq(second.find("e  9 "), std::string::npos, "a slot without attributes");
        c.contains(second, "[oamage] B f2 src=07000460 slot12 y=50\n", "the tracked entry, second computation");
        c.eq(third, std::string(), "sprites off");
        c.eq(static_cast<int>(hide[8]), 0, "nothing hidden with sprites off");
        c.eq(sub_obj_hidden_count(), 2L, "slot 8 hidden twice");
        sub_obj_classifier_set(nullptr);
    });
}

TEST(MinimapTraceFrame, ReadsTheSwitchAsADecimalNumber) {
    const struct {
        const char* value;
        long frame;
    } cases[] = {{nullptr, -1}, {"7", 7}, {"0", 1}, {"x", 1}, {"", 1}, {"12abc", 12}};
    for (const auto& k : cases) {
        if (k.value)
            env_set("VORNAX_MINIMAP_TRACE", k.value);
        else
            env_unset("VORNAX_MINIMAP_TRACE");
        EXPECT_EQ(minimap_trace_frame(), k.frame) << (k.value ? k.value : "(unset)");
    }
    env_unset("VORNAX_MINIMAP_TRACE");
}

// At half size each picture pixel is the mean of its 2 x 2 source pixels,
// channel by channel (the alpha too), rounded down; nothing beside the
// 128 x 96 area but the frame is written.
TEST(SubPictureBlit, HalfSizeIsEachBlocksMeanPerChannel) {
    std::mt19937 rng(7);
    std::vector<u32> sub(kQvCells);
    for (u32& v : sub) v = static_cast<u32>(rng());
    std::vector<u32> pic(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF777777u);
    sub_picture_frame_set(false);
    const int left = 301, top = 77;  // an odd column: rows not 16-byte aligned
    sub_picture_blit(sub.data(), pic.data(), 1024, 768, left, top, 1, 2);
    int differ = 0;
    for (int y = top - 2; y < top + 98; ++y)
        for (int x = left - 2; x < left + 130; ++x) {
            u32 want = 0xFF777777u;
            if (x >= left && x < left + 128 && y >= top && y < top + 96) {
                const int sx = 2 * (x - left), sy = 2 * (y - top);
                want = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    u32 sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) sum += sub[static_cast<std::size_t>(sy + dy) * 256 + sx + dx] >> shift & 0xFF;
                    want |= (sum / 4) << shift;
                }
            }
            if (pic[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] != want) ++differ;
        }
    EXPECT_EQ(differ, 0);
    sub_picture_frame_set(true);
}

// A scale and the same scale in other terms give the same picture, frame and
// all (the minimap asks for 128 / 256).
TEST(SubPictureBlit, AScaleInOtherTermsDrawsTheSamePicture) {
    std::mt19937 rng(11);
    std::vector<u32> sub(kQvCells);
    for (u32& v : sub) v = static_cast<u32>(rng());
    const struct {
        int num, den, lowest_num, lowest_den;
    } scales[] = {{128, 256, 1, 2}, {2, 2, 1, 1}, {6, 4, 3, 2}, {3, 9, 1, 3}, {96, 256, 3, 8}, {0, 2, 1, 2}};
    for (const auto& k : scales) {
        std::vector<u32> a(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF777777u), b = a;
        sub_picture_blit(sub.data(), a.data(), 1024, 768, 301, 77, k.num, k.den);
        sub_picture_blit(sub.data(), b.data(), 1024, 768, 301, 77, k.lowest_num, k.lowest_den);
        EXPECT_TRUE(a == b) << k.num << " / " << k.den;
        EXPECT_NE(a[static_cast<std::size_t>(77) * PICTURE_STRIDE + 301], 0xFF777777u) << k.num << " / " << k.den;
    }
}

TEST(SubPictureBlit, ShrinkEnlargeAndFrame) {
    std::vector<u32> sub(kQvCells);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) sub[static_cast<std::size_t>(y) * 256 + x] = 0xFF000000u | static_cast<u32>(x);
    std::vector<u32> pic(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF777777u);
    auto p = [&](int x, int y) { return pic[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]; };
    sub_picture_frame_set(true);
    sub_picture_blit(sub.data(), pic.data(), 512, 384, 100, 50, 1, 2);
    EXPECT_EQ(p(100, 50), 0xFF000000u | 0u);      // average of columns 0 and 1 (0, 1) = 0
    EXPECT_EQ(p(101, 50), 0xFF000000u | 2u);      // (2 + 3) / 2
    EXPECT_EQ(p(227, 145), 0xFF000000u | 254u);   // 128 x 96: last pixel
    EXPECT_EQ(p(228, 145), 0xFF000000u) << "the frame's right column";
    EXPECT_EQ(p(99, 49), 0xFF000000u) << "the frame's corner";
    EXPECT_EQ(p(229, 145), 0xFF777777u);
    // Enlarging 3 / 2: 384 x 288, nearest.
    std::fill(pic.begin(), pic.end(), 0xFF777777u);
    sub_picture_blit(sub.data(), pic.data(), 1024, 768, 0, 0, 3, 2);
    EXPECT_EQ(p(3, 0), 0xFF000002u);
    EXPECT_EQ(p(383, 287), 0xFF0000FFu);
    EXPECT_EQ(p(384, 0), 0xFF000000u) << "right frame column";
    EXPECT_EQ(p(0, 288), 0xFF000000u) << "bottom frame row";
    // Outside the picture: nothing at all.
    std::fill(pic.begin(), pic.end(), 0xFF777777u);
    sub_picture_blit(sub.data(), pic.data(), 200, 300, 0, 0, 1, 1);
    sub_picture_blit(sub.data(), pic.data(), 512, 384, -1, 0, 1, 2);
    EXPECT_EQ(p(0, 0), 0xFF777777u);
    // 1 / 1 copies; without the frame nothing else is touched.
    sub_picture_frame_set(false);
    sub_picture_blit(sub.data(), pic.data(), 512, 384, 10, 10, 1, 1);
    EXPECT_EQ(p(10 + 77, 10 + 5), 0xFF000000u | 77u);
    EXPECT_EQ(p(9, 9), 0xFF777777u);
    sub_picture_frame_set(true);
}

// Engine B's tile sprites worked out pixel by pixel from the rules: the box
// pixel's texel (the affine matrix about the box centre, or the flips), its
// colour index from the tile, the normal or extended OBJ palette, the OBJ
// window's mask, and a cell taken unless one of a lower priority number holds it.
void reference_sub_sprites(u32 d, std::vector<SubSprItem>& items, std::vector<u8>& objwin) {
    static const int sizes[3][4][2] = {{{8, 8}, {16, 16}, {32, 32}, {64, 64}},
                                       {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
                                       {{8, 16}, {8, 32}, {16, 32}, {32, 64}}};
    for (int slot = 127; slot >= 0; --slot) {
        const u32 base = 0x07000400u + 8u * static_cast<u32>(slot);
        const u16 a0 = r16(base), a1 = r16(base + 2), a2 = r16(base + 4);
        const bool affine = a0 & 0x100, dbl = affine && (a0 & 0x200);
        const int mode = (a0 >> 10) & 3, shape = a0 >> 14;
        if ((!affine && (a0 & 0x200)) || shape == 3) continue;
        const int w = sizes[shape][a1 >> 14][0], h = sizes[shape][a1 >> 14][1];
        const int bw = dbl ? 2 * w : w, bh = dbl ? 2 * h : h;
        int sx = a1 & 0x1FF, sy = a0 & 0xFF;
        if (sx >= 256) sx -= 512;
        if (sy >= 192 && sy + bh >= 256) sy -= 256;
        const u32 g = 0x07000400u + 32u * ((a1 >> 9) & 31u);
        const int pa = static_cast<s16>(r16(g + 0x06)), pb = static_cast<s16>(r16(g + 0x0E));
        const int pc = static_cast<s16>(r16(g + 0x16)), pd = static_cast<s16>(r16(g + 0x1E));
        const bool c256 = a0 & 0x2000;
        const u8 p = static_cast<u8>((a2 >> 10) & 3);
        for (int i = 0; i < bh; ++i)
            for (int j = 0; j < bw; ++j) {
                const int x = sx + j, y = sy + i;
                if (x < 0 || x >= 256 || y < 0 || y >= 192) continue;
                int tx, ty;
                if (affine) {
                    const int dx = j - bw / 2, dy = i - bh / 2;
                    tx = static_cast<int>(std::floor((dx * pa + dy * pb) / 256.0)) + w / 2;
                    ty = static_cast<int>(std::floor((dx * pc + dy * pd) / 256.0)) + h / 2;
                    if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
                } else {
                    tx = (a1 & 0x1000) ? w - 1 - j : j;
                    ty = (a1 & 0x2000) ? h - 1 - i : i;
                }
                const int units = c256 ? 2 : 1;
                const int tile = (d & 0x10) ? (ty / 8 * (w / 8) + tx / 8) * units : ty / 8 * 32 + tx / 8 * units;
                const u32 at = 0x06600000u + (a2 & 0x3FFu) * (32u << ((d >> 20) & 3)) + 32u * static_cast<u32>(tile);
                int index;
                if (c256) {
                    index = ptr(at)[(ty % 8) * 8 + tx % 8];
                } else {
                    const u8 byte = ptr(at)[(ty % 8) * 4 + (tx % 8) / 2];
                    const int nibble = tx % 2 ? byte >> 4 : byte & 15;
                    index = nibble ? (a2 >> 12) * 16 + nibble : 0;
                }
                if (!index) continue;
                if (mode == 2) {
                    objwin[static_cast<std::size_t>(y * 256 + x)] = 1;
                    continue;
                }
                SubSprItem& it = items[static_cast<std::size_t>(y * 256 + x)];
                if (it.set && it.priority < p) continue;
                const u32 pal = c256 && (d & 0x80000000u) ? 0x068A0000u + 2u * ((a2 >> 12) * 256u) : kObjPalB;
                it.colour = qv_color_to_host(r16(pal + 2u * static_cast<u32>(index)));
                it.set = 1;
                it.priority = p;
                it.semi = mode == 1;
            }
    }
}

TEST_F(EngineB, TileSpritesMatchAPerPixelReferenceOnRandomEntries) {
    std::mt19937 rng(31);
    for (u32 a = 0x06600000; a < 0x06610000; ++a) w8(a, (rng() & 3) ? rng() : 0);
    for (u32 a = kObjPalB; a < kObjPalB + 0x200; a += 2) w16(a, rng() & 0x7FFF);
    for (u32 a = 0x068A0000; a < 0x068A2000; a += 2) w16(a, rng() & 0x7FFF);
    std::vector<SubSprItem> items(kQvCells), want(kQvCells);
    std::vector<u8> objwin(kQvCells), want_objwin(kQvCells);
    long drawn = 0;
    for (int round = 0; round < 16; ++round) {
        for (int slot = 0; slot < 128; ++slot) {
            const u32 a0 = (rng() & 0x23FF) | (rng() % 3) << 10 | (rng() % 3) << 14;  // modes 0-2
            oam(1, slot, static_cast<u16>(a0), static_cast<u16>(rng()),
                static_cast<u16>((rng() & 0xFC00) | (rng() & 0x1FF)));
        }
        for (int g = 0; g < 32; ++g)
            affine(1, g, static_cast<s16>(static_cast<int>(rng() % 1024) - 512),
                   static_cast<s16>(static_cast<int>(rng() % 1024) - 512),
                   static_cast<s16>(static_cast<int>(rng() % 1024) - 512),
                   static_cast<s16>(static_cast<int>(rng() % 1024) - 512));
        const u32 d = 0x10000 | 0x1000 | (rng() & 0x10) | (rng() & 0x100000) | (rng() & 0x80000000u);
        engb_obj_pass(d, nullptr, items.data(), objwin.data());
        std::fill(want.begin(), want.end(), SubSprItem{});
        std::fill(want_objwin.begin(), want_objwin.end(), 0);
        reference_sub_sprites(d, want, want_objwin);
        int differ = 0, first = -1;
        for (int k = 0; k < kQvCells; ++k) {
            const SubSprItem& a = items[static_cast<std::size_t>(k)];
            const SubSprItem& r = want[static_cast<std::size_t>(k)];
            const bool same = a.set == r.set && objwin[static_cast<std::size_t>(k)] == want_objwin[static_cast<std::size_t>(k)] &&
                              (!a.set || (a.colour == r.colour && a.priority == r.priority && a.semi == r.semi));
            if (!same && first < 0) first = k;
            differ += !same;
            drawn += a.set;
        }
        EXPECT_EQ(differ, 0) << "round " << round << ", first at (" << first % 256 << "," << first / 256 << ")";
    }
    EXPECT_GT(drawn, 16L * 5000) << "the entries cover much of the screen";
}

}  // namespace
