// The game's default 2D engine registers: what a scene left in the scroll,
// affine and mosaic registers of either engine is put back to the display
// reset's values; the blend and window registers keep what their owners wrote.
#include <gtest/gtest.h>

#include "qvo/io/io.h"
#include "render/twod/twod_services.h"

namespace {

u32 reg(u32 a, int size) { return static_cast<u32>(io_read(a, size)); }

struct Register {
    u32 offset;  // from the engine's base
    int size;
    u32 want;
};

// A register of each kind the defaults write, with its start value.
constexpr Register kDefaults[] = {
    {0x10, 2, 0},     {0x12, 2, 0},      {0x14, 2, 0}, {0x16, 2, 0},      {0x18, 2, 0}, {0x1A, 2, 0},
    {0x1C, 2, 0},     {0x1E, 2, 0},      {0x20, 2, 0x100}, {0x22, 2, 0},  {0x24, 2, 0}, {0x26, 2, 0x100},
    {0x28, 4, 0},     {0x2C, 4, 0},      {0x30, 2, 0x100}, {0x32, 2, 0},  {0x34, 2, 0}, {0x36, 2, 0x100},
    {0x38, 4, 0},     {0x3C, 4, 0},      {0x4C, 2, 0},
};
// Registers whose owners are others: the blend and the windows.
constexpr u32 kKept[] = {0x40, 0x44, 0x48, 0x50, 0x52, 0x54};

TEST(EngineDefaults, ScrollAffineAndMosaicOfBothEnginesReturnToTheirStartValues) {
    ASSERT_TRUE(io_init());
    for (u32 base : {0x04000000u, 0x04001000u}) {
        for (const Register& r : kDefaults) io_write(base + r.offset, 0x5A5A5A5Au & (r.size == 2 ? 0xFFFFu : ~0u), r.size);
        for (u32 k : kKept) io_write(base + k, 0x1234, 2);
    }
    game_2d_engine_defaults();
    for (u32 base : {0x04000000u, 0x04001000u}) {
        for (const Register& r : kDefaults)
            EXPECT_EQ(reg(base + r.offset, r.size), r.want) << std::hex << base + r.offset;
        for (u32 k : kKept) EXPECT_EQ(reg(base + k, 2), 0x1234u) << std::hex << base + k;
    }
}

}  // namespace
