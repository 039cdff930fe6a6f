// The start-up's level steps noted on their way to their own bodies (the
// linker routes them here first: tests/CMakeLists.txt and
// cmake/BuildTables.cmake list them): the Stage's build and its collision
// mesh, the scene root's seat, the level boot and its model file, the boot
// timings and their line, the scene-tree report, the level dump, the
// collision summary, the debug spawn, the spawn census, the area summary, the
// crossing frame's seat and the editor channel. Included by one file of each
// program that notes them.
#pragma once

#include <string>
#include <vector>

#include "src/player/player_table.h"
#include "test_wraps.h"

namespace {

// The calls noted, in order.
std::vector<std::string> g_calls;
// What the steps answered: the Stage, its collision mesh, the level record.
void* g_stage = nullptr;
void* g_collider = nullptr;
void* g_level = nullptr;
unsigned g_level_model_file = 0;
bool g_negative_time = false;
// A build that makes no Stage (the case of a program without one).
bool g_no_stage = false;

std::string ptr(const void* p) {
    return !p ? "null" : p == g_stage ? "stage" : p == g_collider ? "collider" : p == g_level ? "level"
         : p == game_player_actor(0) ? "player" : "?";
}
void call(const std::string& what) { g_calls.push_back(what); }

}  // namespace

// The Stage, the level boot, the boot timings and the summaries: noted on
// their way to their own bodies.
extern "C" {
void* REAL_stage_build();
void* WRAP_stage_build() {
    call("stage_build");
    if (g_no_stage) return nullptr;
    g_stage = REAL_stage_build();
    return g_stage;
}
void* REAL_stage_collision_mesh(void* stage);
void* WRAP_stage_collision_mesh(void* stage) {
    g_collider = REAL_stage_collision_mesh(stage);
    call("stage_collision_mesh " + ptr(stage));
    return g_collider;
}
void REAL_level_scene_root_seat(int seat_root);
void WRAP_level_scene_root_seat(int seat_root) {
    call("scene_root_seat " + std::to_string(seat_root));
    REAL_level_scene_root_seat(seat_root);
}
void* REAL_level_boot_run(void* collider, int spawn);
void* WRAP_level_boot_run(void* collider, int spawn) {
    call("level_boot_run " + ptr(collider) + " " + std::to_string(spawn));
    g_level = REAL_level_boot_run(collider, spawn);
    return g_level;
}
unsigned REAL_level_model_handle(void* level);
unsigned WRAP_level_model_handle(void* level) {
    g_level_model_file = REAL_level_model_handle(level);
    call("level_model_handle " + ptr(level));
    return g_level_model_file;
}
void REAL_lvl_perf_add(int index, double ms);
void WRAP_lvl_perf_add(int index, double ms) {
    call("lvl_perf_add " + std::to_string(index));
    if (ms < 0) g_negative_time = true;
    REAL_lvl_perf_add(index, ms);
}
void REAL_lvl_perf_report();
void WRAP_lvl_perf_report() {
    call("lvl_perf_report");
    REAL_lvl_perf_report();
}
void REAL_stage_tree_report(void* actor, const char* label);
void WRAP_stage_tree_report(void* actor, const char* label) {
    call("stage_tree_report " + ptr(actor) + " " + label);
    REAL_stage_tree_report(actor, label);
}
}

// The level dump, the collision summary, the debug spawn, the spawn census,
// the area summary, the crossing frame's seat and the editor channel: noted on
// their way to their own bodies (the linker routes them here first).
extern "C" {
void REAL_collision_dump(void* collider);
void WRAP_collision_dump(void* collider) {
    call("collision_dump " + ptr(collider));
    REAL_collision_dump(collider);
}
void REAL_level_dump();
void WRAP_level_dump() {
    call("level_dump");
    REAL_level_dump();
}
void REAL_debug_spawn_from_env();
void WRAP_debug_spawn_from_env() {
    call("debug_spawn_from_env");
    REAL_debug_spawn_from_env();
}
void REAL_spawn_census_print();
void WRAP_spawn_census_print() {
    call("spawn_census_print");
    REAL_spawn_census_print();
}
void REAL_level_survey_print();
void WRAP_level_survey_print() {
    call("level_survey_print");
    REAL_level_survey_print();
}
void REAL_level_crossing_frame_install(int (*frame)(int));
void WRAP_level_crossing_frame_install(int (*frame)(int)) {
    call(frame ? "crossing_frame_install" : "crossing_frame_install null");
    REAL_level_crossing_frame_install(frame);
}
void REAL_editor_channel_start();
void WRAP_editor_channel_start() {
    call("editor_channel_start");
    REAL_editor_channel_start();
}
}

