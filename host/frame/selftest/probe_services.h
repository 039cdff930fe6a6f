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
// The death-plane step, the collision, surface, swing, bounce and animation
// views of the player and the climb's tree seat: src/player/player_host_views.h.
// The versus release flag the swing state waits for.
void player_versus_release_set(void* player);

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

