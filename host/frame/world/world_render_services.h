// What the world render calls of the game and of the host services around it,
// by the names those services go by (besides what host/frame/frame_loop_services.h
// declares). Each lives with its own area; until it is built, a stand-in in
// seams/, in the file named for that service (seams/README.md lists them), does
// nothing (or says "none").
#pragma once

#include "host/frame/world/interp_buffers.h"
#include "host/frame/world/world_render.h"
#include "hosting/seats/stage_render_entries.h"
#include "hosting/types.h"
#include "render/twod/name_tags.h"
#include "render/twod/screen_compose.h"
#include "src/fader/fader_services.h"
#include "src/stage/stage_services.h"

struct FramePass;

// ---- The Stage, its level drawing and the particle tracker ----

// The skybox follows the game camera and is drawn; the area texture
// animations are rebound when the level changed and advanced.
void stage_skybox_draw();
void stage_texture_animation_step();
// The legacy boot's host level model.
void legacy_level_model_draw();
// The particle tracker's per-frame step; the gate of its render (false under
// VORNAX_NO_FX_RENDER) and the report after it.
void particle_step();
bool particle_render_gate();
void particle_render_report();

// ---- Models ----


// ---- Camera and host camera ----

// The camera process's own render (its slot 9 body).
struct Camera;
s32 Camera_Render(Camera* camera);
// Widens the object clipper's aspect term from 4:3 to the host picture's (the
// 3D engine widens the loaded projection's clip x itself).
void projection_widen();
// Records the cutscene camera's position (the native staff roll).
void hostcam_cutscene_record(void* camera);
// Places the game camera from the host camera mode: looking at the analog
// camera's smoothed target in mode 0, at the camera's own target otherwise
// (the ZUMEL cam's picture is host/frame/world/host_camera.h's).
void hostcam_place(void* camera, int mode);
// The older orbit camera's yaw and pitch in radians (the hotkeys turn them).
void orbit_angles(float* yaw, float* pitch);

// The menu backdrop child's camera and picture: frontend/backdrop/backdrop.h.

// ---- Process lists and players ----

// The render list walked after a split tick (the phase word 5, then 0).
void host_render_pass();
void player_render_host(void* player);
void player_model_update(void* player);
void cap_manager_draw();
// With adventure play on, whether the player of a slot is drawn (a party
// member, or a player in this level); true with adventure play off.
bool adventure_player_shown(int slot);

// The rollback ring's calls (the replayed-render pass, whether a replayed
// frame draws, the present mark) are declared in hal/rollback/rollback.h.

// ---- Motion interpolation ----

// interp_buffer: host/frame/world/interp_buffers.h.
// The fit of the tick: 0 when a blended picture fits beside the tick's work.
int smoothmotion_fit();
// What the tick line prints of a closed recorded frame.
struct SmoothViewRecord {
    int entries = 0;
    int blend = 0;
    int cut = 0;
    // The step's statistics: groups, pairs, unpaired groups, teleports, shape
    // mismatches, the step's status, the camera's step and turn (degrees) and
    // the largest paired movement.
    int groups = 0, matched = 0, unmatched = 0, teleport = 0, shape = 0, snap = 0;
    float eye_step = 0, turn = 0;
    double moved = 0;
};
// Closes the recorded frame with the game's current 4x3 matrix (cut: no blend
// from the previous frame); returns the tick's blend flag.
int smoothmotion_record_view(const s32* matrix, int cut, SmoothViewRecord* out);
void interp_probe();

// ---- 2D engines and the screen layout ----

void enga_compose_frame(u32* picture);
// subscreen_compose, subscreen_place and subscreen_size: render/twod/screen_compose.h.

// ---- Statistics overlay ----

struct FrameStatsRecord;
// Fills the statistics record with the camera mode's name; null when there is
// no record to draw.
FrameStatsRecord* frame_stats_fill(const char* camera_mode);
void stats_overlay_draw(u32* picture, int stride, const FrameStatsRecord* record);

// ---- Front end, debug menu and versus ----

// The front end's in-game layers, and its menu layer while a host menu is open.
void frontend_game_layers_draw(u32* picture, int stride);
void frontend_menu_layer_draw(u32* picture, int stride);
void debug_menu_draw(u32* picture, int stride);
// The versus end banner's text, or null when there is none.
const char* vs_end_banner();
// A line of text over a dimmed box in the menu font.
void banner_draw(u32* picture, int stride, const char* text);
// While the status toast's count is above 0, counts it down and draws it.
void status_toast_draw(u32* picture, int stride);

// ---- Diagnostics and self-test lines ----

// The host hit-cylinder pass over the frame's collider list (empty when the
// Stage's render ran the game's own).
void cylinder_pass();
// The end-of-frame check that the frame walked the process lists once.
void k1_frame_census(int frame, const char* label);
// Loads a projection and a view from the eye to the target (world units) into
// the console's geometry registers.
void orbit_view_upload(const float eye[3], const float target[3]);
// The frame-0 render probes of a self-test, before the camera step (false) and
// after it (true).
void selftest_render_probes(FramePass& pass, bool after_camera);
// VORNAX_SWITCH at frame 90.
void switch_probe(FramePass& pass);
// The triangles of the actors' bucket (those from `first` on).
void actor_bucket_probe(FramePass& pass, int first);
void selftest_camera_line(FramePass& pass);
void selftest_screen_box_line(FramePass& pass);
// VORNAX_SHADOW_TRIS and VORNAX_FX_TRACE: the triangles a bucket added.
void shadow_tris_probe(int first);
void fx_trace_probe(int first);
// VORNAX_INTERP_TRACE: the tick line.
void interp_tick_line(const SmoothViewRecord& record, const InterpClock& clock);
