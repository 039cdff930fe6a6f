// Text boxes and message rendering: a message of the game's message file
// opened in a box (lookup, sound, geometry, the layer and its window set up),
// measured and drawn line by line with its control sequences into a line
// buffer of glyph cells, and the drawn line copied into the tiles of the text
// layer; the sub-screen texts, the advance test and the object-message map.
// The box's step (hosting/message) calls these line by line.
//
// Start: Message::Open or Text_BeginMessage. Stop: the window closes
// (Text::AnimateWindow). State: TextState, in an image band, with the state,
// pixel offset, measured width, line number (the page's line count), paging
// flag (the new-page flag: pages after the first scroll their lines in) and
// paging counter (the scroll counter) in the message state the step reads
// (message_box_state). Registers: the 2D engines' window, blend and display
// control registers, through the register layer. Game thread only.
//
// The message file is outside input (mods replace it): ids, entry offsets and
// every text byte are read only inside the file, a control sequence that runs
// past it or is shorter than its header ends the line, a line keeps at most
// 60 glyph cells, and a message that never reaches its end stops at the end
// of the file with a "[text]" line.
#pragma once

#include "hosting/types.h"

inline constexpr u8 kTextEndOfLine = 253, kTextControl = 254, kTextEndOfMessage = 255;
inline constexpr u32 kLineCells = 60;

struct TextState {
    u16 id;
    u16 linesPerBox;
    u32 entry;        // offset of the entry in the file
    u32 text;         // offset of the text pointer in the file
    u32 textEnd;      // the file's size
    u8 tiles;         // box width in tiles
    u8 boxX, boxY;
    u8 centreX, centreY, left, top;
    u8 layer;         // 0 engine-A BG3, 1 engine-B BG1, 2 engine-A BG1
    u8 line;
    u8 glyphCount, width;
    u16 tileCounter;
    u8 choiceKind;
    u8 choiceCount;
    u8 choices[8];
    u8 subScreen;
    u8 handler;
    u8 continuation;
    u8 colour;
    u8 wide;
    u8 opening;
    u8 closing;
    u8 openStep;
    u8 remembered;    // the state Message::Open saw after its first page
    u8 lineStart;     // the pixel offset where the line being drawn began
    // The line buffer is also the box's pending glyphs: ScrollBoxUp ORs the
    // three from this index on into the bottom line and advances it by 3. A
    // new line (its buffer cleared) starts it at 0 again.
    u8 pendingRead;
    u8 cellWidths[kLineCells];
    u32 cells[kLineCells][16];  // the line buffer: 16 rotated rows per glyph
};
TextState& text_state();

namespace Text {
void ResetState();
u32 MeasureLine(u32 second_table);
void DrawLine();
void BlitLineGlyphs(u32 tiles_per_row);
// The drawn line ORed into a text layer's characters at byte `base` (its
// bottom tile row `tiles_per_row` tiles on), for a layer whose map shows its
// tiles in order.
void BlitLineAt(int layer, u32 base, u32 tiles_per_row);
// Moves the box's text up by one line (the line's two tile rows each) and ORs
// the next pending glyphs into the cleared bottom line.
void ScrollBoxUp();
// Draws one glyph into the line buffer at the running offset.
void LoadGlyph(u8 c);
u32 DrawMessageLines(u32 map_position, u32 width);
u32 DrawMessageLine(u32 map_position, u32 width_tiles);
// A run of glyph codes drawn as DrawMessageLine draws a message's line, into
// the text layer `layer` (0 engine-A BG3 .. 3 the sub screen's BG0).
u32 DrawGlyphLine(int layer, const u8* glyphs, u32 count, u32 map_position, u32 width_tiles);
// Makes a message current for the line and page draws without drawing it;
// false (and nothing to draw) when the bank does not hold it.
bool SelectMessage(u16 id);
// The glyph codes of the current message's first line from byte `skip` on
// (control bytes left out), at most `capacity`; their count.
u32 MessageLineBytes(u8* out, u32 capacity, u32 skip);
// A text layer's characters cleared from +0x4000 for `char_bytes`, its map
// filled with one tile, and the tile counter back to 0.
void ClearTextLayer(int layer, u32 char_bytes, u16 map_tile);
u32 AnimateWindow();
}  // namespace Text

namespace Message {
void Open(u16 id);
// The window of a message Open opened, once a frame: it grows from its centre
// to the box, the box's step runs while it shows (lines, pages, choices, the
// player's advance), and once the last page is passed or a choice confirmed
// it shrinks shut, which closes the message. True while the window shows.
bool StepWindow();
u32 CheckAdvanceInput();
// The number of the message the text box holds: the one opened last (by
// Open, Text_BeginMessage or the message box), 0 before any.
u16 OpenId();
}  // namespace Message

// The background offset cache's setters: engine-A BG1 (A), engine-A BG3 (B),
// engine-B BG1 (C).
namespace BgOffsetCache {
void SetA(s16 x, s16 y);
void SetB(s16 x, s16 y);
void SetC(s16 x, s16 y);
}  // namespace BgOffsetCache

void Text_BeginMessage(u16 id);
u16 ObjMsg_ReverseLookup(u16 number);
// ORs glyph row `row` (0..15) of the line buffer's cells into the pixel row of
// a text layer's characters whose first tile's row lies at `at`, `tiles` tiles
// wide (each next tile 32 bytes on), the cells at their running pixel offsets
// from the line's start.
void text_or_glyph_row(u8* chars, u32 size, u64 at, u32 tiles, u32 row);
// Whether the box's sounds and music duck apply to a message.
bool text_music_duck(u16 id);
