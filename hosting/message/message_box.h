// hosting/message: the message box step, the C entry message_box_next by
// which the game advances its dialogue box by one step: a line drawn or its
// glyphs copied, one step of a line scroll, a two-way or three-way choice
// moved or confirmed, a page end or the last page waiting for the player with
// its blinking arrow. The step works on the message system's state in the
// game's image and calls only the game's text, sprite and sound layers and the
// per-player input words, all through hosting/message/message_services.h.
// No start or stop: the step keeps nothing of its own; the game's opener sets
// the state up and runs the step until the first page is laid out, and the
// system layer's per-frame message update runs it once a frame. It hooks no
// register.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

// The message system's state as the step reads and writes it.
enum MessageBoxStateValue : u8 {
    kMessageDrawLine = 1,      // draw a line
    kMessageCopyGlyphs = 2,    // copy the measured line's glyphs
    kMessageScroll = 3,        // one step of the line scroll
    kMessageChoiceAcross = 4,  // two-way choice, left and right
    kMessageChoiceUpDown = 5,  // two-way choice, up and down
    kMessageChoiceThree = 6,   // three-way choice, up and down or the stylus
    kMessagePageEnd = 7,       // page end: wait for the player
    kMessageLastPage = 8,      // last page: wait, then close
    kMessageClosed = 9,
};

struct MessageBoxState {
    u8 state;           // MessageBoxStateValue; other values do nothing
    u8 line_offset;     // horizontal pixel offset of the line being drawn
    u8 scroll_counter;  // steps of the current line scroll, 0..16
    u8 glyph_offset;    // bit offset handed to Text::BlitLineGlyphs
    u8 measured_width;  // the current line's width from Text::MeasureLine
    u8 choice;          // cursor: 0..1 in states 4 and 5, 0..2 in state 6
    u8 answered;        // 1 once a choice is confirmed or the last page closed
    u8 answer;          // the confirmed choice + 1
    P32<const void> layout;  // the current text layout (its width: text_layout_width)
    u8 origin_x, origin_y;   // reference point of the cursor
    u8 arrow_x, arrow_y;     // the arrow's position in 2-pixel units
    u8 cursor_row;           // row (16-pixel units) of the choice across
    u8 choice_offsets[3];    // per choice: x offset (state 4) or row (states 5, 6)
    s16 stylus_anchor;       // the stylus y that stands for choice 0
    s16 stylus_travel;       // how far the stylus is below the anchor, 0..16
    u8 advance_request;      // an advance the game asked for without a button
    u8 new_page;             // 1 once a page was advanced
    u8 page_line_count;      // lines drawn on this page (counted by Text::DrawLine)
    u8 arrow_kind;           // selects the arrow's frames and the closing sound
    u32 page_count;          // pages advanced
};
static_assert(sizeof(MessageBoxState) == 32);

// The message system's state, in the game's image.
MessageBoxState& message_box_state();

// The sounds of the step (Sound::PlayBank2).
constexpr u32 kMessageSoundCursor = 150;
constexpr u32 kMessageSoundPage = 20;
constexpr u32 kMessageSoundClose = 5;
constexpr u32 kMessageSoundCloseAlt = 33;  // with a non-zero arrow kind

// One step of the message box. The receiver is not used.
void message_box_next(void* receiver);
