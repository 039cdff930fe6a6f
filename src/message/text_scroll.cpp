// One step of the box's line scroll (the message box's step runs 16 of them
// for each line the box moves up): every pixel row of the box's text moves up
// by one and the bottom row takes the next pixel row of the line just drawn,
// so that after 16 steps each line holds the one below it and the bottom line
// holds the new line. A unit of its own, so that a test of the box's step can
// stand in for it.

#include <algorithm>
#include <cstring>

#include "hosting/message/message_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"

namespace Text {

void ScrollLineStep() {
    const TextState& t = text_state();
    // The box as Message::Open lays it out: from +0x4000 of the layer's
    // characters, two tile rows of the box's width per text line, 8 pixel rows
    // of 4 bytes per tile.
    const TextMemory m = text_layer_chars(t.subScreen ? 1 : 0);
    const u32 tiles = t.tiles;
    if (!m.data || tiles == 0 || t.linesPerBox == 0 || m.size <= 0x4000u) return;
    const u64 line_bytes = static_cast<u64>(tiles) * 64u;
    const u32 lines = static_cast<u32>(std::min<u64>(t.linesPerBox, (m.size - 0x4000u) / line_bytes));
    const u32 rows = 16 * lines;  // pixel rows of the box
    if (rows == 0) return;
    u8* box = m.data + 0x4000u;
    auto row = [&](u32 p, u32 column) { return box + ((p / 8) * tiles + column) * 32u + 4u * (p % 8); };
    for (u32 column = 0; column < tiles; ++column) {
        for (u32 p = 0; p + 1 < rows; ++p) std::memcpy(row(p, column), row(p + 1, column), 4);
        std::memset(row(rows - 1, column), 0, 4);
    }
    // The step's count so far (0..15) is the new line's pixel row that comes in.
    const u32 step = message_box_state().scroll_counter;
    if (step < 16) text_or_glyph_row(m.data, m.size, static_cast<u64>(row(rows - 1, 0) - m.data), tiles, step);
}

}  // namespace Text
