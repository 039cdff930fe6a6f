// The title engine's core: the entry points the title scene calls once a
// frame (init, step, render, the display callback's draw hook, teardown), the
// screen machine that runs the title screen, the drawing toy's screens and the
// file select, and the exit protocol that reports the player's choice to the
// scene as one exit code.
//
// Exit codes the scene acts on: 1 at once (no fade), 2 restart the title,
// 3-5 start save file 0-2, 6 the versus entry, 7 the minigame menu; the step
// returns them once the screen has faded out (the exit flag).
//
// Start: TitleEngine::Init makes the record and every part. Stop:
// TitleEngine::Teardown frees them and gives back the resume word, which the
// scene keeps in the file select's summary table for the next title scene.
// State: the record pointer and the ready flag in an image band (see
// engine_record.h); the record in the engine's heap. Game thread only; the
// draw hook runs inside the display callback and only while the ready flag is
// set.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/resources.h"

namespace title {

// The front end's six services, in table order, as the scene hands them to
// the engine's init (32-bit entry points).
struct TitleServiceTable {
    Fn32<Engine::AllocHook> alloc;
    Fn32<Engine::FreeHook> free;
    Fn32<Engine::HeapCheckHook> largest_free;
    Fn32<TitleFiles::Loader> load_file;
    Fn32<TitleFiles::Unloader> free_file;
    Fn32<SystemCommandFn> system_command;
};
static_assert(sizeof(TitleServiceTable) == 24);

// The screens of the screen machine.
enum TitleScreenId : s32 {
    kScreenTitle = 0,
    kScreenToDrawing = 1,
    kScreenToyPlay = 2,
    kScreenToyDraw = 3,
    kScreenToyBack = 4,
    kScreenFileSelect = 5,
    kScreenRestart = 6,
};

// The resume word's bits: bit 0 the resume bit, bits 1-2 face 0's prepared
// drawing variant, bits 3-4 face 1's.
inline constexpr u32 resume_word(u32 resume_bit, u32 variant0, u32 variant1) {
    return (resume_bit & 1) | (variant0 & 3) << 1 | (variant1 & 3) << 3;
}

namespace TitleEngine {
// Makes the record and its parts; `resume` is the resume word's address in the
// summary table. Returns 1.
u32 Init(const TitleServiceTable* services, u32* resume);
// One frame of input: returns the exit code once the exit flag is set, or
// when it is 1; else 0.
u32 Step(s32 touch_x, s32 touch_y, u32 touch_down, u32 touch_w4, u32 keys);
// The frame's 3D and 2D passes. Returns 1.
u32 Render();
// The display callback's part (only while the ready flag is set). Returns 1.
u32 DrawHook();
// Frees everything and returns the resume word.
u32 Teardown();
// The run reset of the init and of the title screen's entry.
void ResetRun();
}  // namespace TitleEngine

// The menu choice: stores the exit code, fades the title sounds and asks the
// top cursor for the state that fades the screen out. The host's start-up
// shortcuts call it too.
void func_ov007_020aec94(u32 choice);
// A press on save file 0-2, by the current top state.
void func_ov007_020b6134(u32 file);

}  // namespace title
