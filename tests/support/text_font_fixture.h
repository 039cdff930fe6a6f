// A test's font where the text box reads its glyphs: the character memory the
// control registers give the main engine's BG3 (the display control's block,
// BG3CNT's base) and the sub engine's BG1 (its BG1CNT's base). The console
// memory must be up (io_init), and the registers set as the test will draw.
#pragma once

#include <cstdint>
#include <cstring>

#include "hosting/types.h"
#include "qvo/io/io.h"

inline void place_text_font(const u8* font, u32 bytes) {
    const u32 dispcnt = static_cast<u32>(io_read(0x04000000, 4));
    const u32 main_bg3 = static_cast<u32>(io_read(0x0400000E, 2));
    const u32 sub_bg1 = static_cast<u32>(io_read(0x0400100A, 2));
    const u32 main = 0x06000000u + ((dispcnt >> 24) & 7u) * 0x10000u + ((main_bg3 >> 2) & 15u) * 0x4000u;
    const u32 sub = 0x06200000u + ((sub_bg1 >> 2) & 15u) * 0x4000u;
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{main}), font, bytes);
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{sub}), font, bytes);
}
