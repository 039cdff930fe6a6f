// The message system's words of the game's image: the text flags word, the
// confirm-mode byte and the background offset cache. They live in one band of
// the console image (src/message/message_words.cpp), so a savestate carries
// them; all are zero at start.
#pragma once

#include "hosting/types.h"

// The game's text flags word: its top bit is set while a text box is shown.
u32& text_flags_word();
// The message system's confirm-mode byte (1: only Select and Start advance a
// box); the game over sets it.
u8& message_input_byte();
// The background offset cache: three (x, y) scroll pairs (0 engine-A BG1, 1
// engine-A BG3, 2 engine-B BG1) that the 2D layer's vertical-blank update
// writes into the scroll registers.
struct BgOffsetPair {
    s16 x, y;
};
inline constexpr int kBgOffsetPairs = 3;
BgOffsetPair* bg_offset_cache();
