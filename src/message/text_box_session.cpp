// The multiplayer session's words that the printer and the entry screens
// share, their small setters, and the sprite frame sequences.
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/message/text_box_printer.h"

// Keeps the session's words in one block of the console image, which the accessors and setters
// here read and write directly. The mode stored by a reset or by its setter later decides which
// name records a lookup returns. The sprite sequence functions share none of this and work only on
// the animation passed in.
VX_IMAGE_BAND_OBJECT(SessionWords, vx_session_words, 256);

namespace {
constexpr u32 kSharedBootType = 0x027FFC40;
}  // namespace

SessionWords& session_words() { return vx_session_words; }
u16& session_flag_halfword() { return vx_session_words.flags; }
u8& session_sync_arrived() { return vx_session_words.syncArrived; }

void Session_ResetStatus() {
    SessionWords& s = session_words();
    s.statusByte = 0;
    // Clears bits 0-4 and bit 7 and keeps the rest: 0xFFFF becomes 0xFF60.
    s.status = static_cast<u16>(s.status & ~(0x1Fu | 0x80u));
}

// Flag bits, the halfword, wordA and wordB survive this reset; they change only through their own
// setters.
void TextBox_SessionReset(u32 mode) {
    SessionWords& s = session_words();
    s.mode = static_cast<u8>(mode);
    Session_ResetStatus();
    s.word = -1;
    std::memset(s.values, 0, sizeof s.values);
    s.byteA = 1;
    s.wordC = mode == 3 ? 1 : 3;
}

void Session_ClearHalfword() { session_words().half = 0; }
void Session_SetFlag12() { session_words().flags |= 1u << 12; }
void Session_SetFlag14() { session_words().flags |= 1u << 14; }
void Session_ClearFlag14() { session_words().flags &= static_cast<u16>(~(1u << 14)); }
bool Session_TestFlag13() { return (session_words().flags >> 13) & 1; }
u8 Session_GetByte(u32 index) { return index < sizeof session_words().data ? session_words().data[index] : 0; }
u8* Session_NameRecord(u32 index) {
    SessionWords& s = session_words();
    // Mode 3 uses the second group of four records, so index 2 gives record 6 there and record 2
    // otherwise.
    const u32 set = s.mode == 3 ? 4 : 0;
    return index < 4 ? s.names[set + index] : nullptr;
}
void Session_SetWordA() { session_words().wordA = 1; }
void Session_SetWordB() { session_words().wordB = 1; }
void Session_SetMode(u32 mode) { session_words().mode = static_cast<u8>(mode); }

bool IsNotDownloadChild() {
    u16 boot = 0;
    std::memcpy(&boot, reinterpret_cast<const void*>(std::uintptr_t{kSharedBootType}), 2);
    return boot != 2 && session_words().downloadByte == 0;
}

u32 SpriteAnim_SetFrame(SpriteAnim* anim, u32 index) {
    // Failing here or on null frames returns 0 before any write, so the current frame stays
    // intact.
    if (!anim || index >= anim->count) return 0;
    const SpriteAnimFrame* frames = p32_widen<const SpriteAnimFrame>(anim->frames);
    if (!frames) return 0;
    anim->current = static_cast<u16>(index);
    anim->definition = frames[index].definition;
    anim->duration = frames[index].duration;
    // Setting the frame already showing also restarts its time.
    anim->timer = 0;
    return 1;
}

void SpriteAnim_Restart(SpriteAnim* anim) { SpriteAnim_SetFrame(anim, 0); }
