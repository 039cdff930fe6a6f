// What the scene base and the level changes use of services beside them: the
// faders and stage wipes, the window wipe, the 3D set-up helpers, the sound
// entry points, the cutscene scripts, the minigame menu's state, the record
// table of the save data, the level's course numbers, the player's character
// and the soft-reset latch. Their owners provide the bodies; until then the
// stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"
#include "render/twod/twod_services.h"
#include "src/save/save_data.h"
// The 3D set-up helpers (G3::ResetGeometry, G3::InitDefaultState) are built:
// their own header declares them.
#include "src/g3d/g3.h"

struct Fader;
struct FaderColor;
struct FaderBrightness;
struct HalFaderWipe;

// ---- Faders (the ten-slot interface, called through the fader's table) ----
namespace FaderOps {
bool IsAtStart(Fader* f);
bool IsAtEnd(Fader* f);
bool IsBetweenStartAndEnd(Fader* f);
bool SetForwardTime(Fader* f, u32 frames);
bool SetBackwardTime(Fader* f, u32 frames);
void SetToStart(Fader* f);
void SetToEnd(Fader* f);
// The record's value (0..4096) and fade-kind word.
void SetValue(Fader* f, s32 value);
void SetFadeKind(Fader* f, u16 kind);
}  // namespace FaderOps
// The default fader (a FaderColor), the reset fader (a FaderBrightness), the
// current fader (null for none), the stage's mesh wipe n (0..6) and the frame
// pass's override.
FaderColor* default_fader();
FaderBrightness* reset_fader();
// The reset-fade pointer: null, or the reset fader once the soft reset's fade
// has started. It is the fader state's own word, the one the frame's fader
// pass reads to advance the reset fader.
Fader* reset_fade();
void reset_fade_set(Fader* f);
void* game_current_fader();
HalFaderWipe* stage_wipe(int n);
void fader_override_set(Fader* f);
namespace Scene {
void SetFaders(Fader* f);
void SetDefaultFader();
void ResetHardwareRegisters();
}  // namespace Scene
void InstallStageWipeAtStart(int n);

// ---- The global window wipe (dWipe_c) ----
// Stops the window effect when it runs, then resets the wipe (the window
// wipe's own, src/fader/wipe.cpp).
void wipe_soft_reset();

// ---- 2D set-up ----
namespace GX {
void SetGraphicsMode(u32 disp_mode, u32 bg_mode, u32 bg0_is_3d);
}

// ---- Sound ----
namespace Sound {
void ResetMusicVolume();
u32 GetOutputMode();
void SetOutputMode(u32 mode);
// PlayBank2: hosting/message/message_services.h.
}  // namespace Sound
struct LoopingSoundTable;
LoopingSoundTable* looping_sound_table();
void LoopingSound_StopAll(LoopingSoundTable* table);

// ---- Cutscene scripts ----
void* cutscene_script_running();
void EndTarkoScriptNow();

// ---- Others ----
// The minigame menu's two state bytes.
u8* minigame_menu_state();
// The record table's halfword setter (the sound library's player-group limit,
// hal/sdat/snd_player.h); the ten (record, value) pairs the soft reset
// restores are the game's data ("framework.soft_reset_pairs").
void Table28_SetHalfword(u32 record, u16 value);
// GetCourseOfLevel: src/save/save_data.h.
// The player table's current-character byte (low two bits; its wipe after a
// star is a byte of the game's data, "framework.character_wipes").
u8 game_current_character_byte();
// The frame step's soft-reset latch.
u8 soft_reset_latch();
void soft_reset_latch_clear();

// ---- The scene runs (hal/level) ----
// The scenes' shared BeforeBehavior body: the game's, then the live scene and
// the kill request.
struct fBase_c;
bool scene_before_behavior_body(fBase_c* scene);

// The counters of the counting seats that the end-of-run report prints.
struct SceneSlotCounters {
    u32 init, behavior, render, cleanup, pending_destroy, render_noop, d2, d0;
};
struct SceneRunCounters {
    SceneSlotCounters title, starsel, gameover, dbglvlsel;
    u32 before_behavior_asked, before_behavior_opened, before_render_asked, before_render_opened, after_behavior;
    u32 face[4];
    u32 face_wrong_block;
    u32 init_noop;
};
SceneRunCounters& scene_run_counters();
