// The versus menu's display set-up: the background controls of both engines,
// the display mode bits it clears and the power bit of the main engine on the
// upper screen, whatever the registers held before.
#include <gtest/gtest.h>

#include "qvo/io/io.h"
#include "src/versus/vs_entry_services.h"

namespace {

TEST(VsDisplay, TheControlsAndModeBitsOfBothEngines) {
    io_write(0x04000000, 0xFFFFFFFFu & ~0x00030000u, 4);
    io_write(0x04001000, 0x00300010u, 4);
    io_write(0x0400000C, 0xFFFF, 2);
    VsSetupDisplay();
    const u32 main = io_read(0x04000000, 4), sub = io_read(0x04001000, 4);
    EXPECT_EQ(main & (0x3Fu << 24), 0u);
    EXPECT_EQ(main & ((1u << 4) | (1u << 20) | (1u << 21)), 0u);
    EXPECT_EQ(sub & ((1u << 4) | (1u << 20) | (1u << 21)), 0u);
    EXPECT_NE(io_read(0x04000304, 2) & 0x8000, 0u);
    EXPECT_EQ(io_read(0x0400000E, 2), 0x0010u);
    EXPECT_EQ(io_read(0x0400000C, 2), 0xC108u);
    EXPECT_EQ(io_read(0x04001008, 2), 0x0004u);
    EXPECT_EQ(io_read(0x0400100C, 2), 0x0104u);
    EXPECT_EQ(io_read(0x0400100E, 2), 0x0704u);
}

}  // namespace
