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
void* __real__Z11stage_buildv();
void* __wrap__Z11stage_buildv() {
    call("stage_build");
    if (g_no_stage) return nullptr;
    g_stage = __real__Z11stage_buildv();
    return g_stage;
}
void* __real__Z20stage_collision_meshPv(void* stage);
void* __wrap__Z20stage_collision_meshPv(void* stage) {
    g_collider = __real__Z20stage_collision_meshPv(stage);
    call("stage_collision_mesh " + ptr(stage));
    return g_collider;
}
void __real__Z21level_scene_root_seati(int seat_root);
void __wrap__Z21level_scene_root_seati(int seat_root) {
    call("scene_root_seat " + std::to_string(seat_root));
    __real__Z21level_scene_root_seati(seat_root);
}
void* __real__Z14level_boot_runPvi(void* collider, int spawn);
void* __wrap__Z14level_boot_runPvi(void* collider, int spawn) {
    call("level_boot_run " + ptr(collider) + " " + std::to_string(spawn));
    g_level = __real__Z14level_boot_runPvi(collider, spawn);
    return g_level;
}
unsigned __real__Z18level_model_handlePv(void* level);
unsigned __wrap__Z18level_model_handlePv(void* level) {
    g_level_model_file = __real__Z18level_model_handlePv(level);
    call("level_model_handle " + ptr(level));
    return g_level_model_file;
}
void __real__Z12lvl_perf_addid(int index, double ms);
void __wrap__Z12lvl_perf_addid(int index, double ms) {
    call("lvl_perf_add " + std::to_string(index));
    if (ms < 0) g_negative_time = true;
    __real__Z12lvl_perf_addid(index, ms);
}
void __real__Z15lvl_perf_reportv();
void __wrap__Z15lvl_perf_reportv() {
    call("lvl_perf_report");
    __real__Z15lvl_perf_reportv();
}
void __real__Z17stage_tree_reportPvPKc(void* actor, const char* label);
void __wrap__Z17stage_tree_reportPvPKc(void* actor, const char* label) {
    call("stage_tree_report " + ptr(actor) + " " + label);
    __real__Z17stage_tree_reportPvPKc(actor, label);
}
}

// The level dump, the collision summary, the debug spawn, the spawn census,
// the area summary, the crossing frame's seat and the editor channel: noted on
// their way to their own bodies (the linker routes them here first).
extern "C" {
void __real__Z14collision_dumpPv(void* collider);
void __wrap__Z14collision_dumpPv(void* collider) {
    call("collision_dump " + ptr(collider));
    __real__Z14collision_dumpPv(collider);
}
void __real__Z10level_dumpv();
void __wrap__Z10level_dumpv() {
    call("level_dump");
    __real__Z10level_dumpv();
}
void __real__Z20debug_spawn_from_envv();
void __wrap__Z20debug_spawn_from_envv() {
    call("debug_spawn_from_env");
    __real__Z20debug_spawn_from_envv();
}
void __real__Z18spawn_census_printv();
void __wrap__Z18spawn_census_printv() {
    call("spawn_census_print");
    __real__Z18spawn_census_printv();
}
void __real__Z18level_survey_printv();
void __wrap__Z18level_survey_printv() {
    call("level_survey_print");
    __real__Z18level_survey_printv();
}
void __real__Z28level_crossing_frame_installPFiiE(int (*frame)(int));
void __wrap__Z28level_crossing_frame_installPFiiE(int (*frame)(int)) {
    call(frame ? "crossing_frame_install" : "crossing_frame_install null");
    __real__Z28level_crossing_frame_installPFiiE(frame);
}
void __real__Z20editor_channel_startv();
void __wrap__Z20editor_channel_startv() {
    call("editor_channel_start");
    __real__Z20editor_channel_startv();
}
}

