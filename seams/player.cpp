// Stand-ins for the game's player until it is built: there is no player actor,
// the position and the reports are zero, and every setter and step does
// nothing. (The player count and this console's index are the level set-ups',
// src/level/player_count.cpp.)

#include "host/frame/selftest/selftest_services.h"
#include "hal/boot/small_game_routines_services.h"
#include "hal/level/level_diagnostics_services.h"
#include "hal/sdat/sound_game_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/actors/actor_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/entries/entries_services.h"
#include "host/frame/stats/stats_services.h"
#include "host/frame/input/input_step_services.h"
#include "render/twod/twod_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/brick_block.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/stage/stage_services.h"
#include "src/pause/pause_services.h"

WEAK void player_camera_prepare(void*) {}

WEAK void player_model_update(void*) {}

WEAK void player_flag_set(void*, bool) {}

// The player faces angle 0.
WEAK u16 player_facing_angle(void*) { return 0; }
// The player cannot look.
WEAK bool player_can_look(void*) { return false; }

WEAK bool game_player_present(int) { return false; }


// The Player's main step: no state bytes and no step table.
WEAK PlayerStepBytes player_step_bytes(void*) { return {0, 0, 0}; }
WEAK const u32* player_step_table() { return nullptr; }


// The player's attacks are crouch kicks, which break no block.
WEAK u8 player_attack_kind(const Player*) { return 3; }

// The self-test's clip, head-word and ambient-sound lines read nothing.
WEAK bool selftest_clip_view(SelftestClipView*) { return false; }
WEAK bool head_watch_words(u32*) { return false; }
WEAK int ambient_sound_views(AmbientSoundView*, int) { return 0; }

// No collision or surface record: the probes that read them say so.
WEAK void player_hit_death_plane(void*) {}
WEAK bool player_collision_view(void*, PlayerCollisionView*) { return false; }
WEAK bool player_surface_view(void*, PlayerSurfaceView*) { return false; }
WEAK bool player_seat_nearest_tree(void*) { return false; }
WEAK bool player_swing_view(void*, u32*, bool*, s32*) { return false; }
WEAK void player_versus_release_set(void*) {}
WEAK bool player_bounce_view(void*, u32*, s32*) { return false; }
WEAK bool player_anim_probe_view(void*, PlayerAnimProbeView*) { return false; }
WEAK void course_sound_probe() {}


