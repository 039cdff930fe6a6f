// The world render: the second half of every frame-loop pass. It finishes what
// a split tick left out, submits the level, the players and the effects to the
// 3D engine, rasterises the frame into the host picture, composes the 2D
// engines and the host overlays over it and hands the picture to the display,
// either at once or through the motion interpolation and the pacer. It runs on
// the main thread between the stage-5 and stage-11 marks.
#include <cmath>
#include <cstring>

#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/frame_pump.h"
#include "host/frame/pacer.h"
#include "host/frame/process_list_pass.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/world/world_render.h"
#include "host/frame/world/host_camera.h"
#include "host/frame/world/world_render_services.h"
#include "render/window/window_services.h"
#include "host/frame/world/world_state.h"
#include "host/settings/env_switch.h"
#include "hosting/types.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/smoothmotion/smoothmotion.h"
#include "render/window/window.h"
#include "frontend/backdrop/backdrop.h"
#include "src/game_services.h"
#include "src/stage/stage_frame_steps.h"

namespace {

constexpr u32 kViewportRegister = 0x04000580;
constexpr u32 kWholeScreenViewport = 0xBFFF0000;  // 256 x 192 from (0, 0)
constexpr int kPlayerSlots = 16;
constexpr double kFixedOne = 4096.0;

// Statistics stage slots.
constexpr int kSlotSubmit = 2, kSlotRaster = 3, kSlotBlit = 4, kSlotFrame = 5;

struct Switches {
    bool no_actors = switch_present("VORNAX_NO_ACTORS");
    bool no_level = switch_present("VORNAX_NO_LEVEL");
    bool no_cap_manager = switch_present("VORNAX_NO_CAP_MANAGER");
    bool orbit = switch_present("VORNAX_ORBIT");
    bool backdrop_child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    bool interp_trace = switch_present("VORNAX_INTERP_TRACE");
};
const Switches& switches() {
    static const Switches s;
    return s;
}

WorldState& world() { return world_state(); }

int triangle_count() {
    int n = 0;
    raster_frame_triangles(&n);
    return n;
}

// Step 1.1: a new 3D frame with the default light, as the whole-frame tick begins one.
void begin_3d_frame(const FramePass& p) {
    gx_frame_begin();
    if (p.state.old_camera) io_write(kViewportRegister, kWholeScreenViewport, 4);
    gx_default_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
    gx_enable(1);
}

// The older orbit camera (VORNAX_OLD_CAMERA), in world units.
void place_orbit_camera(const FramePass& p) {
    WorldState& w = world();
    float target[3] = {0, 0, 0};
    float eye[3] = {10240.0f, 7680.0f, -10240.0f};
    if (!switches().orbit) {
        PlayerFrameView v{};
        if (player_frame_view(p.state.player, &v)) {
            target[0] = static_cast<float>(v.x / kFixedOne);
            target[1] = static_cast<float>(v.y / kFixedOne) + 200.0f;
            target[2] = static_cast<float>(v.z / kFixedOne);
        }
        float yaw = 0, pitch = 0;
        orbit_angles(&yaw, &pitch);
        eye[0] = target[0] - std::sin(yaw) * 3000.0f * std::cos(pitch);
        eye[1] = target[1] + 3000.0f * std::sin(pitch);
        eye[2] = target[2] - std::cos(yaw) * 3000.0f * std::cos(pitch);
    }
    // A wall between the target and the eye pulls the eye in, but never
    // closer than 1280 units.
    s32 from[3], to[3], hit[3];
    for (int i = 0; i < 3; ++i) {
        from[i] = static_cast<s32>(std::lround(target[i] * kFixedOne));
        to[i] = static_cast<s32>(std::lround(eye[i] * kFixedOne));
    }
    if (p.collision_mesh && kcl_query_line(p.collision_mesh, from, to, hit)) {
        float d[3], length = 0;
        for (int i = 0; i < 3; ++i) {
            d[i] = 0.9f * (static_cast<float>(hit[i] / kFixedOne) - target[i]);
            length += d[i] * d[i];
        }
        length = std::sqrt(length);
        const float scale = length >= 1.0f && length <= 1280.0f ? 1280.0f / length : 1.0f;
        for (int i = 0; i < 3; ++i) eye[i] = target[i] + d[i] * scale;
    }
    if (!w.eye_placed) {
        std::memcpy(w.eye, eye, sizeof w.eye);
        w.eye_placed = true;
    } else {
        for (int i = 0; i < 3; ++i) w.eye[i] += (eye[i] - w.eye[i]) / 5.0f;
    }
    orbit_view_upload(w.eye, target);
}

// Step 1.3 outside the orbit camera, after a split tick.
void place_game_camera(const FramePass& p) {
    const StartupState& s = p.state;
    if (s.camera) Camera_Render(static_cast<Camera*>(s.camera));
    if (!backdrop_place_camera(s.camera)) {
        if (backdrop_native_staff_roll() && cutscene_running()) hostcam_cutscene_record(s.camera);
        const bool zumel = zumel_cam_frame(s.camera_mode, s.camera, s.player, p.collision_mesh);
        if (!zumel && s.camera_mode != 2 && !p.cutscene_camera) hostcam_place(s.camera, s.camera_mode);
    }
    if (picture_is_wide) projection_widen();
}

void draw_player(void* player, bool skip) {
    if (skip)
        player_model_update(player);
    else if (!backdrop_native_staff_roll())
        player_render_host(player);
}

// Step 1: the world's geometry for the frame.
void submit(FramePass& p, bool skip) {
    const StartupState& s = p.state;
    const Switches& sw = switches();
    const bool selftest = s.selftest_frames != 0;
    const int frame = static_cast<int>(s.frame);

    // 1.1 After a split tick the frame is begun here; after a whole-frame tick
    // the frame that tick began goes on.
    if (p.split_tick) {
        begin_3d_frame(p);
        p.stage_renders = s.stage ? stage_frame_render_count() : 0;
    }
    auto rendered = [&] { return s.stage != nullptr && stage_frame_render_count() != p.stage_renders; };

    // 1.2 The frame-0 probes draw into a frame of their own.
    if (selftest && frame == 0) {
        selftest_render_probes(p, false);
        begin_3d_frame(p);
    }

    // 1.3 Camera.
    if (s.old_camera) {
        place_orbit_camera(p);
    } else {
        if (p.split_tick) place_game_camera(p);
        // 1.4 Actors.
        if (s.spawn && !sw.no_actors) {
            const int first = triangle_count();
            if (p.split_tick && !p.replay_steps) {
                if (rollback_replay_selected_render())
                    rollback_replay_actor_render();
                else
                    host_render_pass();
            }
            switch_probe(p);
            // The versus hooks run on the frame loop: the character assignment
            // in player_host_hooks, the versus self-tests in vs_match_end.
            if (!rendered() && !p.replay_steps) {
                RollbackProbeSpan span(kProbeParticles);
                particle_step();
            }
            if (selftest) actor_bucket_probe(p, first);
        }
        if (selftest) selftest_camera_line(p);
    }
    if (selftest && frame == 0) selftest_render_probes(p, true);

    // 1.5 The view of the host layers.
    WorldView& view = world().view;
    gx_get_projection(view.projection);
    std::memcpy(view.matrix, game_current_matrix(), sizeof view.matrix);
    int x = 0, y = 0, width = 0, height = 0, changes = 0;
    gx_get_viewport(&x, &y, &width, &height, &changes);
    if (changes == 0 || width < 1 || height < 1) {
        x = 0;
        y = 0;
        width = PICTURE_STRIDE;
        height = PICTURE_MAX_ROWS;
    }
    view.x = x;
    view.y = y;
    view.width = width;
    view.height = height;
    view.valid = true;

    // 1.6 Level: each draw is skipped when the rollback ring skips this frame;
    // the texture animation still advances.
    if (!sw.no_level) {
        if (!s.legacy) {
            if (s.stage && !rendered()) {
                if (!skip) stage_skybox_draw();
                if (!p.replay_steps) {
                    RollbackProbeSpan span(kProbeStageAnimations);
                    stage_texture_animation_step();
                }
                if (!skip) {
                    stage_render_first(s.stage);
                    const int first = triangle_count();
                    shadow_models_render_all();
                    shadow_tris_probe(first);
                    stage_render_second(s.stage);
                }
            }
        } else if (!skip) {
            legacy_level_model_draw();
        }
    }

    // 1.7 The rest of the level and the scene tree.
    if (s.spawn) {
        if (!rendered() && !p.replay_steps) {
            {
                RollbackProbeSpan span(kProbeCylinderPass);
                cylinder_pass();
            }
            if (!sw.no_cap_manager) cap_manager_draw();
        }
        if (p.split_tick && !p.replay_steps) {
            RollbackProbeSpan span(kProbeActorScenePass);
            k1_tree_pass();
        }
    }
    k1_frame_census(frame, "level");

    // 1.8 Players, the last slot first, the local player last.
    const int local = GetLocalPlayerIndex();
    for (int slot = kPlayerSlots - 1; slot >= 0; --slot) {
        if (slot == local) continue;
        void* player = game_player_actor(slot);
        if (!player || player == s.player || !adventure_player_shown(slot)) continue;
        draw_player(player, skip);
    }
    if (s.player) draw_player(s.player, skip);

    // 1.9 Effects.
    if (s.spawn && !sw.no_actors) {
        const int first = triangle_count();
        if (particle_render_gate()) {
            render_phase_step();
            particle_render_report();
        }
        fx_trace_probe(first);
    }
    stage_time_record(kSlotSubmit, p.stage_start_ms);
    p.stage_start_ms = stage_time_ms();
    if (selftest) selftest_screen_box_line(p);
    wipe_draw();
    perf_stage_mark(6);
}

void copy_picture(u32* to, const u32* from) {
    if (!to || !from) return;
    const int rows = picture_height, width = picture_width;
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * PICTURE_STRIDE, from + static_cast<std::size_t>(y) * PICTURE_STRIDE,
                    sizeof(u32) * static_cast<std::size_t>(width));
}

