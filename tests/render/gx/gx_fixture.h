// Shared fixtures of the geometry-side tests: a fresh engine per test, command
// helpers, fixed-point words and the console's texture memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_intake.h"
#include "render/gx/gx_polygon.h"
#include "render/gx/gx_services.h"
#include "render/texture/texture_cache.h"

namespace gxtest {

// Fixed-point words: 12 fraction bits for matrices and coordinates.
inline u32 fx(double v) { return static_cast<u32>(static_cast<s32>(v * 4096.0)); }
inline u32 lo_hi(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }
inline u32 ten(s32 x, s32 y, s32 z) {
    return (static_cast<u32>(x) & 0x3FF) | (static_cast<u32>(y) & 0x3FF) << 10 | (static_cast<u32>(z) & 0x3FF) << 20;
}

inline void cmd(u32 opcode, std::initializer_list<u32> words = {}) {
    std::vector<u32> w(words);
    gx_geometry_command(opcode, w.empty() ? nullptr : w.data(), static_cast<int>(w.size()));
}

// A vertex at (x, y, z) in units of 1.0.
inline void vtx(double x, double y, double z) { cmd(0x23, {lo_hi(fx(x), fx(y)), fx(z) & 0xFFFF}); }

inline u32 op_count(u32 opcode) { return gx_side().op_count[opcode]; }

// The console's texture memory: brought up by the register layer when it is
// there, otherwise mapped here. Returns the image and palette windows.
inline u8* texture_image() { return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(kTexImageWindow)); }
inline u8* texture_palette() { return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(kTexPaletteWindow)); }
inline void ensure_texture_memory() {
    static bool done = [] {
        io_init();
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) {
            EXPECT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        return true;
    }();
    (void)done;
}
inline void clear_texture_memory() {
    ensure_texture_memory();
    std::memset(texture_image(), 0, kTexImageWindowSize);
    std::memset(texture_palette(), 0, 0x20000);
}
inline void put_palette(u32 byte_offset, std::initializer_list<u16> colours) {
    u8* p = texture_palette() + byte_offset;
    for (u16 c : colours) {
        p[0] = static_cast<u8>(c);
        p[1] = static_cast<u8>(c >> 8);
        p += 2;
    }
}

// TEXIMAGE_PARAM from its fields: texel offset in bytes, size codes, format.
inline u32 teximage(u32 byte_offset, u32 s_code, u32 t_code, u32 format, u32 wrap = 0, bool colour0 = false) {
    return (byte_offset / 8) | wrap << 16 | s_code << 20 | t_code << 23 | format << 26 | (colour0 ? 1u << 29 : 0);
}

// Sets an environment switch for the test's life and re-reads the switches.
class ScopedSwitch {
public:
    ScopedSwitch(const char* name, const char* value) : name_(name) {
        env_set(name, value);
        gx_engine_reload_switches();
    }
    ~ScopedSwitch() {
        env_unset(name_);
        gx_engine_reload_switches();
    }

private:
    const char* name_;
};

// Every test starts from the per-frame defaults with identity matrices.
class GxTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx_engine_reload_switches();
        raster_set_texture_filter(0);
        texcache_card_ids_enable(false);
        gx_reset();
        cmd(0x10, {0});
        cmd(0x15);
        cmd(0x10, {1});
        gx_command_census(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    }
    void TearDown() override { gx_reset(); }

    // A copy of the frame's list as raster_frame_triangles hands it out.
    std::vector<FrameTriangle> triangles() {
        int n = 0;
        const FrameTriangle* t = raster_frame_triangles(&n);
        std::vector<FrameTriangle> out;
        for (int i = 0; i < n; ++i) out.push_back(t[i]);
        return out;
    }
};

}  // namespace gxtest
