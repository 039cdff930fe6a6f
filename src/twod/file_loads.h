// Files loaded straight into the consoles' memory: a compressed file decoded
// into its destination, a whole file copied, and the message font with its
// palette. Each copy is given its destination's room: a file that claims more
// than that room, or ends before what it claims, is refused with one line
// naming the file id and nothing is written.
//
// Start and stop: nothing to start. State: the text system's font words
// (screen mode, message shown, current message, the 3D font texture) are kept
// beside the glyph sources (text_font_state.cpp), written by Message::LoadFont.
// Game thread.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// The bytes from a console address to the end of the fixed range that holds it
// (main memory, palette memory, the VRAM views, OAM); 0 outside them.
u32 console_room(const void* destination);

// Decodes the file's compressed stream into the destination when its decoded
// size fits the room; the size, or 0 (absent or refused). The two-argument form
// takes the room from the destination's console range.
u32 LoadFileAndUncompress(u32 file_id, void* destination, u32 room);
// The decode behind it, of a stream of `size` bytes (the file's whole bytes).
u32 uncompress_into(u32 file_id, const u8* data, u32 size, void* destination, u32 room);

// The first `bytes` of a file as the cartridge stores it (a palette the scene
// takes a part of) copied to the destination; false, with one line, when the
// file holds fewer or the destination's room is smaller; false when absent.
bool LoadFileHead(u32 file_id, void* destination, u32 bytes);

// The bytes of a file the cartridge holds, in a host buffer; false when it is
// not there. A file tagged "LZ77" comes decoded.
struct LoadedFile {
    u8* data = nullptr;
    u32 size = 0;
    LoadedFile() = default;
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;
    ~LoadedFile();
};
bool load_file_if_present(u32 file_id, LoadedFile& out, bool decode_tagged);

// The text system's font words.
struct TextFontState {
    u8 screenMode;
    u8 messageShown;
    s16 currentMessage;
    P32<void> texture;  // the 3D text's font characters
};
TextFontState& text_font_state();
// The font's characters into engine A's BG3 characters: the first file's
// 16 KiB at the base, the second file decoded 0x8000 above it (nothing for a
// bitmap BG3).
void load_main_font_characters();
// The font file with at least `need` bytes; false, with the line, otherwise.
bool font_file_at_least(u32 file_id, u32 need, LoadedFile& out);
// Whether the font's 16 KiB fit at `destination`; false, with the line, when
// the copy would pass the end of its memory.
bool font_fits_at(u32 destination);

// The font's files: its characters, the 3D font's palette, the main screen's
// second character half.
inline constexpr u32 kFontCharsFile = 0x980E, kFontPaletteFile = 0x237, kFontSecondCharsFile = 0x980D;
inline constexpr u32 kFontCopyBytes = 0x4000;