// Step 2: the raster and the close of the recorded frame.
void raster(FramePass& p, u32* picture, bool skip, bool check) {
    WorldState& w = world();
    if (!skip && !check) raster_clear_and_render_frame(picture);
    else if (!skip) raster_clear_picture(picture);

    w.blend = false;
    if (interp_buffer(1)) {
        const int fit = smoothmotion_fit();
        if (fit == 0) copy_picture(interp_buffer(2), picture);
        const bool cut =
            p.state.menu_open || p.split_tick || dual_screen_layout() != 0 || fit != 0 || skip || check;
        SmoothViewRecord record;
        w.blend = smoothmotion_record_view(game_current_matrix(), cut ? 1 : 0, &record) != 0;
        ++w.ticks;
        Pacer& pacer = process_pacer();
        const int divider = pacer.divider();
        w.clock.tick_start = pacer.published_deadline();
        w.clock.tick_length = static_cast<u64>(
            std::llround(divider * kVideoFrameMs * static_cast<double>(pacer.clock().frequency()) / 1000.0));
        w.clock.blended = 0;
        w.clock.above_60 = divider * frame_rate_target() > 60;
        if (switches().interp_trace) interp_tick_line(record, w.clock);
    }
    perf_stage_mark(7);
}

const char* camera_mode_name(int mode) {
    switch (mode) {
    case 0: return "analog";
    case 1: return "freecam";
    case 2: return "QV";
    default: return "ZUMEL cam";
    }
}

