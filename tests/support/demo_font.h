// The demo cartridge's lettering: a 5 x 7 shape for each digit and letter
// (small letters take the capitals' shapes), the glyph code each character
// has in the demo's messages, and the two font files the text boxes read:
// the 8 x 16 glyphs of the font's characters and the 16 x 16 sheet of its
// second half, each shape drawn at twice its height in ink colour 15.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "hosting/types.h"

namespace demo_font {

// The glyph codes of the demo's messages: digits 0..9, capitals from 10,
// small letters from 45, 77 a space; 0xFF for a character the font lacks.
inline u8 code_of(char c) {
    if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<u8>(10 + c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<u8>(45 + c - 'a');
    if (c == ' ') return 77;
    return 0xFF;
}

// The shape of glyph code `code`: 7 rows of 5 columns, bit 4 the leftmost;
// all zero for a code no character has.
inline std::array<u8, 7> shape(u32 code) {
    static const char* const kShapes[36] = {
        "01110100011001110101110011000101110", "00100011000010000100001000010001110",  // 0 1
        "01110100010000100110010001000011111", "11111000100010000010000011000101110",  // 2 3
        "00010001100101010010111110001000010", "11111100001111000001000011000101110",  // 4 5
        "00110010001000011110100011000101110", "11111000010001000100010000100001000",  // 6 7
        "01110100011000101110100011000101110", "01110100011000101111000010001001100",  // 8 9
        "01110100011000111111100011000110001", "11110100011000111110100011000111110",  // A B
        "01110100011000010000100001000101110", "11100100101000110001100011001011100",  // C D
        "11111100001000011110100001000011111", "11111100001000011110100001000010000",  // E F
        "01110100011000010111100011000101111", "10001100011000111111100011000110001",  // G H
        "01110001000010000100001000010001110", "00111000100001000010000101001001100",  // I J
        "10001100101010011000101001001010001", "10000100001000010000100001000011111",  // K L
        "10001110111010110101100011000110001", "10001100011100110101100111000110001",  // M N
        "01110100011000110001100011000101110", "11110100011000111110100001000010000",  // O P
        "01110100011000110001101011001001101", "11110100011000111110101001001010001",  // Q R
        "01111100001000001110000010000111110", "11111001000010000100001000010000100",  // S T
        "10001100011000110001100011000101110", "10001100011000110001100010101000100",  // U V
        "10001100011000110101101011010101010", "10001100010101000100010101000110001",  // W X
        "10001100011000101010001000010000100", "11111000010001000100010001000011111",  // Y Z
    };
    std::array<u8, 7> rows{};
    const u32 index = code < 36 ? code : code >= 45 && code < 71 ? code - 35 : 99;
    if (index >= 36) return rows;
    for (u32 r = 0; r < 7; ++r)
        for (u32 c = 0; c < 5; ++c)
            if (kShapes[index][r * 5 + c] == '1') rows[r] = static_cast<u8>(rows[r] | 1u << (4 - c));
    return rows;
}

// Whether glyph `code`'s cell (8 wide, 16 high) has ink at (x, y): the shape
// one column in and one row down, each of its rows drawn twice.
inline bool ink(u32 code, u32 x, u32 y) {
    if (x < 1 || x > 5 || y < 1 || y > 14) return false;
    return (shape(code)[(y - 1) / 2] >> (5 - x)) & 1;
}

// A 4-bit pixel of ink colour 15 at (x, y) of tile `tile` of `tiles`.
inline void put(std::vector<u8>& tiles, u32 tile, u32 x, u32 y) {
    u8& b = tiles[tile * 32 + y * 4 + x / 2];
    b = static_cast<u8>(b | (x & 1 ? 0xF0 : 0x0F));
}

// The font's characters (16 KiB): glyph g's upper tile at (g / 32) x 64 +
// g mod 32, its lower tile 32 tiles further.
inline std::vector<u8> characters() {
    std::vector<u8> d(0x4000, 0);
    for (u32 g = 0; g < 256; ++g)
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 8; ++x)
                if (ink(g, x, y)) put(d, (g / 32) * 64 + g % 32 + (y < 8 ? 0 : 32), x, y & 7);
    return d;
}

// The font's 16 x 16 sheet (32 KiB): glyph g's four tiles at (g / 16) x 64 +
// (g mod 16) x 2, the next tile and both 32 tiles further; the shapes stand
// in the cell's left half.
inline std::vector<u8> sheet() {
    std::vector<u8> d(0x8000, 0);
    for (u32 g = 0; g < 256; ++g)
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 8; ++x)
                if (ink(g, x, y)) put(d, (g / 16) * 64 + (g % 16) * 2 + (y < 8 ? 0 : 32), x, y & 7);
    return d;
}

}  // namespace demo_font
