// The palette recolouring: console colours convert to Oklab's published
// values, results stay displayable, and a recoloured ramp keeps its shading.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mods/served/recolour.h"

namespace {

// Checks the colour conversions against fixed values and round trips, then the recolouring built
// on them. Console colours go to bytes with colour_555_to_rgb, are scaled to 0..1 and become
// lightness, chroma and hue; oklch_l packs that path into one call for the ramp test. Recolouring
// takes two steps in order: recolour_target_build derives a RecolourTarget from the ramp and the
// wanted colour, and recolour_apply then uses it on the same ramp and index list.
float oklch_l(u16 c) {
    u8 rgb[3];
    colour_555_to_rgb(c, rgb);
    float l, ch, h;
    colour_srgb_to_oklch(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, &l, &ch, &h);
    return l;
}

TEST(Recolour, ConsoleColoursGiveOklabsPublishedValues) {
    // Reference values of the Oklab definition for the sRGB primaries, white and black.
    struct Case {
        u16 colour;
        float l, c, h;  // h < 0: achromatic
    } cases[] = {
        {0x001F, 0.62796f, 0.25768f, 29.234f},  // red
        {0x03E0, 0.86644f, 0.29483f, 142.495f},  // green
        {0x7C00, 0.45201f, 0.31321f, 264.052f},  // blue
        {0x7FFF, 1.0f, 0.0f, -1},
        {0x0000, 0.0f, 0.0f, -1},
        {0x83FF, 0.96798f, 0.21101f, 109.769f},  // yellow, flag bit set
    };
    for (const Case& k : cases) {
        u8 rgb[3];
        colour_555_to_rgb(k.colour, rgb);
        float l, c, h;
        colour_srgb_to_oklch(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, &l, &c, &h);
        EXPECT_NEAR(l, k.l, 2e-3) << std::hex << k.colour;
        EXPECT_NEAR(c, k.c, 2e-3) << std::hex << k.colour;
        // A grey has no meaningful hue, so white and black carry -1 and skip this check.
        if (k.h >= 0) EXPECT_NEAR(h, k.h, 0.2) << std::hex << k.colour;
    }
    u8 rgb[3];
    colour_555_to_rgb(0x7FFF, rgb);
    // A byte cannot exceed 255, so this sum is reached only when each channel's 31 expands to 255.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255);
    colour_555_to_rgb(0x0000, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST(Recolour, EveryConsoleColourComesBackThroughItsBytesWithItsFlag) {
    // The counter is 32 bits wide because a u16 would wrap to 0 before reaching 0x10000 and the
    // loop would not end.
    for (u32 w = 0; w < 0x10000; ++w) {
        u8 rgb[3];
        colour_555_to_rgb(u16(w), rgb);
        // The fourth argument hands over the original word, since the three colour bytes have no
        // room for bit 15.
        ASSERT_EQ(colour_rgb_to_555(rgb[0], rgb[1], rgb[2], u16(w)), u16(w)) << std::hex << w;
    }
}

TEST(Recolour, OutOfGamutColoursComeBackDisplayableWithTheirHueNearerTheCusp) {
    const ColourCuspTable& cusp = colour_cusp_table();
    for (int h = 0; h < 360; h += 15) {
        for (float l : {0.1f, 0.5f, 0.9f}) {
            float rgb[3];
            // Chroma 0.45 lies outside sRGB at every hue; pure blue, the strongest primary in the
            // table above, reaches about 0.313.
            colour_oklch_to_srgb(l, 0.45f, float(h), rgb);
            for (float v : rgb) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, 1.0f);
            }
            float nl, nc, nh;
            colour_srgb_to_oklch(rgb[0], rgb[1], rgb[2], &nl, &nc, &nh);
            float dh = std::fabs(nh - float(h));
            // Hues meet at 0 and 360: 359 against 0 first gives 359, and the smaller of 359 and 1
            // is the real distance.
            dh = std::fmin(dh, 360.0f - dh);
            EXPECT_LT(dh, 3.0f) << "hue " << h << " L " << l;
            EXPECT_LE(std::fabs(nl - cusp.lightness[h]), std::fabs(l - cusp.lightness[h]) + 1e-3f) << h << " " << l;
            EXPECT_LT(nc, 0.45f);
        }
    }
}

TEST(Recolour, ARampKeepsItsShadingOrderAndStaysInRange) {
    // Eight reds from dark to light, recoloured to several targets.
    u16 ramp[8];
    int index[8];
    for (int i = 0; i < 8; ++i) {
        // Red climbs from 6 to 27 while green and blue climb from 0 to 14, so each shade is
        // lighter than the one before.
        ramp[i] = u16((6 + 3 * i) | (i * 2) << 5 | (i * 2) << 10);
        index[i] = i;
    }
    const u8 targets[][3] = {{0x20, 0x40, 0xE0}, {0x10, 0xC0, 0x30}, {0xF0, 0xF0, 0x80}, {0x30, 0x10, 0x10}};
    for (const auto& t : targets) {
        const RecolourTarget target = recolour_target_build(ramp, index, 8, t);
        u16 out[8];
        recolour_apply(ramp, index, 8, target, out);
        // The slack of 0.02 leaves room for rounding to 5 bits a channel, which can put close
        // neighbours slightly out of order.
        for (int i = 1; i < 8; ++i)
            EXPECT_GE(oklch_l(out[i]) + 0.02f, oklch_l(out[i - 1])) << "shade " << i << " target " << int(t[0]);
        EXPECT_GT(oklch_l(out[7]), oklch_l(out[0])) << "the lightest stays lighter";
        EXPECT_LE(oklch_l(out[7]), 0.95f + 0.03f);
    }
}

TEST(Recolour, AGreyAnchorGivesEveryShadeTheTargetsHueAndChroma) {
    // Equal channels of 7, 10, 14 and 18, so no shade brings a hue or chroma of its own.
    u16 greys[4] = {0x1CE7, 0x294A, 0x39CE, 0x4A52};
    int index[4] = {0, 1, 2, 3};
    const u8 target[3] = {0x20, 0x80, 0x20};
    const RecolourTarget t = recolour_target_build(greys, index, 4, target);
    EXPECT_TRUE(t.grey);
    u16 out[4];
    recolour_apply(greys, index, 4, t, out);
    float tl, tc, th;
    colour_srgb_to_oklch(target[0] / 255.0f, target[1] / 255.0f, target[2] / 255.0f, &tl, &tc, &th);
    for (u16 c : out) {
        u8 rgb[3];
        colour_555_to_rgb(c, rgb);
        float l, ch, h;
        colour_srgb_to_oklch(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, &l, &ch, &h);
        EXPECT_NEAR(h, th, 8.0f) << std::hex << c;
        EXPECT_GT(ch, 0.05f) << std::hex << c;
    }
}

TEST(Recolour, TheAnchorIsTheMostSaturatedMidColourAndBit15IsKept) {
    // A near-white, a saturated mid red and a dark red: the mid red anchors.
    u16 c[3] = {0x7BDE, 0x801F, 0x0004};
    int index[3] = {0, 1, 2};
    const u8 target[3] = {0x00, 0x00, 0xFF};
    const RecolourTarget t = recolour_target_build(c, index, 3, target);
    EXPECT_NEAR(t.anchor_h, 29.2f, 1.0f);
    EXPECT_FALSE(t.grey);
    // The anchor has a shade on each side, 0x0004 below and 0x7BDE above, so neither span may be
    // zero.
    EXPECT_GT(t.darker_span, 0.0f);
    EXPECT_GT(t.lighter_span, 0.0f);
    u16 out[3];
    recolour_apply(c, index, 3, t, out);
    EXPECT_EQ(out[1] & 0x8000, 0x8000);
    EXPECT_EQ(out[0] & 0x8000, 0);
    // The anchor becomes the target colour itself, within 5-bit rounding.
    u8 rgb[3];
    colour_555_to_rgb(out[1], rgb);
    // One 5-bit step is 255/31, about 8.2, so 24 and 230 allow about three steps away from pure
    // blue.
    EXPECT_LE(rgb[0], 24);
    EXPECT_LE(rgb[1], 24);
    EXPECT_GE(rgb[2], 230);
}

}  // namespace