// Steps 3 and 4: the 2D engines and the host overlays.
void layers(FramePass& p, u32* picture, bool skip) {
    WorldState& w = world();
    const StartupState& s = p.state;
    if (!skip && !switches().backdrop_child) enga_compose_frame(picture);
    stage_time_record(kSlotRaster, p.stage_start_ms);
    p.stage_start_ms = stage_time_ms();
    perf_stage_mark(8);
    if (!skip) subscreen_compose_layers(picture);
    // The in-between pictures take the 2D layers from here and lay the
    // brightness over them themselves. While the main screen fades no blend is
    // drawn for the tick: the pictures between ticks are the tick's own.
    if (interp_buffer(1) && w.blend) {
        copy_picture(interp_buffer(3), picture);
        int level = 0, direction = 0;
        if (ReadMasterBrightness(&level, &direction)) {
            w.blend = false;
            smoothmotion_tick_refuse();
        }
        if (w.blend) copy_picture(interp_buffer(4), picture);
    }
    u32* two_screens = skip ? nullptr : subscreen_compose_finish(picture);
    backdrop_child_publish(picture);
    perf_stage_mark(9);

    // The overlays go onto the picture that will be presented.
    const bool dual = dual_screen_layout() != 0;
    u32* target = picture;
    int stride = PICTURE_STRIDE;
    if (dual && two_screens) {
        int x = 0, y = 0, width = 0, height = 0;
        subscreen_place(&x, &y);
        subscreen_size(&width, &height, &stride);
        target = two_screens + static_cast<std::ptrdiff_t>(y) * stride + x;
    }
    if (s.overlay && !skip) {
        if (FrameStatsRecord* record = frame_stats_fill(camera_mode_name(s.camera_mode))) {
            record->player = s.player;
            record->paused = host_menu_hold();
            stats_overlay_draw(target, stride, record);
        }
    }
    if (!skip) {
        name_tags_draw(target, stride);
        frontend_game_layers_draw(target, stride);
        if (host_menu_hold() || frontend_pause_form_open())
            frontend_menu_layer_draw(target, stride);
        else if (s.menu_open)
            debug_menu_draw(target, stride);
        if (const char* banner = vs_end_banner()) banner_draw(target, stride, banner);
        status_toast_draw(target, stride);
    }
    if (interp_buffer(1) && w.blend) copy_picture(interp_buffer(5), picture);
    interp_probe();
    if (dual && !skip) {
        // The window presents the two screens, overlays included, from now on
        // (the host picture alone while there is no image); the call also
        // writes the VORNAX_STACK_BMP dump.
        window_stack_image_set(two_screens, s.window);
    }
    perf_stage_mark(10);
}

