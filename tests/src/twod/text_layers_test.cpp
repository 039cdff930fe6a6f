// The text layers' memory follows the background control registers: each
// layer's engine and background, the character and screen bases, engine A's
// character and screen blocks, the map's size bits, and the end of each
// engine's background memory, past which a layer has no memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "qvo/io/io.h"
#include "src/message/text_services.h"

namespace {

constexpr u32 kMainDispcnt = 0x04000000;

u32 address_of(const TextMemory& m) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(m.data)); }

struct LayerCase {
    const char* name;
    int layer;
    u32 dispcnt;     // engine A's display control
    u32 control_at;  // the background's control register
    u16 control;
    u32 chars, chars_size;  // 0: no memory
    u32 screen, screen_size;
};

TEST(TextLayers, EachLayerIsWhereItsBackgroundsRegistersPutIt) {
    ASSERT_TRUE(io_init());
    const LayerCase cases[] = {
        {"layer 0: engine A BG3 at its bases", 0, 0, 0x0400000E, 2u << 2 | 3u << 8, 0x06008000, 0x10000, 0x06001800,
         0x800},
        {"layer 0 in engine A's third character block and second screen block", 0, 2u << 24 | 1u << 27, 0x0400000E,
         1u << 2 | 4u << 8, 0x06024000, 0x10000, 0x06012000, 0x800},
        {"layer 2: engine A BG1, a 512 x 256 map", 2, 0, 0x0400000A, 1u << 2 | 2u << 8 | 1u << 14, 0x06004000, 0x10000,
         0x06001000, 0x1000},
        {"layer 1: engine B BG1, a 512 x 512 map", 1, 0, 0x0400100A, 0u << 2 | 13u << 8 | 3u << 14, 0x06200000,
         0x10000, 0x06206800, 0x2000},
        {"layer 3: engine B BG0 near its end", 3, 0, 0x04001008, 6u << 2 | 31u << 8, 0x06218000, 0x8000, 0x0620F800,
         0x800},
        {"layer 3: a character base past engine B's memory", 3, 0, 0x04001008, 15u << 2, 0, 0, 0x06200000, 0x800},
        {"layer 0: engine A's last block runs past its memory", 0, 7u << 24, 0x0400000E, 4u << 2, 0, 0, 0x06000000,
         0x800},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        io_write(kMainDispcnt, c.dispcnt, 4);
        io_write(c.control_at, c.control, 2);
        const TextMemory chars = text_layer_chars(c.layer), screen = text_layer_screen(c.layer);
        EXPECT_EQ(address_of(chars), c.chars);
        EXPECT_EQ(chars.size, c.chars_size);
        EXPECT_EQ(address_of(screen), c.screen);
        EXPECT_EQ(screen.size, c.screen_size);
    }
    io_write(kMainDispcnt, 0, 4);
    for (const LayerCase& c : cases) io_write(c.control_at, 0, 2);
    for (int layer : {-1, 4, 99}) {
        EXPECT_EQ(text_layer_chars(layer).data, nullptr) << layer;
        EXPECT_EQ(text_layer_screen(layer).size, 0u) << layer;
    }
}

}  // namespace
