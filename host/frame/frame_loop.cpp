// The frame loop: one game tick per pass, in a fixed order. The head pumps the
// messages and reloads the settings; then come the hotkeys, the input and the
// cartridge frame's input phases, pending level and scene changes, the tick over
// the process lists, the frame clock and the scan-line walk, the camera and
// online play, the player lines, the world render and hand-off, the tail, and
// the frame foot, where the main thread sleeps in the game's own wait so that
// the console's idle thread paces the frame.
#include "host/frame/frame_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "hal/rollback/rollback.h"
#include "hal/threads/irq.h"
#include "hal/level/course_hooks.h"
#include "hal/level/level_boot.h"
#include "hal/threads/timer0.h"
#include "hal/threads/timer1.h"
#include "hal/boot/cartridge_main.h"
#include "host/settings/env_switch.h"
#include "host/frame/frame_loop_empty.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "host/frame/frame_pass.h"
#include "host/frame/frame_pump.h"
#include "host/frame/halt_service.h"
#include "host/frame/pacer.h"
#include "host/frame/player_safety_net.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/process_list_pass.h"
#include "host/frame/quit_message.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/settings.h"
#include "host/startup/startup.h"
#include "platform/display.h"
#include "platform/env.h"
#include "render/input/stylus.h"
#include "render/twod/star_save_dialog.h"
#include "src/game_services.h"
#include "src/stage/stage_frame_steps.h"

