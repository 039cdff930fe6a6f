// The message-box bank's printer: the second message printer, which the level's
// message box, the pause pages and the versus entry screens use. A message of
// the language's bank is turned glyph by glyph into a line buffer of 8 x 16
// glyphs with sub-tile pixel shifts, the buffer is copied into background
// character memory and the map entries that show it are written.
//
// Start: TextBox::LoadFontAndBank (or SelectBank), then SetMessage and
// ResetState; the caller steps LayoutLine and FlushLine by the state word.
// State: PrinterWords, in an image band (a savestate carries it). Memory: the
// background character and map memory of both engines, found through their
// control registers and bounded by the console range that holds them.
//
// The bank is outside input (mods replace it): the message index is checked
// against the entry count, text offsets lie inside section 2, a text without
// its end byte ends at the bank's end, a command shorter than its 3-byte
// header or running past the bank ends the line, command ids 0 and above 3 are
// skipped, icon numbers and name lengths are bounded, and a line keeps at most
// 60 glyphs (the rest is dropped with one line per message). Game thread.
#pragma once

#include "hosting/types.h"

inline constexpr u8 kPrinterEndOfLine = 255, kPrinterEndOfMessage = 253, kPrinterCommand = 254;
inline constexpr u32 kPrinterLineGlyphs = 60, kPrinterLineWords = 16 * kPrinterLineGlyphs;
inline constexpr u8 kUnknownNameGlyph = 71, kChoiceCursorGlyph = 77;
inline constexpr u32 kNameRecordBytes = 22, kNameChars = 10;

// The printer's words.
struct PrinterWords {
    s32 message;          // -1 none
    u32 text;             // the current text position (bank offset)
    u32 entry;            // the current entry's bank offset
    u8 language;          // the bank's set: 0 language 5, 1 4, 2 3, 3 2, 4 default
    u8 state;
    u8 lineCounter;
    u8 pageWait;
    u8 choiceKind;        // 0 none, 1-3
    u8 choiceIndex;
    u8 choiceLine;
    u8 choiceSlots[4];
    u8 x;                 // pixel x within the line
    u8 shift;             // x & 7
    u8 glyphCount;
    u8 keepBuffer;
    u8 paged;
    u8 colour;
    u8 fontSource;        // 0 main BG3 characters, 1 sub BG1 characters, 2 the 3D text texture
    u8 flushed;           // flushed-line count
    u8 subTarget;         // flush into the sub engine's BG0 characters
    u8 lastCommand;
    u8 overflowTold;      // the 61st glyph of this message was reported
    u8 nameIndex;
    u8 startX;            // the line's start x
    u8 blitTiles;         // the tiles per row of a direct blit
    u8 pad[1];
    u16 lineTileBase;     // main BG2's sub text line tile base
    u16 pad2;
    u16 tileBase;         // the line's tile base (2-tile units)
    u16 subTileBase;      // the sub engine text's tile base (32-byte tiles)
    u8 widths[kPrinterLineGlyphs];
    u32 line[kPrinterLineWords];  // 16 words per glyph
};
PrinterWords& printer_words();

// The printer's states.
enum PrinterState : u8 {
    kPrinterPrinting = 0,
    kPrinterReady = 1,
    kPrinterLineEnded = 2,
    kPrinterPageEnded = 3,
    kPrinterChoice1 = 4,
    kPrinterChoice3 = 5,
    kPrinterChoice2 = 6,
    kPrinterFinished = 7,
    kPrinterEmptyEnd = 8,
};

// The bank's layout as checked: entry count, section 2's start, the text base.
struct PrinterBankView {
    const u8* data = nullptr;
    u32 size = 0;
    u32 entries = 0;     // entry count
    u32 textBase = 0;    // section 2 + 8
};
// The view of a bank; false (one line naming what is wrong, `tag` first) for
// a bank that is absent or damaged.
bool printer_bank_check(const u8* data, u32 size, PrinterBankView* out);

namespace TextBox {
void SelectBank();
void LoadFontAndBank();
void ResetState();
u32 MessageCount();
bool MessageEntry(u32 message, u16* width, u8* lines);
void SetMessage(u32 message);
u8 State();
u8& FlushedLines();
u8 ChoiceLine();
u8 ChoiceSlot(u32 choice);
// measure: 0 the narrow set, 1 the wide set; the line width in x, the count
// in the glyph count.
void MeasureLine(int measure);
void LayoutLine();
void AppendGlyph(u32 glyph);
u32 FlushLine(u32 tiles);
// The current name as glyphs (at most 10); measure -1 none, 0 narrow, 1 wide
// adds the widths to x and the count.
u32 NameToGlyphs(int measure, u8* glyphs);
void BlitGlyph(int target, u32 glyph, u32 x, const u8* font);
u32 BlitLine(int target);
u32 PrintMessage(u32 map_offset, u32 width);
u32 PrintCentred(u32 map_column, u32 width);
u32 PrintSubLine();
void DrawNameLine(u32 map_offset, u32 width, u32 name);
void PrintAt(u32 message);
void PrintWithCaptions(u32 message);
void PrintBlocks(u32 message);
void PrintWithTwoCaptions(u32 message);
void PrintWaitingRow();
void PrintBox(u32 map_offset, u32 width, u32 message, s32 colour);
void ClearText(bool main);
void PrintPlayerRow(u32 column, u32 name, bool main);
void PrintEntryTitle(s32 message);
}  // namespace TextBox

// ---- The multiplayer session's words the printer keeps ----

struct SessionWords {
    u8 mode;              // the multiplayer mode
    u8 statusByte;
    u16 status;           // bit 7: busy
    s32 word;
    u32 values[5];        // values[0]: the player count the versus banner needs
    u8 byteA;
    u8 data[15];
    u32 wordA, wordB;
    u32 wordC;
    u16 half;
    // The session flag halfword, which the link layer keeps as its local
    // input block's flags: the game sets bit 12 (a sync request) and bit 14
    // (loading); the link sets bit 13 once every console shows bit 14 and
    // clears it once none does; bits 15 (fresh) and 0 (information form) are
    // the link's own.
    u16 flags;
    u8 downloadByte;
    u8 syncArrived;       // set by the link layer when a sync round has come back
    u8 names[8][kNameRecordBytes];  // 4 records, then the mode-3 set
};
SessionWords& session_words();
// The session flag halfword and the sync-arrived byte, as the link layer
// reaches them.
u16& session_flag_halfword();
u8& session_sync_arrived();
void TextBox_SessionReset(u32 mode);
void Session_ResetStatus();
void Session_ClearHalfword();
void Session_SetFlag12();
void Session_SetFlag14();
void Session_ClearFlag14();
bool Session_TestFlag13();
u8 Session_GetByte(u32 index);
u8* Session_NameRecord(u32 index);
void Session_SetWordA();
void Session_SetWordB();
void Session_SetMode(u32 mode);
bool IsNotDownloadChild();

// ---- Sprite frame sequences ----

struct SpriteAnimFrame {
    u32 definition;  // console address of the frame's sprite definition
    u16 duration;
    u16 pad;
};
struct SpriteAnim {
    u32 frames;      // console address of the frame array
    u16 count;
    u16 current;
    u32 definition;
    u16 duration;
    u16 timer;
};
u32 SpriteAnim_SetFrame(SpriteAnim* anim, u32 index);
void SpriteAnim_Restart(SpriteAnim* anim);