// Step 5: the hand-off, at once or through the interpolation and the pacer.
void hand_off(FramePass& p, bool skip, bool check) {
    WorldState& w = world();
    if (!skip && !check) {
        Pacer& pacer = process_pacer();
        PaceClock& clock = pacer.clock();
        const u64 now = clock.counter();
        const double per_ms = static_cast<double>(clock.frequency()) / 1000.0;
        if (interp_buffer(1) && w.clock.tick_start > 0 && now > w.clock.tick_start)
            w.tick_cost_ms = 0.2 * (static_cast<double>(now - w.clock.tick_start) / per_ms) + 0.8 * w.tick_cost_ms;
        if (!smoothmotion_possible()) {
            picture_hand_off();
        } else if (pacer.last_pump_time() != 0 && now - pacer.last_pump_time() < 2 * w.clock.tick_length) {
            pacer.defer_picture();
        } else {
            const double alpha = w.clock.tick_length
                                     ? static_cast<double>(now - w.clock.tick_start) / static_cast<double>(w.clock.tick_length)
                                     : 1.0;
            if (alpha >= 1.0) {
                int presented = 0;
                smoothmotion_present_end(&presented, 0);
            } else {
                smoothmotion_draw_blend(alpha);
                ++w.clock.blended;
            }
        }
    }
    stage_time_record(kSlotBlit, p.stage_start_ms);
    stage_time_record(kSlotFrame, p.frame_start_ms);
    p.stage_start_ms = stage_time_ms();
    perf_stage_mark(11);
    rollback_mark_presented();
}

}  // namespace

void world_replay_state_steps(FramePass& p) {
    const StartupState& s = p.state;
    const Switches& sw = switches();
    const u32 renders = s.stage ? stage_frame_render_count() : 0;
    const auto rendered = [&] { return s.stage != nullptr && stage_frame_render_count() != renders; };
    if (s.spawn && !sw.no_actors && !s.old_camera) {
        rollback_replay_actor_render();
        if (!rendered()) {
            RollbackProbeSpan span(kProbeParticles);
            particle_step();
        }
    }
    if (!sw.no_level && !s.legacy && s.stage && !rendered()) {
        RollbackProbeSpan span(kProbeStageAnimations);
        stage_texture_animation_step();
    }
    if (s.spawn) {
        if (!rendered()) {
            {
                RollbackProbeSpan span(kProbeCylinderPass);
                cylinder_pass();
            }
            if (!sw.no_cap_manager) cap_manager_draw();
        }
        RollbackProbeSpan span(kProbeActorScenePass);
        k1_tree_pass();
    }
}

void world_render_step(FramePass& p) {
    const bool skip = rollback_replay_skips_render() != 0;
    const bool check = rollback_det_rerun_skips_render() != 0;
    u32* picture = host_picture();
    submit(p, skip);
    raster(p, picture, skip, check);
    layers(p, picture, skip);
    hand_off(p, skip, check);
}