namespace {

constexpr int kGoOn = -1;
constexpr s32 kUnit = FX32_ONE;                                 // one world unit in 20.12

struct FrameBudget {
    bool given = false;  // the caller set the budget; the scene harness is not asked
    long frames = 0;     // 0: no budget
    long passes = 0;
};

bool selftest(const FramePass& p) { return p.state.selftest_frames != 0; }
int frame_of(const FramePass& p) { return static_cast<int>(p.state.frame); }

// Switches the loop reads once per process.
struct LoopSwitches {
    bool no_actors = switch_present("VORNAX_NO_ACTORS");
    bool no_cutscene_camera = switch_present("VORNAX_NO_CUTSCENE_CAM");
    bool comms_report = switch_present("VORNAX_COMMS_REPORT");
    bool sound_before_foot = [] {
        const char* v = env_get("VORNAX_R3E_SOUND_PHASE9");
        return v && std::strcmp(v, "0") == 0;
    }();
};
const LoopSwitches& switches() {
    static const LoopSwitches s;
    return s;
}

long probe_count(const char* name) { return std::max(0L, switch_number(name)); }

int local_slot() {
    int index = GetLocalPlayerIndex();
    return index >= 0 && index < 16 ? index : 0;
}

// The once-a-frame sound step, timed for the rollback ring.
void sound_step(bool with_marks) {
    if (with_marks) perf_stage_mark(12);
    double start = stage_time_ms();
    snd_frame_drain();
    if (with_marks) perf_stage_mark(11);
    rollback_add_sound_drain(stage_time_ms() - start);
}

// ---- 1. Head ----

int head(FramePass& p, FrameBudget& budget) {
    StartupState& s = p.state;
    // The scene harness's budget when the run names one, or when it is
    // headless (no screen, no window to close: the harness's default ends
    // it); a played game on a screen runs until its window closes.
    if (p.first_pass && !budget.given)
        budget.frames = switch_present("VORNAX_SCENE_FRAMES") || !display_screen_named() ? scene_frame_budget() : 0;
    // A frame the rollback ring replays is no new frame: the budget counts
    // the frames played, so that every end of a session stops at the same one.
    if (budget.frames != 0 && !rollback_is_replaying() && ++budget.passes > budget.frames) return 0;

    if (message_pump()) return 0;

    if (debug_menu_load_row_take()) census_and_reseat(p, "after the debug menu's load row");

    if (settings_hot_reload()) {
        int volume = settings_volume();
        if (volume >= 0) audio_set_master_volume(volume);
        s.mouse_capture = settings_mouse_capture();
    }

    p.replaying = rollback_is_replaying() != 0;
    p.frame_start_ms = stage_time_ms();
    perf_frame_mark(level_current(), frame_of(p));
    perf_stage_mark(1);
    rollback_mark_frame_start();
    process_pacer().tick_begin();
    p.stage_start_ms = stage_time_ms();

    bool focused = input_window_has_focus();
    if (!selftest(p) && focused && !p.focused) host_keys_mark_held();
    p.focused = focused;
    return kGoOn;
}

// ---- 4. Input and the cartridge frame's input phase ----

void input_phases(FramePass& p) {
    StartupState& s = p.state;
    host_input_step(p);
    key_words_build(p);

    // Phase 0x15: the download-play step.
    data_0209d50c() = 0x15;
    bool owner_sync = settings_owner_sync() != 0;
    double started = stage_time_ms();
    if (owner_sync) owner_sync_seat_save();
    download_play_frame_step();
    if (owner_sync) owner_sync_seat_restore();
    if (p.replaying) rollback_add_replay_stage(6, stage_time_ms() - started);
    static bool input_line_printed = false;
    if (!input_line_printed) {
        input_line_printed = true;
        std::fprintf(stderr, "[b5input] phase 0x15 func_0201ffcc: data_0209e64c=%u watchdog+0x40=%u key=%04x\n",
                     download_play_guard_word(), watchdog_word_40(), p.key_word);
    }

    // Phase 2: the graphics-reset arm.
    data_0209d50c() = 2;
    gx_reset_arm();

    // Phases 0x16 and 0x17: the key reads.
    bool fanout = comms_fanout_enabled();
    bool transport = comms_get_transport() != nullptr;
    if (fanout) {
        data_0209d50c() = 0x16;
        fanout_head_check();
        data_0209d50c() = 0x17;
        fanout_tail();
    } else if (!transport) {
        data_0209d50c() = 0x17;
        func_02023498();
    }
    u16 pressed = static_cast<u16>(p.key_word & ~p.previous_keys);
    if (!transport) {
        for (int slot = 0; slot < 4; ++slot) game_keys_pressed_copy(slot) = game_keys_pressed(slot);
        owner_input_step();
    } else if (!fanout) {
        int slot = local_slot();
        game_keys_current(slot) = p.key_word;
        game_keys_pressed(slot) = pressed;
        game_keys_pressed_copy(slot) = pressed;
        if (owner_sync) owner_input_step();
    }
    // The keys are the game's now: the star-save dialog takes its D-pad moves
    // out of them and turns B into START while its buttons are up.
    clear_buttons_keys();

    // The key history ring.
    u32& index = game_key_history_index();
    game_key_history()[index & 0x1F] = p.key_word;
    index = (index + 1) & 0x1F;
    game_key_history_latest() = p.key_word;

    // Soft reset: a latch that stays up across the game's check has not been
    // answered; the loop answers it once, as a return to the front door.
    u8 before = soft_reset_latch();
    CheckSoftResetLatch();
    u8 after = soft_reset_latch();
    soft_reset_latch_report(frame_of(p), after != 0, before, after);
    if (before != 0 && after != 0 && !p.soft_reset_answered && !p.replaying) {
        p.soft_reset_answered = true;
        std::fprintf(stderr,
                     "[loopin2] f%d soft reset: the ROM's latch is up and its clears ran this frame; its fade cannot step on this port (data_0208eacc slot 2 is trapped), so the level loop answers it as a return to the front door\n",
                     frame_of(p));
        if (selftest(p)) {
            std::fprintf(stderr,
                         "[loopin2] soft reset: no successor: this run is a %d-frame selftest, which has no window to hand over\n",
                         static_cast<int>(s.selftest_frames));
        } else if (relaunch_self(-1, -1)) {
            std::fprintf(stderr,
                         "[loopin2] soft reset: started the game again at its front door (the title), this process is quitting\n");
        } else {
            std::fprintf(stderr,
                         "[loopin2] soft reset: could not start the front door (win32 %lu): quitting anyway, which lands the player back in the launcher\n",
                         relaunch_last_error());
        }
        post_quit_message();
    }

    if (!(transport && fanout)) game_pad_record_store(local_slot(), p.key_word, pressed);
    p.previous_keys = p.key_word;
    camera_buttons_frame(game_current_camera());
    if (s.legacy && s.player) player_path_byte_set(s.player, 0xFF);
}

// ---- 6. Level and scene changes ----

int level_changes(FramePass& p) {
    StartupState& s = p.state;
    p.reseated = false;
    quit_to_title(frame_of(p));

    int scene = -1;
    bool covered = false, fading = false;
    if (debug_row_fade_pending(&scene)) {
        int level = 0, direction = 0;
        if (ReadMasterBrightness(&level, &direction)) {
            covered = level >= 16;
            fading = !covered;
        }
    }
    if (s.menu_open || !s.spawn || !level_change_pending() || fading) return kGoOn;
    if (!level_exit_fade()) return kGoOn;

    if (covered) {
        color_fade_start(16, 0, 0x7FFF);
        debug_row_fade_done();
        std::fprintf(stderr, "[fade] scene %d: covered, level booted, fading in\n", scene);
    }
    int index = GetLocalPlayerIndex();
    void* player = index >= 0 && index < 16 ? game_player_actor(index) : nullptr;
    if (!player) player = game_player_actor(0);
    if (!player) {
        std::fprintf(stderr, "[lvl] the new level spawned no player\n");
        return 3;
    }
    s.player = player;
    s.camera = game_current_camera();
    void* stage = stage_current();
    if (stage != s.stage) {
        std::printf("[lvl] the Stage is new: %p -> %p\n", s.stage, stage);
        s.stage = stage;
        p.collision_mesh = stage ? stage_collision_mesh(stage) : nullptr;
    }
    s.local_character = game_player_character(player) & 3;
    if (s.camera_mode != 2) hostcam_follow_seed(s.camera);
    std::printf("[lvl] re-seated: player %p camera %p scaleShift %d, heap free %u\n", player, s.camera,
                player_scale_shift(player), game_heap_free());
    p.reseated = true;
    return kGoOn;
}

// ---- 7. The tick ----

void tick(FramePass& p) {
    StartupState& s = p.state;
    course_probes(p);
    intro_flag_watch();
    k1_teardown_roll();

    // No host frame pass runs while a rollback replay re-simulates frames.
    const bool held = s.menu_open || host_menu_hold();
    bool whole = s.spawn && !held && !s.old_camera && !switches().no_actors && !rollback_replay_selected_render() &&
                 !p.replaying && !(selftest(p) && p.first_pass) && !k1_split_enabled();
    p.split_tick = !whole;
    p.ticked = false;
    p.replay_steps = false;
    if (!held) {
        trigger_probes();
        vs_frame_step();
        perf_stage_mark(2);
        double started = stage_time_ms();
        if (whole) {
            p.stage_renders = s.stage ? stage_frame_render_count() : 0;
            gx_frame_begin();
            gx_default_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
            gx_enable(1);
            hostcam_frame_set({s.camera_mode, p.replaying, s.player, p.collision_mesh});
            RollbackProbeSpan span(kProbeActorTick);
            k1_host_pass(1);
        } else {
            // The render list and the scene tree are walked in the world render;
            // in a replayed frame, here, where a live frame's whole tick walks
            // them: the frame's later steps (its state hash and state sync
            // among them) then see the world a live frame shows them, a
            // process killed this frame already dying.
            RollbackProbeSpan span(kProbeActorTick);
            k1_list_pass();
            p.replay_steps = p.replaying && rollback_replay_selected_render();
            if (p.replay_steps) world_replay_state_steps(p);
        }
        rollback_add_replay_stage(0, stage_time_ms() - started);
        perf_stage_mark(3);
        p.ticked = true;
    }
    // Statistics slot 0: input and tick.
    stage_time_record(0, p.stage_start_ms);
    p.stage_start_ms = stage_time_ms();
}

// ---- 8. After the tick ----

void after_tick(FramePass& p) {
    StartupState& s = p.state;
    const bool held = s.menu_open || host_menu_hold();
    if (!held) versus_door_probes(p);

    u32 runs = s.stage ? stage_frame_behavior_count() : 0;
    // A frame in which Stage::Behavior did not run its controller update runs
    // it here, before the player's analog step.
    if (runs == p.stage_runs && s.player) {
        UpdatePlayerControls();
        analog_walk_publish();
    }
    p.stage_runs = runs;
    player_host_hooks(frame_of(p));

    if (!held && !p.reseated) {
        game_frame_clock_step();
        timer0_advance(game_frame_divider());
        timer1_advance(game_frame_divider());
    }
    hblank_frame_walk();

    message_probes(p);
    tag_countdown(frame_of(p));
    tag_countdown_hud();
    if (vs_match_end(frame_of(p))) post_quit_message();

    trace_probes(p);
    if (!s.legacy && s.player) path_binding_guard(s.player);
    pause_watch(p);
    deceleration_probe(p);
    perf_stage_mark(4);
}

// ---- 9. Camera, online play, player lines ----

void camera_and_online(FramePass& p) {
    StartupState& s = p.state;
    bool cutscene_camera = cutscene_running() && !switches().no_cutscene_camera;
    p.cutscene_camera = cutscene_camera;
    if (p.split_tick && s.camera_mode == 0 && !p.replaying && s.player) hostcam_target_step(s.player);
    if (!s.old_camera) {
        if (p.split_tick && s.camera) Camera_Behavior(static_cast<Camera*>(s.camera));
        if (s.camera_mode != 2 && !cutscene_camera) game_camera_angle_set(hostcam_yaw());
    }
    // Statistics slot 1: the camera.
    stage_time_record(1, p.stage_start_ms);
    p.stage_start_ms = stage_time_ms();

    if (s.old_camera) return;
    // Stage 7: the session step, state sync's frame step.
    double started = stage_time_ms();
    sync_frame();
    if (p.replaying) rollback_add_replay_stage(7, stage_time_ms() - started);
    adventure_follow_update();
    voice_frame_step();
    comms_frame_step(frame_of(p));
    static bool comms_reported = false;
    if (switches().comms_report && !comms_reported) {
        comms_reported = true;
        std::fprintf(stderr, "[comms:level] fanout=%s\n",
                     comms_fanout_enabled() ? "on" : "OFF (direct slot-0 stores driving; the records below reach no reader)");
    }
    comms_level_checkpoint("level");
}

double world_units(s32 fixed) { return fixed / static_cast<double>(kUnit); }

void play_log_lines(FramePass& p) {
    PlayerFrameView v{};
    if (!player_frame_view(p.state.player, &v)) return;
    int f = p.line_passes++;
    if (v.state_word != p.last_state_word) {
        p.last_state_word = v.state_word;
        std::fprintf(stderr, "[st] f%d %08x pos=(%.1f,%.1f,%.1f) spd=%d vy=%d\n", f, v.state_word, world_units(v.x),
                     world_units(v.y), world_units(v.z), v.forward_speed, v.vertical_speed);
    }
    u16 btn = game_pad_keys(0), raw = game_raw_keys(0);
    if (btn != p.last_pad_keys || raw != p.last_raw_keys) {
        p.last_pad_keys = btn;
        p.last_raw_keys = raw;
        std::fprintf(stderr, "[in] f%d btn=%04x raw=%04x\n", f, btn, raw);
    }
    int own = GetLocalPlayerIndex();
    if (own != 0) {
        u16 own_btn = game_pad_keys(own), own_raw = game_raw_keys(own);
        if (own_btn != p.last_own_pad_keys || own_raw != p.last_own_raw_keys) {
            p.last_own_pad_keys = own_btn;
            p.last_own_raw_keys = own_raw;
            std::fprintf(stderr, "[in:own] f%d slot=%d btn=%04x raw=%04x\n", f, own, own_btn, own_raw);
        }
    }
    if (f % 30 == 0)
        std::fprintf(stderr, "[fx] f%d pos=(%.1f,%.1f,%.1f) camang=%d\n", f, world_units(v.x), world_units(v.y),
                     world_units(v.z), game_camera_angle());
    surface_trace_lines(p);
}

// ---- 10. Tail ----

int tail(FramePass& p) {
    StartupState& s = p.state;
    frame_tail_probes(p);
    if (!rom_loop_enabled() || switches().sound_before_foot) sound_step(true);

    if (!p.replaying) editor_channel_pump();
    int frame = rollback_frame(frame_of(p), s.selftest_frames);
    frame = rollback_det_step(frame, s.selftest_frames);
    if (frame != frame_of(p)) {
        s.frame = frame;
        frame_crosscheck_rewind(frame);
    }
    frame_crosscheck_tick();
    g3_swap_buffers_if_pending();
    gx_frame_end();

    ++s.frame;
    data_0209d4f0() = 1;
    ++p.wait_flag_raises;
    int checked = frame_crosscheck_read(frame_of(p), "frame loop");
    if (s.menu_at >= 0 && checked >= s.menu_at) s.menu_open = true;
    fault_context_frame(checked);
    std::fflush(stdout);

    if (selftest(p)) {
        int linked = 0, players = 0;
        u64 completed = 0;
        comms_link_state(&linked, &players, &completed);
        // The end reads the cross-checked frame under its own label: the
        // agreed stop round, or the self-test's frame count.
        if (s.comms_stop_round != 0 && completed >= s.comms_stop_round) {
            frame_crosscheck_read(frame_of(p), "comms-stop-round");
            selftest_end(p);
        }
        if (frame_crosscheck_read(frame_of(p), "selftest-exit") >= s.selftest_frames) selftest_end(p);
    }
    return kGoOn;
}

// ---- 11. Frame foot ----

void frame_foot(FramePass& p) {
    bool rom_loop = rom_loop_enabled() != 0;
    if (p.first_pass) {
        p.wait_probe = probe_count("VORNAX_R3D_WAIT_PROBE");
        p.sleep_probe = probe_count("VORNAX_R3D_SLEEP_PROBE");
    }
    if (p.wait_probe > 0 || p.sleep_probe > 0 || rom_loop) perf_mark("the first probed or ROM-loop frame foot");
    perf_mark("the frame foot");

    ++p.feet;
    if (p.sleep_probe > 0) {
        --p.sleep_probe;
        ++p.sleep_probe_feet;
        data_0209d50c() = 7;
        loop_census_sleep();
        OS_SleepThread(&data_0209d500());
    } else if (p.wait_probe > 0) {
        --p.wait_probe;
        ++p.wait_probe_feet;
        idle_halt_step();
    } else if (rom_loop) {
        perf_mark("the frame foot, before the ROM's sleep");
        ++p.rom_sleep_feet;
        bool replaying = rollback_is_replaying() != 0;
        if (replaying) thread_suspend_pump(1);
        halt_counters_reset();
        data_0209d50c() = 7;
        loop_census_sleep();
        ProcessManager::WaitForNextFrame();
        if (replaying) thread_suspend_pump(0);
        perf_mark("the frame foot, after the ROM's sleep");
    } else {
        frame_idle_turn();
    }

    data_0209d4f0() = 0;
    static bool det2_printed = false;
    if (rom_loop && !det2_printed && host_frame_count() >= 250) {
        det2_printed = true;
        u32 word = data_0209ee90_word_108();
        bool keep = (word & 0x10) != 0;
        std::fprintf(stderr,
                     "[det2] frame-loop words at func_020197b8:58, frame %d: data_0209d514=%d data_0208ee44=%d data_0209d500=%04x *(data_0209ee90+0x108)=%08x &0x10=%d -- the ROM's line would %s\n",
                     host_frame_count(), static_cast<s32>(data_0209d514()), static_cast<s32>(game_frame_divider()), data_0209d500(), word, keep ? 1 : 0,
                     keep ? "leave data_0209d514 alone" : "zero data_0209d514");
    }
    if (rom_loop && !switches().sound_before_foot) {
        sound_step(false);
        ++p.sound_after_wait;
    }
}

// One pass; kGoOn, or the loop's result.
int pass(FramePass& p, FrameBudget& budget) {
    StartupState& s = p.state;
    if (int r = head(p, budget); r != kGoOn) return r;
    hotkeys_step(p);
    if (selftest(p))
        if (int failed = selftest_savestate_steps(p); failed != 0) return failed;
    input_phases(p);
    frame_probes(p);
    if (int r = level_changes(p); r != kGoOn) return r;
    tick(p);
    after_tick(p);
    camera_and_online(p);
    if (selftest(p))
        selftest_player_lines(p);
    else if (s.player)
        play_log_lines(p);
    if (s.player) player_safety_net(p, host_fake_snap());
    perf_stage_mark(5);
    world_render_step(p);
    if (int r = tail(p); r != kGoOn) return r;
    frame_foot(p);
    p.first_pass = false;
    return kGoOn;
}

int run(StartupState& state, FrameBudget budget) {
    FramePass p(state);
    if (state.legacy)
        p.collision_mesh = legacy_collision_mesh();
    else if (state.stage)
        p.collision_mesh = stage_collision_mesh(state.stage);
    // A fatal halt inside a pass reads this pass's input.
    halt_service_attach(&p);
    picture_hand_off_run_kind(0);
    for (;;) {
        if (int r = pass(p, budget); r != kGoOn) {
            halt_service_attach(nullptr);
            return r;
        }
    }
}

// The vertical blank of a loop with no game: the idle wait delivers it and
// counts it toward the end of the frame-foot sleep, as it does the game's.
void empty_loop_vblank() {}

}  // namespace

int frame_loop_run(StartupState& state) { return run(state, FrameBudget{}); }

int frame_loop_run_budget(StartupState& state, long frames) {
    FrameBudget budget;
    budget.given = true;
    budget.frames = frames;
    return run(state, budget);
}

int frame_loop_run_empty(long frames) {
    static StartupState state;
    state.spawn = false;
    frame_crosscheck_begin("empty loop");
    if (!irq_handler_installed(0)) irq_table()[0] = empty_loop_vblank;
    return frame_loop_run_budget(state, frames);
}
