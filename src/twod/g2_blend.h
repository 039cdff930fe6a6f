// The blend registers of the 2D engines as game code sets them: brightness
// fades and alpha blending, written into a register pair (BLDCNT, with BLDY 4
// bytes after it) or a combined BLDCNT|BLDALPHA word.
//
// Start and stop: none. State: none of its own. Registers: BLDCNT, BLDALPHA and
// BLDY of either engine (0x04000050 / 0x04001050 and the words after them),
// through the register layer. Game thread.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kMainBlend = 0x04000050;  // BLDCNT of engine A; BLDY at +4
inline constexpr u32 kSubBlend = 0x04001050;   // BLDCNT of engine B; BLDY at +4

namespace G2 {
// A negative value darkens (BLDCNT = planes | 0xC0, BLDY = -value), any other
// brightens (planes | 0x80, BLDY = value). Returns the register pair.
u32 SetBlendBrightness(u32 reg_pair, u32 planes, s32 value);
// Keeps the target planes and turns a brightening effect into darkening (or
// back) to match the value's sign; BLDY = |value|.
void AdjustBlendBrightness(u32 reg_pair, s32 value);
// Stores the BLDCNT|BLDALPHA word of an alpha blend, planes1 | 0x40 |
// planes2 << 8 | eva << 16 | evb << 24, at `out`; returns `out`.
u32 SetBlendAlpha(u32 out, u32 planes1, u32 planes2, u32 eva, u32 evb);
}  // namespace G2

// When the engine's BLDCNT effect is brightness up or down and its BLDY level
// (above 16 counts as 16) is not 0: the level and whether it brightens, and
// true; otherwise false. Either pointer may be null.
bool ReadBlendBrightness(int* level, bool* brightening);
bool ReadBlendBrightnessSub(int* level, bool* brightening);
