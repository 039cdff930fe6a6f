// Synthetic game data of the title's text layers and message window: a font
// whose glyph g has pixel (k, r) set when (k + r + g) % 3 != 0 (glyph 0 and
// the narrow space blank), glyph widths of 8 (code 5 is 5 wide), masks that
// keep the pixels before the pen, colour patterns repeating the colour index,
// a message file whose ids 1-49 and 8000 on map through two ranges, and the
// window's ids, close times and rows.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "src/title/files2d.h"
#include "src/title/text.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/title_files.h"

namespace text_fixture {

inline bool glyph_pixel(u32 code, u32 k, u32 r) {
    if (code == 0 || code == title::Text::kNarrowSpace) return false;
    return (k + r + code) % 3 != 0;
}

// Everything lives in one block of the engine's heap (the records keep 32-bit pointers).
struct Data {
    u8 font[256 * 64];
    u8 widths[256];
    u32 masks[8];
    u32 patterns[16];
    u8 digits[10];
    u8 letters[3];
    u16 colours[5];
    u16 sound_messages[4];
    u16 ranges[6];
    u16 ids[13];
    u16 close_times[13];
    u8 rows[13 * 6];
    u8 layers[3][title::Text::kRecordBytes];
    u8 message_file[8192];
    u32 message_bytes;
};

// The program's bindings of the tables as its game data.
inline TestGameData& data() {
    static TestGameData d;
    return d;
}
// Takes the tables away again.
inline void unbind() { data().clear(); }

// The message file: message index i holds `strings[i]`.
inline void fill(Data* d, const std::vector<std::string>& strings) {
    for (u32 g = 0; g < 256; ++g)
        for (u32 r = 0; r < 16; ++r) {
            u32 bits = 0;
            for (u32 k = 0; k < 8; ++k)
                if (glyph_pixel(g, k, r)) bits |= 1u << (4 * k);
            std::memcpy(&d->font[g * 64 + 4 * r], &bits, 4);
        }
    for (u32 g = 0; g < 256; ++g) d->widths[g] = 8;
    d->widths[5] = 5;
    for (u32 o = 0; o < 8; ++o) d->masks[o] = o == 0 ? 0 : (1u << (4 * o)) - 1;
    for (u32 c = 0; c < 16; ++c) d->patterns[c] = c * 0x11111111u;
    for (u32 i = 0; i < 10; ++i) d->digits[i] = static_cast<u8>(16 + i);
    for (u32 i = 0; i < 3; ++i) d->letters[i] = static_cast<u8>(40 + i);
    const u16 colours[5] = {0x001f, 0x03e0, 0x7c00, 0x7fe0, 0x7fff};
    std::memcpy(d->colours, colours, sizeof(colours));
    const u16 sound[4] = {8010, 8011, 8012, 8013};
    std::memcpy(d->sound_messages, sound, sizeof(sound));
    const u16 ranges[6] = {1, 50, 0, 8000, 8100, 49};
    std::memcpy(d->ranges, ranges, sizeof(ranges));
    for (u32 n = 0; n < 13; ++n) {
        d->ids[n] = static_cast<u16>(n == 0 ? 1 : n);
        d->close_times[n] = 0;
        for (u32 l = 0; l < 6; ++l) d->rows[n * 6 + l] = static_cast<u8>(8 + l);
    }
    data()
        .bind("title.text.widths", d->widths)
        .bind("title.text.masks", d->masks)
        .bind("title.text.colour_patterns", d->patterns)
        .bind("title.text.digit_glyphs", d->digits)
        .bind("title.text.file_letters", d->letters)
        .bind("title.text.colours", d->colours)
        .bind("title.text.sound_messages", d->sound_messages)
        .bind("title.text.message_ranges", d->ranges)
        .bind("title.window.ids", d->ids)
        .bind("title.window.close_times", d->close_times)
        .bind("title.window.rows", d->rows);
    const std::vector<u8> file = title_files::messages(strings);
    std::memcpy(d->message_file, file.data(), file.size());
    d->message_bytes = static_cast<u32>(file.size());
}

// The message strings by index: index i is "id i + 1" for the window's ids
// (three glyphs i + 1, i + 2, i + 3), and from index 49 on the ids 8000 on.
inline std::vector<std::string> window_strings() {
    std::vector<std::string> s(200);
    for (u32 i = 0; i < 200; ++i) s[i] = std::string{static_cast<char>(50 + i % 100), static_cast<char>(51 + i % 100),
                                                     static_cast<char>(52 + i % 100)};
    return s;
}

inline title::TitleFile message_file(const Data* d) { return {d->message_file, d->message_bytes, "title.msg"}; }

// Pixel (x, y) of a text layer (4-bit tiles of a linear 32-wide map).
inline u32 layer_pixel(const u8* layer, u32 x, u32 y) {
    const u8* tile = layer + ((y / 8) * 32 + x / 8) * 32 + (y % 8) * 4;
    return (tile[(x % 8) / 2] >> (4 * (x % 2))) & 0xF;
}

}  // namespace text_fixture
