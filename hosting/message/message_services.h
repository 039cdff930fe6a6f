// What the message box step uses of the game beside it: its text layer and
// advance test, the layout's width and the box's sprites (src/message), the 2D
// engine's sprite drawer, the interface sounds and the current player's input
// words. Their owners provide the bodies; where one is not built yet, a
// stand-in in seams/display_2d.cpp or seams/sound_entry_points.cpp does.
#pragma once

#include "hosting/message/message_box.h"
#include "hosting/types.h"

namespace Sound {
// Plays an interface sound of the second bank by id (the game's sound entry
// point; the sound library reaches it too).
void PlayBank2(u32 id);
}  // namespace Sound

// The usable line width in pixels of a text layout (its 16-bit width field);
// 0 for none, or for one that does not lie in the loaded message bank.
u16 text_layout_width(const void* layout);

namespace Text {
// Measures the current line into the state's measured width (argument 0: the
// first width table).
u32 MeasureLine(u32 second_table);
// Draws the current line, counts it on the page and moves the state on.
void DrawLine();
// Copies the drawn line's glyphs into the text layer at the bit offset.
void BlitLineGlyphs(u32 bit_offset);
// One of the 16 steps of the text layer's line scroll.
void ScrollLineStep();
}  // namespace Text

namespace Message {
// Whether the current player pressed the button that advances or confirms a
// message (by input mode); non-zero means confirm.
u32 CheckAdvanceInput();
}  // namespace Message

namespace OAM {
// Appends a sprite definition's entries to the engine's sprite list (engine 0
// the main screen) at x, y; affine only when the scale is not 4096 by 4096 or
// the angle not 0.
void DrawSprite(s32 engine, const void* definition, s32 x, s32 y, s32 palette, s32 priority, s32 scale_x,
                s32 scale_y, s32 angle, s32 obj_mode);
}  // namespace OAM

// The sprite definitions of the box: the choice cursor's two blink frames and
// the page arrow's frame for each arrow kind (0 or non-zero).
const void* message_cursor_sprite(u32 frame);
const void* message_arrow_sprite(bool alternative_kind);

// What the step reads of the game's per-player words (the game's current
// player selects the entry) and its clocks.
struct MessageBoxInput {
    s16 stick_x, stick_y;
    u16 pressed;        // newly pressed buttons: 0x10 right, 0x20 left, 0x40 up, 0x80 down
    u8 touching;        // the stylus is down
    u8 just_touched;    // ... since this frame
    u8 touch_y;         // its y coordinate
    u8 control_mode;    // non-zero keeps the direction buttons from moving a choice
    u8 player_status;   // bit 7: the box may be advanced by the player
    u8 versus_mode;     // 2 in the versus mode's boxes
    u32 frame_counter;  // the game's frame counter
    u32 frame_step;     // game ticks per displayed frame
};
MessageBoxInput message_box_input();
