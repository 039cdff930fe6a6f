// Stand-ins for the game's faders and the screen fades until they are built:
// there is no current fader, no brightness fade is on, and the colour fader and
// the fade mode change nothing.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/static_init.h"
#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK void* game_current_fader() { return nullptr; }
WEAK void* game_current_fader_record() { return nullptr; }
WEAK void* fader_wipe_table(void*) { return nullptr; }

WEAK void display_fade_mode_set(u32) {}
WEAK int ReadMasterBrightness(int*, int*) { return 0; }
WEAK void color_fade_start(int, int, int) {}

// No wipe record or fader table is made before main; the walk's fader check
// finds no table seated.
WEAK void wipe_record_init() {}
WEAK void seat_wipe_class_table() {}
WEAK void seat_fader_tables_checked() {}
WEAK FaderCheckFacts fader_check_facts() { return {}; }
WEAK void wipe_draw() {}
WEAK void hal_fader_wipe_make(int) {}
WEAK void hal_fader_wipe_destroy(int) {}

// The soft reset has no brightness fader of its own; a brightness fade is
// always at its end.
WEAK void* soft_reset_brightness_fader() { return nullptr; }
WEAK void fader_brightness_set_forward_time(void*, u32) {}
WEAK u32 fader_brightness_is_at_end(void*) { return 1; }

// The scene base's faders: there is no fader object, and a missing fader counts
// as at its end (the screen is covered), never at its start or between, so a
// scene change goes ahead at once; setting a fader changes nothing, and no
// stage wipe is installed.
WEAK bool FaderOps::IsAtStart(Fader*) { return false; }
WEAK bool FaderOps::IsAtEnd(Fader*) { return true; }
WEAK bool FaderOps::IsBetweenStartAndEnd(Fader*) { return false; }
WEAK bool FaderOps::SetForwardTime(Fader*, u32) { return true; }
WEAK bool FaderOps::SetBackwardTime(Fader*, u32) { return false; }
WEAK void FaderOps::SetToStart(Fader*) {}
WEAK void FaderOps::SetToEnd(Fader*) {}
WEAK void FaderOps::SetValue(Fader*, s32) {}
WEAK void FaderOps::SetFadeKind(Fader*, u16) {}
WEAK Fader* default_fader() { return nullptr; }
WEAK Fader* reset_fader() { return nullptr; }
WEAK Fader* stage_wipe(int) { return nullptr; }
WEAK void fader_override_set(Fader*) {}
WEAK void Scene::SetFaders(Fader*) {}
WEAK void Scene::SetDefaultFader() {}
WEAK void InstallStageWipeAtStart(int) {}

// The global window wipe never runs.
WEAK bool dWipe_c_IsWindowEffectRunning() { return false; }
WEAK void dWipe_c_StopWindowEffect() {}
WEAK void dWipe_c_Reset() {}
