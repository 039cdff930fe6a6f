// The title engine's 2D files and its message file, both outside input: a
// mod may replace them. Every offset, count and size is checked against the
// file before it is used; a damaged file is refused with one line naming it
// ("[title] 2D file NAME: ..."), and the reader gives no record.
//
// A 2D file is a 16-byte header (the chunk count in the 16-bit word at +14, at
// most 16 chunks read) followed by chunks of a 4-byte tag and a 32-bit size
// that counts the chunk's own header; a size under 8 ends the walk. Only the
// first chunk's data is used: a palette (colour count = word 0 x word 2,
// colours at +8), characters (width byte 0, height byte 4, 8-bit flag byte 8,
// data at +12) or a map (width word 0, height word 2, entries at +16).
//
// The message file holds sections from +32 (the section count at +12), each a
// 32-bit tag and a 32-bit size with its header: the index section ("INF1")
// whose 16-bit field at +10 gives the entry size and whose entries start at
// +16, and the string section ("DAT1") whose strings start at +8.
#pragma once

#include "hosting/types.h"
#include "src/title/layers.h"

namespace title {

// A file the engine holds: its bytes and the name its refusals give.
struct TitleFile {
    const u8* data;
    u32 size;
    const char* name;
};

struct File2DChunks {
    const u8* file;
    const u8* chunk[16];
    const u8* data[16];
    u32 data_bytes[16];  // each chunk's data bytes (its size less the header)
    u32 count;
};

namespace File2D {
inline constexpr u32 kMaxChunks = 16;
// The chunks inside the file; false (and one line) for a damaged file.
bool Chunks(const TitleFile& file, File2DChunks* out);
// Records from the first chunk; false (nothing filled) for no file or a
// damaged one. A missing file is no damage: Palette and Chars give false
// quietly, Layer a node with no map of 32 x 24 tiles.
bool Palette(const TitleFile* file, PaletteRecord* out);
bool Chars(const TitleFile* file, CharsRecord* out);
BgLayer* Layer(const TitleFile* file, s32 background, s32 priority);
}  // namespace File2D

namespace Messages {
inline constexpr u32 kIndexTag = 0x494E4631;   // "1FNI" as a little-endian word: bytes 31 46 4E 49
inline constexpr u32 kStringTag = 0x44415431;  // bytes 31 54 41 44
// Opens the file (kept until Close); false (and one line) when it is damaged
// or lacks either section.
bool Open(const TitleFile& file);
void Close();
// The string of message n (16-bit characters ending in 0), or null (one line
// per cause) when n lies outside the index or its string does not end inside
// the string section.
const u16* Get(u32 n);
}  // namespace Messages

}  // namespace title
