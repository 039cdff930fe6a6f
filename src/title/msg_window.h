// The title engine's message window on the touch screen: a framed box that
// grows open, prints its message, holds, waits and shrinks closed, for the
// notices and questions of the title and the file select (no data, copying,
// erasing, overwrite or erase this file, damaged save data). Its frame is a
// 9-slice tile map shown on one billboard; its text is drawn into text layer
// 0 and shown on a second.
//
// Start: MsgWindow::Init (the engine's init). Stop: MsgWindow::Delete. State:
// the window's words and its frame map in an image band; the billboards on
// the engine's heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

namespace title {

struct Billboard;
struct TitleCamera;
struct Texture;

struct MsgWindowState {
    enum : u32 { kOpening = 0, kHolding = 1, kShown = 2, kClosing = 3, kIdle = 4 };
    u32 state;
    u32 message;
    u32 frames;
    s32 open;  // 0..4096
    u32 text_drawn;
    u32 answer;  // 1 asked, 2 yes, 3 no
    u32 text_row;
    u32 language;
    P32<Billboard> frame;
    P32<Billboard> text;
    P32<const TitleCamera> camera;
    u16 columns, rows;  // of the frame map
    u16 map[25 * 13];
};

namespace MsgWindow {
inline constexpr u32 kMessages = 13;
inline constexpr u32 kLanguages = 6;
inline constexpr s32 kTextAt = 2800;
inline constexpr u32 kTextLayer = 0;

void Init(const TitleCamera* camera, Texture* panel, u32 language);
// The message id of number n; opens the window for n 1-12. A number past the
// table opens nothing (one line) and gives 0.
u32 Show(u32 n);
void Close();
// The answer word: 2 yes, 3 no (set by the answer items).
void SetAnswer(u32 answer);
bool IsShown();
bool IsBusy();
void Step();
void Draw();
u32 Message();
void Delete();
MsgWindowState& State();
}  // namespace MsgWindow

}  // namespace title
