// Shared set-up of the 2D engine tests: the console ranges held, the registers,
// palettes, OAM and the video memory the engines read cleared, and helpers that
// write registers and memory through the register layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/twod.h"

namespace twodtest {

inline void w16(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }
inline void w32(u32 address, u32 value) { io_write(address, value, 4); }
inline void w8(u32 address, u32 value) { io_write(address, value & 0xFF, 1); }
inline u16 r16(u32 address) { return static_cast<u16>(io_read(address, 2)); }

inline u8* ptr(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

// A console colour from 5-bit channels.
inline u16 bgr(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

// An OAM entry of engine 0 (A) or 1 (B).
inline void oam(int engine, int slot, u16 a0, u16 a1, u16 a2) {
    const u32 base = (engine ? 0x07000400u : 0x07000000u) + static_cast<u32>(slot) * 8;
    w16(base, a0);
    w16(base + 2, a1);
    w16(base + 4, a2);
}
// Affine group g of an engine's OAM.
inline void affine(int engine, int group, s16 pa, s16 pb, s16 pc, s16 pd) {
    const u32 base = (engine ? 0x07000400u : 0x07000000u) + 32u * static_cast<u32>(group);
    w16(base + 0x06, static_cast<u16>(pa));
    w16(base + 0x0E, static_cast<u16>(pb));
    w16(base + 0x16, static_cast<u16>(pc));
    w16(base + 0x1E, static_cast<u16>(pd));
}

// A 4 bpp tile whose texel (c, r) is index(c, r) & 15.
template <class F>
void tile4(u32 base, u32 tile, F index) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; c += 2) {
            const u32 lo = index(c, r) & 15u, hi = index(c + 1, r) & 15u;
            w8(base + tile * 32 + static_cast<u32>(r * 4 + c / 2), lo | hi << 4);
        }
}
template <class F>
void tile8(u32 base, u32 tile, F index) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) w8(base + tile * 64 + static_cast<u32>(r * 8 + c), index(c, r));
}

class TwodTest : public ::testing::Test {
protected:
    std::vector<u32> picture;

    static void clear_console() {
        for (u32 a = 0x04000000; a < 0x04000070; a += 4) w32(a, 0);
        for (u32 a = 0x04001000; a < 0x04001070; a += 4) w32(a, 0);
        w32(0x04000240, 0);
        w32(0x04000350, 0);
        std::memset(ptr(0x05000000), 0, 0x800);
        for (int e = 0; e < 2; ++e)
            for (int s = 0; s < 128; ++s) oam(e, s, 0x0200, 0, 0);  // every entry disabled
        for (int e = 0; e < 2; ++e)
            for (int g = 0; g < 32; ++g) affine(e, g, 0, 0, 0, 0);
        std::memset(ptr(0x06000000), 0, 0x100000);
        std::memset(ptr(0x06200000), 0, 0x80000);
        std::memset(ptr(0x06400000), 0, 0x40000);
        std::memset(ptr(0x06600000), 0, 0x20000);
        std::memset(ptr(0x06800000), 0, 0x80000);
        std::memset(ptr(0x06898000), 0, 0x8000);
        std::memset(ptr(0x068A0000), 0, 0x2000);
    }

    void SetUp() override {
        // The classic minimap panel (no arrow capture, a framed sub screen);
        // the setting is read once, so before anything composes.
        env_set("VORNAX_IMPROVED_MINIMAP", "0");
        ASSERT_TRUE(io_init());
        clear_console();
        render_set_scale_and_aspect(0.0, 1);  // 256 x 192: one host pixel per console pixel
        ppu_set_qv_aspect(false);
        picture.assign(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, kSentinel);
        std::memset(raster_coverage_buffer(), 0, static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    }
    void TearDown() override {
        clear_console();
        render_set_scale_and_aspect(0.0, 0);
    }

    static constexpr u32 kSentinel = 0xFF101010u;
    u32 at(int x, int y) const { return picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]; }
    void cover(int x, int y) { raster_coverage_buffer()[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 1; }
};

}  // namespace twodtest
