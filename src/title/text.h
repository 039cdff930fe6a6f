// The title engine's text layers: glyphs of the message font drawn into the
// character memory of a background at pixel positions, in proportional
// widths, two tile rows high, for the message window, the options page and
// the file select's record view. A layer is 24 rows of 32 four-bit tiles
// shown through a linear map.
//
// The font is outside input: a glyph that lies past the font's end is not
// drawn (one line); a glyph that would reach past the layer's right or bottom
// edge is not drawn either.
//
// Start: Text::Setup (each screen set-up). Stop: never. State: the pen, the
// colour, the three layers and the tile sets in an image band. Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

namespace title {

struct TitleFile;

namespace Text {
inline constexpr u32 kLayers = 3;
inline constexpr u32 kRowBytes = 32 * 32;  // one tile row: 32 tiles of 32 bytes
inline constexpr u32 kLayerRows = 24;
inline constexpr u32 kLayerBytes = kLayerRows * kRowBytes;
// Layer 2, the file select's record-view buffer: 18 lines two tile rows apart.
inline constexpr u32 kRecordRows = 36;
inline constexpr u32 kRecordBytes = kRecordRows * kRowBytes;
inline constexpr u32 kScrollRows = 22;  // buffer rows the first layer shows
inline constexpr u32 kTileSetEntries = 24 * 32;
inline constexpr u32 kGlyphBytes = 64;  // 16 rows of eight 4-bit pixels
inline constexpr u8 kLineEnd = 253, kStringEnd = 255;
inline constexpr u8 kNarrowSpace = 77, kStar = 240, kCoin = 238, kTimes = 239, kShiftedGlyph = 1;

struct Pen {
    s32 x;      // pixels
    s32 row;    // tile rows
    u32 colour; // 11..15
};

// The font's glyphs (64 bytes each from glyph `base`), the three layers'
// character memory (null: that layer is not drawn into; layer 2 holds
// kRecordBytes) and the message file.
void Setup(const u8* font, u32 font_bytes, u32 base_glyph, u8* layer0, u8* layer1, u8* layer2,
           const TitleFile* message_file);
Pen& State();
u8* Layer(u32 layer);
// The three 24 x 32 tile sets of linear map entries (palette 15).
u16* TileSet(u32 set);
void ClearLayer(u32 layer);
// A string of glyph codes: 253 ends a line, 255 the string. Alignment 0
// centres each line on the pen's x, 1 starts it there, 2 ends it there.
void Print(u32 layer, const u8* string, u32 alignment);
// The message of a message id (its 16-bit characters as glyph codes, up to
// its end in the file); nothing for an id the message file lacks.
void PrintMessage(u32 layer, u32 id, u32 alignment);
void Glyph(u32 layer, u8 code);
void Repeat(u32 layer, u8 code, u32 count);
void Number(u32 layer, u32 value);
void FileLetter(u32 layer, s32 file);
void LoadPalette();
// `summary` is the file-select summary table's resume word (its option bytes
// at +8 and +9).
void DrawOptions(const u8* summary);
// The record view of file `file` into layer 2: its letter and star total,
// the heading, each course's name, stars and coin record, the secret
// courses' stars. `menu_context` +0 holds the summary's resume word address.
void DrawRecords(u32 file, const u8* menu_context, bool flag);
// Layers 0 and 1 show the record buffer scrolled up by `rows` tile rows:
// layer 0 its first 22 rows from there, layer 1 the rows after them; what
// lies outside the buffer is cleared.
void ScrollRecords(s32 rows);
}  // namespace Text

// The message index of a message id by the host's range table; -1 without it.
s32 MessageIdToIndex(u32 id);

}  // namespace title
