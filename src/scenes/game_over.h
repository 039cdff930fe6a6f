// The game over scene (scene 8): eight letters slide in from both sides onto
// the upper screen, then the lower screen offers two rows: start the file
// again, or go back to the title. Its own slots are InitResources, Behavior
// and Render; everything else is the scene base's.
//
// Start: the scene's InitResources. State: the scene record. The letter
// positions, the rows' map offsets and the letter sprites are the
// cartridge's data in the console image (gameover_scene_data).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/scene.h"

inline constexpr int kGameOverLetters = 8;

struct dScGameOver_c : dScene_c {
    s16 letterX[kGameOverLetters];
    s16 letterY[kGameOverLetters];
    s16 letterTimer[kGameOverLetters];
    s16 spare[kGameOverLetters];
    u8 choiceState;  // 0 waiting, 1 chosen
    u8 cursor;       // 0 the first row, 1 the second
    u8 confirmCountdown;
    u8 blinkTimer;
    u8 phase;        // 0 letters moving, 1 waiting, 2 the menu
};

// The scene's cartridge data, read by key from the game's data: start and
// target x of each letter, the map offsets of the two rows and the letter
// sprite definitions (console addresses); null fields are tables this build
// does not bind, and false when it binds none of them.
struct GameOverData {
    const s16* startX;
    const s16* targetX;
    const u16* rowOffsets;
    const P32<const void>* sprites;
};
bool gameover_scene_data(GameOverData* out);

inline constexpr u16 kGameOverScene = 8;

// The factory: the scene record from the game heap with the class's table and
// flags 0x05; null when the heap is full.
fBase_c* dScGameOver_c_factory();

s32 cshim_dScGameOver_c_InitResources(dScGameOver_c* self);
s32 cshim_dScGameOver_c_Behavior(dScGameOver_c* self);
s32 cshim_dScGameOver_c_Render(dScGameOver_c* self);
