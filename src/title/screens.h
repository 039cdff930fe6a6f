// The title engine's screens as the screen machine runs them: the title
// screen (screen 0) and the file select (screen 5), each an entry handler run
// when the screen is entered and a step handler of its top states, and the
// helpers the two share with the engine core.
//
// Start and stop: nothing of their own; every part they use is the engine
// record's. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct TitleEngineRecord;
struct TitleCamera;

namespace TitleScreen {
// Entered from screen `from` (-1: the engine's first screen).
void Enter(s32 from);
void Step();
// Background widgets 1 and 6 (the title's two text layers) off screen.
void HideWidgets();
}  // namespace TitleScreen

namespace FileSelectScreen {
void Enter();
void Step();
// The three files' star totals into the menu context.
void CountStars();
// The file choice's reset of the top states 0, 1, 3, 7 and 9.
void ResetChoice();
}  // namespace FileSelectScreen

namespace TitleFace {
// Face animation n from the frame (a cross-fade over `blend` frames when
// above 0), with its texture animations and the part figures.
void Animate(s32 n, s32 frame, s32 blend);
// The face model's joint animation frame and frame count (0, 0 without one).
s32 AnimFrame();
s32 AnimLength();
}  // namespace TitleFace

namespace TitleCameras {
// The item camera's reset: its defaults, distance 0x8000, half field of view
// 1242 and scale 4795, orbited, its view rebuilt and its projection applied.
void ResetItemCamera();
// Orbit, view matrix and the viewport and projection of a camera.
void Apply(TitleCamera* camera);
}  // namespace TitleCameras

// The engine's one-shot flag 0 ("a press or a transition holds other input").
void engine_hold(bool on);
// Asks the engine's top, screen or page cursor for a state.
void ask_top(s16 state);
void ask_screen(s16 screen);
void ask_page(s16 page);

}  // namespace title
