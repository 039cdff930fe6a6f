// The centred message box of the main screen that the yes/no questions of the
// castle, the stars and the switches open: the message's box laid out on the
// text layer (engine-A BG3), its first page drawn, and the scene behind it
// darkened through window 0 while the text is not.
//
// Start: StartMessageBox opens it; the message box step (message_box_next)
// runs it on from there. State: the text box's and the message box step's
// own records, and the box's open words (a band of the image). Registers: engine A's display control, window 0, the window
// masks and the blend registers, through the register layer. Game thread.
#pragma once

#include "hosting/types.h"

// Opens message n. A message the bank does not hold, or whose entry lies past
// the file, opens nothing (one line).
void StartMessageBox(u16 n);

// The layout of a message of `width` pixels and `lines` lines: its columns
// in tiles and its left and top edges in pixels.
struct MessageBoxLayout {
    s32 columns;
    s32 left;
    s32 top;
};
MessageBoxLayout message_box_layout(u32 width, u32 lines);

// The message box's open words, game words of the image: its 16-bit timer
// and the two box-open flags.
struct MessageBoxOpenWords {
    u16* timer;
    u8* open[2];
};
MessageBoxOpenWords message_box_open_words();

// Whether a message is open: one Message::Open opened, until its window has
// closed (the text box's opening byte), or the message box, until its step
// closes it (the box's first open flag).
bool text_box_open();

// What the talking actors read of the open message: whether one is open, the
// box step's state (7 a page waits, 9 closed) and the confirmed answer (1-3).
struct TextBoxView {
    bool open;
    u8 mode;
    u8 answer;
};
TextBoxView text_box_view();

// The box's step, once a frame: the message box step runs while the box is
// open; true while the message shows. When the message closes, the first open
// flag is cleared and the answer is false.
bool MessageBox_Step();
