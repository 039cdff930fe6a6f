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
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"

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

    s32 InitResources();
    s32 Behavior();
    s32 Render();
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

// Its own slots count into the run's game-over counters; its cleanup is the
// step that answers 1; its destructors are the scene base's, and word 0 is
// noted after the complete one (the run's report prints it).
struct dScGameOver_c_scene_row : SceneRow {
    using cls = dScGameOver_c;
    static constexpr int id = kGameOverScene;
    static constexpr const char* table_key = "scenes.tables.game_over";
    static constexpr const char* scene_name = "SCENE_GAMEOVER";
    static constexpr int module = 3;
    static constexpr u32 clear_from = sizeof(dScene_c);
    static SceneSlotCounters& counters() { return scene_run_counters().gameover; }
    using C = SceneSlotCounters;
    using own = OwnSlots<Counted<slot::InitResources, &C::init, &dScGameOver_c::InitResources>,
                         CountedReturns<slot::CleanupResources, &C::cleanup, 1>,
                         Counted<slot::Behavior, &C::behavior, &dScGameOver_c::Behavior>,
                         Counted<slot::Render, &C::render, &dScGameOver_c::Render>,
                         Counted<slot::CompleteDestructor, &C::d2, &dbase_complete>,
                         Counted<slot::DeletingDestructor, &C::d0, &dbase_deleting>>;
    static constexpr bool notes_table_after = true;
};
