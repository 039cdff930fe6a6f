// What the Stage table's bodies use of the Stage class and the game's words,
// which are not all built yet. Their owners provide the bodies; until then the
// stand-ins in seams/stage.cpp do.
#pragma once

#include "hosting/types.h"

struct Stage;
struct Model;

// The Stage's own methods (receiver first).
s32 Stage_CleanupResources(Stage* stage);
bool Stage_BeforeInitResources(Stage* stage);
// The Stage's initialisation hand-off after the level boot (-2: done).
s32 Stage_InitHandoff(Stage* stage);
// The Stage frame (slot 6) and render (slot 9).
s32 Stage_Frame(Stage* stage);
s32 Stage_Render(Stage* stage);
void Stage_Dtor(Stage* stage);
// The level model's two passes around the shadow volumes: the opaque
// materials first, the translucent ones after.
void Stage_RenderLevelOpaque(Stage* stage);
void Stage_RenderLevelTranslucent(Stage* stage);

// What the teardown reads of the Stage.
struct StageMembers {
    void* collision_world;  // +0x91c
    Model* skybox;          // null without a skybox
    u32* transformers;      // the per-area texture-transformer words
    u32 transformer_stride = 1;  // words from one area's transformer word to the next
};
StageMembers stage_members(Stage* stage);

// The game's word that points at the Stage's area texture-transformer array.
u32& game_transformer_array_word();

// The game's fader-wipe pool pointer.
u32& game_fader_wipe_pool_word();
// The current level's area count (from the level's root record).
u32 stage_level_area_count();
// The collision world's level collision file data.
void* collision_world_file_data(void* world);
// The host's freeing bodies that stand in the copied tables' word 1.
u32 host_model_free_entry();
u32 host_transformer_free_entry();

// ---- The level bring-up (hal/level) ----
// The level boot itself, which the Stage's slot 0 runs with the stored
// arguments before the game's Stage::InitResources; returns the level record.
void* level_boot(void* collider, int spawn);
void level_boot_stored_args(void** collider, int* spawn);
void level_boot_result_store(void* record);
// Forgets the captured collision image when the Stage's own teardown freed it.
int level_kcl_forget(void* image);
// Set while the crossing waits for the game's own teardown of the Stage.
bool crossing_running();
// Set while the star-select interlude runs.
bool starsel_interlude_running();
