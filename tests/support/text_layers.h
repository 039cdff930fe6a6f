// The text layers as a test sees them: the character and screen memory the
// background control registers give each layer (text_layer_chars and
// text_layer_screen), as byte views with the few vector calls the tests use.
// text_layers_place() puts the four layers apart in video memory: engine A's
// characters from its start (layer 0 at +0, layer 2 at +64 KiB) and its maps in
// the fifth 64 KiB block (layer 0 at +0, layer 2 at +2 KiB); engine B's
// layer 1 at its start and layer 3 64 KiB on, their maps at its 31st and 30th
// 2 KiB blocks. The console memory must be up (io_init).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hosting/types.h"
#include "qvo/io/io.h"
#include "src/message/text_services.h"

inline void text_layers_place() {
    const u32 dispcnt = static_cast<u32>(io_read(0x04000000, 4));
    io_write(0x04000000, (dispcnt & ~0x3F000000u) | (4u << 27), 4);
    // BGxCNT: character base in bits 2-5, screen base in bits 8-12.
    io_write(0x0400000E, (0u << 2) | (0u << 8), 2);   // layer 0: engine A BG3
    io_write(0x0400000A, (4u << 2) | (1u << 8), 2);   // layer 2: engine A BG1
    io_write(0x0400100A, (0u << 2) | (31u << 8), 2);  // layer 1: engine B BG1
    io_write(0x04001008, (4u << 2) | (30u << 8), 2);  // layer 3: engine B BG0
}

struct LayerBytes {
    bool screen;
    int layer;
    TextMemory memory() const { return screen ? text_layer_screen(layer) : text_layer_chars(layer); }
    u8* data() const { return memory().data; }
    std::size_t size() const { return memory().size; }
    u8* begin() const { return data(); }
    u8* end() const { return data() + size(); }
    u8& operator[](std::size_t i) const { return data()[i]; }
    // Fills the first n bytes (at most the layer's) with v.
    void assign(std::size_t n, u8 v) const { std::memset(data(), v, std::min(n, size())); }
};

inline LayerBytes layer_chars(int layer) { return {false, layer}; }
inline LayerBytes layer_screen(int layer) { return {true, layer}; }
