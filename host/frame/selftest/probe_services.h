// What the frame loop's probes read and do of the game beyond the self-test's
// own needs (selftest_services.h): the player's forced states and its collision
// and surface records, the level's stars, exits and doors, the coin writers,
// the course harness, the game
// camera as the probes print it and the pause state. They belong to the
// player, the Stage, the camera and the pause menu; until those
// are built, stand-ins in seams/ (player.cpp, stage.cpp, camera.cpp,
// pause_menu.cpp)
// answer "none".
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/camera/camera_services.h"
#include "src/pause/pause_services.h"
#include "src/player/player_host_views.h"

// ---- The player ----

// The player states the probes enter (ProbeState, player_probe_state):
// src/player/player_host_views.h.
// The game's death-plane step on the player.
void player_hit_death_plane(void* player);
// The player's collision slots, cylinder, speed and wall record.
struct PlayerCollisionView {
    u32 slots[4];       // the collision slot words
    s32 radius, height; // the body cylinder, 20.12
    s32 speed[3];       // x, y, z, 20.12
    u32 wall[4];        // the wall record's words
};
bool player_collision_view(void* player, PlayerCollisionView* out);
// The surface under the player and the water it stands in.
struct PlayerSurfaceView {
    bool on_ground;
    u32 floor_kind;     // the floor triangle's attribute word
    s32 floor_y;        // 20.12
    bool water;         // a water surface is known for the player's place
    s32 water_y;        // 20.12
    bool in_water;
};
bool player_surface_view(void* player, PlayerSurfaceView* out);
// Seats the tree cylinder nearest the player for the climb; false without one.
bool player_seat_nearest_tree(void* player);
// The swing state's step, whether its victim is still pinned and its angular
// speed; the versus release flag it waits for.
bool player_swing_view(void* player, u32* step, bool* pinned, s32* angular_speed);
void player_versus_release_set(void* player);
// The bounce state's step and the player's vertical scale (20.12).
bool player_bounce_view(void* player, u32* step, s32* scale_y);
// The player's jump timing and bone animation words as the jump and bone
// probes print them: the state's frame counter, its vertical speed, whether it
// is airborne, the body animation's frame and length and its first bone's
// rotation.
struct PlayerAnimProbeView {
    int state_frame;
    s32 vertical_speed;
    bool airborne;
    s32 anim_frame;
    u32 anim_length;
    s16 bone_rotation[3];
};
bool player_anim_probe_view(void* player, PlayerAnimProbeView* out);

// ---- The level ----

// The level's power stars, exits and doors (place in 20.12).
struct LevelMarkView {
    int index;
    u32 id;        // the star's number, the exit's destination level, the door's kind
    int param;     // the exit's entrance, the door's destination
    s32 pos[3];
};
int level_star_views(LevelMarkView* out, int capacity);
int level_exit_views(LevelMarkView* out, int capacity);
int level_door_views(LevelMarkView* out, int capacity);
// Gives a player coins through the game's own coin writer.
void player_coins_give(int player, int count);

// ---- The course harness ----

// One frame of a named course scenario (`value` "coin", "hurt", ..., or the
// name, a comma and the frame it begins at); false for a name the harness
// has no scenario for.
bool course_scenario_step(const char* name, int frame, void* player);
// The HUD watch: one "[hud]" line whenever the counters the HUD shows change.
void hud_watch_step(int frame);
// The course harness's sound probe.
void course_sound_probe();

// The camera's probe view is the camera's (src/camera/camera_services.h).

