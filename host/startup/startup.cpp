// The start-up sequence of the process: every step runs in a fixed order because
// later steps read what earlier ones set (the asset root before any file is
// opened, the play log before any tagged line, the console ranges before any game
// word, the game data before the static initialisers, the system layer before
// the frame pump, the Stage before the player and the camera).
#include "host/startup/startup.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/faults/crash_folder.h"
#include "diag/faults/fault_hooks.h"
#include "diag/faults/silent_exit.h"
#include "diag/perf/perf_trace.h"
#include "diag/perf/perflog.h"
#include "diag/probes/frame_foot.h"
#include "diag/watch/watch.h"
#include "diag/watchdog/watchdog.h"
#include "frontend/backdrop/backdrop.h"
#include "frontend/menu/rozu_menu.h"
#include "host/frame/world/interp_buffers.h"
#include "hal/boot/boot_os.h"
#include "hal/threads/boot2_thread.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/comms_config.h"
#include "hal/threads/irq.h"
#include "hal/level/course_hooks.h"
#include "hal/level/level_boot.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/level/level_diagnostics.h"
#include "hal/savestate/savestate.h"
#include "hal/level/scene_boot.h"
#include "hal/boot/cartridge_main.h"
#include "host/settings/env_switch.h"
#include "host/frame/frame_loop.h"
#include "host/frame/frame_loop_empty.h"
#include "host/frame/frame_pump.h"
#include "host/frame/halt_service.h"
#include "host/frame/quit_message.h"
#include "host/startup/playlog.h"
#include "host/settings/settings.h"
#include "host/startup/startup_error.h"
#include "host/startup/startup_level.h"
#include "host/startup/startup_state.h"
#include "hosting/romdata/romdata.h"
#include "hosting/romdata/game_data.h"
#include "hosting/static_init.h"
#include "mods/packs/respack.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/paths.h"
#include "platform/terminate_signal.h"
#include "qvo/io/io.h"
#include "render/input/binding_names.h"
#include "render/picture/picture_geometry.h"
#include "render/render_setup.h"
#include "render/texture/hd_textures.h"
#include "render/texture/texture_cache.h"
#include "render/window/window.h"
#include "render/window/winapi.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/framework/heap.h"
#include "src/game_services.h"

namespace {

char g_stdout_buffer[64 * 1024];
bool g_fake_snap = false;

// Step 2: the asset root is the program's folder unless VORNAX_ASSET_ROOT is set;
// the folder is then also made the current folder. There is no play log yet, so
// a failure is reported on the console.
// A root that cannot be entered is reported on the console, since a silent exit
// would leave the user guessing.
bool fix_asset_root() {
    if (const char* root = env_get("VORNAX_ASSET_ROOT")) {
        if (dir_is_enterable(root)) return true;
        std::fprintf(stderr, "[startup] the asset root %s (VORNAX_ASSET_ROOT) cannot be entered: %s\n", root,
                     std::strerror(errno));
        return false;
    }
    std::string path = program_path();
    if (path.empty() || path.size() > PATH_MAX - 1) {
        std::fprintf(stderr, "[startup] the program's own path could not be found\n");
        return false;
    }
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
    if (folder.empty() || !env_set("VORNAX_ASSET_ROOT", folder.c_str()) || !set_current_dir(folder)) {
        std::fprintf(stderr, "[startup] the program's folder %s cannot be made the current folder: %s\n",
                     folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// VORNAX_SCENE_FRAMES, read once: the frame budget of a headless run, 0 when the
// switch is unset. A value that is not a positive number would give a run with
// no budget, which headless (no window, no way to quit) never ends: it is
// reported and ignored, as if unset.
long scene_frames_switch() {
    static const long frames = [] {
        const char* v = env_get("VORNAX_SCENE_FRAMES");
        if (!v) return 0L;
        long n = std::strtol(v, nullptr, 10);
        if (n > 0) return n;
        std::fprintf(stderr,
                     "[scene] VORNAX_SCENE_FRAMES=\"%s\" is not a positive number of frames; it is ignored (a "
                     "headless run ends only when its frames are used up)\n",
                     v);
        return 0L;
    }();
    return frames;
}

// Step 4: the render settings reach the 3D engine.
void apply_render_settings() {
    render_set_scale_and_aspect(settings_aspect(), settings_render_scale());
    if (int scale = ppu_get_render_scale()) {
        int window_w = 0, window_h = 0;
        window_size_for_picture(picture_width, picture_height, &window_w, &window_h);
        std::fprintf(stderr, "[render] RenderScale %d: the 3D picture is %dx%d (the default for this aspect is %dx%d) and the window opens at %dx%d\n", scale, picture_width, picture_height, render_picture_width(), render_picture_height(), window_w,
                     window_h);
    }
    hdtex_init(settings_hd_textures(), settings_hd_textures_dir());
    smooth_set_mode(settings_smooth_models());
    int filter = settings_texture_filter();
    raster_set_texture_filter(filter);
    if (filter != 0)
        std::fprintf(stderr, "[render] TextureFilter %d: textures are sampled %s\n", filter,
                     filter == 1 ? "bilinear" : "trilinear");
    int edges = settings_anti_aliasing();
    raster_set_edge_smoothing(edges);
    if (edges != 0)
        std::fprintf(stderr, "[render] AntiAliasing %d: the edges of the 3D picture are smoothed after it is drawn, before anything 2D goes over it\n", edges);
    renderer_read_env();
}

// Step 6: PORT_WATCHDOG gives the seconds; 0 or not a number means 10.
void start_watchdog() {
    if (!switch_present("PORT_WATCHDOG")) return;
    long seconds = switch_number("PORT_WATCHDOG");
    watchdog_start(seconds > 0 ? static_cast<int>(seconds) : 10);
}

// Step 10: the resource packs.
void scan_resource_packs() {
    const char* root = env_get("VORNAX_RESOURCE_PACKS");
    std::string rejected;
    if (!respack_scan(root ? root : "mods/resource-packs", &rejected))
        std::fprintf(stderr, "[resource-pack] rejected pack(s):\n%s", rejected.c_str());
    std::fprintf(stderr, "[resource-pack] registry: %zu character(s), %zu texture replacement(s)\n",
                 respack_characters().size(), respack_textures().size());
    for (const PackTexture& t : respack_textures()) hdtex_register_replacement(t.key, t.source.c_str());
}

// Step 11: the console's address space.
bool bring_up_console_ranges() {
    startup_error_delete();
    if (!io_init()) {
        std::fprintf(stderr, "io_init failed\n");
        std::fputs(io_failure_report().c_str(), stderr);
        std::string text = io_failure_user_text();
        if (!text.empty()) startup_error_report(text.c_str());
        return false;
    }
    std::fprintf(stderr, "[io] fixed ranges: stage %d, %u attempt(s), lost %02x\n", io_ready_stage(),
                 io_attempt_count(), io_lost_mask());
    if (io_lost_mask() != 0) std::fputs(io_failure_report().c_str(), stderr);
    return true;
}

// Step 16: VORNAX_DUMP_LEVEL_NAMES lists the debug level select.
int dump_level_names() {
    level_mount_register_all();
    int rows = debug_level_select_row_count();
    std::printf("[levelnames] %d rows in the debug level select\n", rows);
    for (int row = 0; row < rows; ++row) {
        int entrance = 0;
        int level = debug_level_select_row(row, &entrance);
        if (level < 0) {
            const char* what = level == -1 ? "back to file select" : level == -2 ? "minigame menu" : "scene sentinel";
            std::printf("  row %2d/%d  <%s %d>\n", row, rows, what, level);
            continue;
        }
        const char* name = level_name(level);
        std::printf("  row %2d/%d  %2d %-20s  ent %2d ov%03d %s\n", row, rows, level, name ? name : "(unnamed)",
                    entrance, rom_level_overlay_number(level), level_is_mounted(level) ? "MOUNTED" : "not mounted");
    }
    std::fflush(stdout);
    return 0;
}

// Step 18: the host frame pump becomes the console idle wait's turn.
void install_frame_pump() {
    if (switch_present("VORNAX_R3D_NO_PUMP_INSTALL")) {
        std::fprintf(stderr, "[r3d] VORNAX_R3D_NO_PUMP_INSTALL=1: the host frame pump is NOT installed; step 1b of the ROM's wait runs nothing (rung D1's program, on rung D2's binary)\n");
        return;
    }
    thread_set_frame_pump([](u32) { return frame_idle_turn(); });
    comms_wait_messages_install(wait_message_pump);
    std::fprintf(stderr, "[r3d] the host frame pump is installed; step 1b of the ROM's wait (hal/boot2_thread) runs the frame's own duties from now on\n");
}

// Step 21: seats, relinks and static initialisers of the main program's game
// code, in their fixed order.
void run_static_initialisers() {
    // The cutscene command records are seated by the second initialiser of
    // the common actors, within the stage.
    static_initialiser_stage();
    // The ending screen's state cells, long before the first script runs.
    port_cutscene_state_seat();
}

// Steps 24 and 25: a scene run. Returns -1 when it handed the adventure over to
// the level boot, else the run's result.
int run_scene() {
    int result;
    bool selftest = switch_present("VORNAX_WINDOW_SELFTEST");
    bool windowed = false;
    if (!selftest) {
        if (switch_present("VORNAX_SCENE_WINDOW"))
            windowed = switch_number("VORNAX_SCENE_WINDOW") != 0;
        else
            windowed = scene_frames_switch() == 0;
    }
    if (windowed)
        result = scene_run_windowed();
    else if (title_entry_select())
        result = title_loop_headless();
    else
        result = scene_loop_headless();
    bool handed_over = title_entry_handed_off() != 0;
    if (!handed_over) return result;
    std::fprintf(stderr, "[title-entry] scene run over; falling through to the level boot in this process\n");
    window_retitle(scene_window_slot(), 0, "the adventure");
    return -1;
}

constexpr const char* kWindowTitle = "VORNAX   |   WASD move   Shift dash   Space jump   X punch   Ctrl crouch   |   Q/E turn   R/F tilt   |   F1 camera   F3 stats   F5 or Esc menu   F12 fullscreen   Tab panel";

// Step 32: the course seat, the layout and the window.
bool open_window(StartupState& state) {
    if (!state.legacy && !switch_present("VORNAX_NO_COURSE_SEAT")) course_seat_player_globals();
    int layout = dual_screen_layout();
    if (void* title_window = scene_window_slot()) {
        std::fprintf(stderr, "[title-entry] reusing the title's own window for the adventure (one window, one game)\n");
        state.window = title_window;
        return true;
    }
    unsigned long error = 0;
    state.window = window_create(layout, &state.surface, kWindowTitle, &error);
    if (!state.window) {
        std::fprintf(stderr, "the window did not open (win32 %lu)\n", error);
        return false;
    }
    return true;
}

// Step 33: self-test and loop state.
void prepare_loop_state(StartupState& state) {
    state.selftest_frames = switch_number("VORNAX_WINDOW_SELFTEST");
    if (state.selftest_frames != 0) {
        const char* round = env_get("VORNAX_COMMS_STOP_ROUND");
        state.comms_stop_round = round ? std::strtoull(round, nullptr, 10) : 0;
    }
    frame_crosscheck_begin("level loop");
    state.trace_camera = switch_present("VORNAX_TRACE_CAM");
    state.run_mode = settings_run_mode();
    state.run_button_key = settings_run_button_key();
    state.run_button_pad = settings_run_button_pad();
    state.mouse_capture = settings_mouse_capture();

    static const char* const kRunModes[3] = {"button   (hold it to run)", "analog   (how far the stick is pushed)",
                                             "auto     (always running, no button)"};
    bool selftest = state.selftest_frames != 0 || switch_present("VORNAX_WINDOW_SELFTEST");
    int shown_mode = selftest ? 0 : (state.run_mode >= 0 && state.run_mode <= 2 ? state.run_mode : 0);
    char key[32], pad[32];
    std::fprintf(stderr, "[run] mode %s, run on %s / %s%s\n", kRunModes[shown_mode],
                 binding_key_name(state.run_button_key, key, sizeof key),
                 binding_pad_name(static_cast<unsigned>(state.run_button_pad), pad, sizeof pad),
                 selftest ? "   (selftest: pinned to button)" : "");

    bindings_init();
    char k[15][32], p[7][32];
    for (int i = 0; i < 15; ++i) binding_key_name(settings_key_binding(i), k[i], sizeof k[i]);
    for (int i = 0; i < 7; ++i) binding_pad_name(static_cast<unsigned>(settings_pad_binding(i)), p[i], sizeof p[i]);
    std::fprintf(stderr,
                 "[keys] walk %s %s %s %s (alt %s %s %s %s) jump %s attack %s crouch %s start %s select %s look %s\n",
                 k[kKeyUp], k[kKeyDown], k[kKeyLeft], k[kKeyRight], k[kKeyUpAlt], k[kKeyDownAlt], k[kKeyLeftAlt],
                 k[kKeyRightAlt], k[kKeyJump], k[kKeyAttack], k[kKeyCrouch], k[kKeyStart], k[kKeySelect],
                 k[kKeyLook]);
    std::fprintf(stderr, "[keys] pad jump %s attack %s crouch %s (and the right trigger) start %s select %s look %s\n",
                 p[kPadJump], p[kPadAttack], p[kPadCrouch], p[kPadStart], p[kPadSelect], p[kPadLook]);
    state.overlay = switch_present("VORNAX_OVERLAY");
    state.overlay_trace = switch_present("VORNAX_OVERLAY_TRACE");
    if (switch_present("VORNAX_MENU")) state.menu_open = true;
    subscreen_setup(state.window, picture_scale_factor());
    std::fflush(stdout);
}

// Step 35: the picture hand-off context, and motion interpolation decided once.
void prepare_interpolation(StartupState& state) {
    picture_hand_off_context(state.window, state.surface);
    int rate = frame_rate_target();
    if (!settings_smooth_motion() || rate <= 0 || !interp_buffers_allocate()) return;
    smoothmotion_enable(1);
    std::fprintf(stderr, "[interp] SmoothMotion on at FrameRate %d: pictures between two ticks on a 3D level are blended from the recorded geometry; 2D, menus and scenes are the tick's own\n", rate);
}

// VORNAX_LOW_MEMORY_REPORT: how much of the 32-bit window the boot left in use,
// once, as the first frame is about to run (or as the boot stops short of it).
void low_memory_report() {
    static bool printed = false;
    if (printed || !switch_present("VORNAX_LOW_MEMORY_REPORT")) return;
    printed = true;
    std::fputs(low_memory_report_line().c_str(), stderr);
}

}  // namespace

bool host_fake_snap() { return g_fake_snap; }

int vornax_main() {
    // Step 1: the menu-backdrop child is tied to its menu (and runs its test
    // pattern in place of a level when asked), and gets its preview hook.
    if (int code = backdrop_child_begin(); code >= 0) return code;
    if (switch_present("VORNAX_MENU_BACKDROP_CHILD") && !backdrop_native_staff_roll()) backdrop_preview_hook_install();

    if (!fix_asset_root()) return 2;  // step 2
    perf_trace_arm();                 // step 3
    apply_render_settings();          // step 4

    // Step 5: fault hooks, the silent-exit report and the terminate signals
    // (taken as the quit message), with both streams unbuffered, and the
    // crash folder (the fault reports and the quarantine log) prepared.
    fault_hooks_install();
    silent_exit_install();
    terminate_signals_install();
    g_fake_snap = switch_present("VORNAX_FAKE_SNAP");
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    crash_folder_prune();

    start_watchdog();  // step 6

    // Step 7: write watchpoints on fixed records of the game's data.
    if (switch_present("PORT_WATCH_MCC"))
        if (void* record = watch_record_mcc()) watch_arm(record, 2);
    if (switch_present("PORT_WATCH_TRACKER"))
        if (void* record = watch_record_tracker()) watch_arm(record, 1);

    // Step 8: standard output gets a fixed 64 KiB buffer, flushed at exit.
    std::setvbuf(stdout, g_stdout_buffer, _IOFBF, sizeof g_stdout_buffer);
    std::atexit(stdout_flush_at_exit);

    playlog_start();        // step 9
    scan_resource_packs();  // step 10

    if (!bring_up_console_ranges()) return startup_refusal(2);  // step 11
    // From here on game code may enter its fatal halt, which keeps the window
    // and the keys alive through this hook.
    halt_service_install();

    // Step 12: the desktop entry points.
    if (!winapi_load()) {
        std::fprintf(stderr, "winapi_load failed\n");
        return startup_refusal(2);
    }

    // Step 13: the front end. 0 quits, a negative result is an error, a positive
    // one boots the game in this process.
    playlog_front_end_begins();
    int front = rozu_menu_main();
    playlog_front_end_ends();
    if (front == 0) return 0;
    if (front < 0) return startup_refusal(2);  // the front end told why

    // Step 14: the online role; timers on this system are already precise to
    // well under a millisecond, so there is no resolution to request.
    loopback_configure();
    perf_trace_milestone("io + winapi + pacer ready");

    // A headless frame budget that is not a positive number is said now, whichever
    // road the boot then takes.
    scene_frames_switch();

    // Step 15: the game's data image, then the cartridge file system.
    romdata_load();
    game_data_start();
    orvelfs_boot();
    perf_trace_milestone("romdata loaded");

    if (switch_present("VORNAX_DUMP_LEVEL_NAMES")) return dump_level_names();  // step 16

    // Step 17: the game's pre-main OS initialisation and the root heap.
    func_02019780();
    Memory::CreateRootHeap();
    perf_trace_milestone("rom pre-main + root heap");
    if (!Memory::root_heap()) {
        // With no game to boot, a headless run with a frame budget
        // (VORNAX_SCENE_FRAMES) still runs the frame loop, its pacing and its
        // exit reports over an empty world.
        if (long frames = scene_frames_switch(); frames > 0 && scene_index_from_env() < 0) {
            install_frame_pump();
            low_memory_report();
            return frame_loop_run_empty(frames);
        }
        startup_error_line("[boot] the game's own start-up made no root heap, so no game can be booted -- stopping\n");
        return startup_refusal(2);
    }

    install_frame_pump();  // step 18


    // Step 19: the cartridge's own main rung, or the head of the game's main.
    if (rom_main_enabled())
        rom_main_run();
    else
        rom_main_head();

    // Step 20: the game's current matrix becomes the identity.
    s32* matrix = game_current_matrix();
    for (int i = 0; i < 12; ++i) matrix[i] = (i == 0 || i == 4 || i == 8) ? 0x1000 : 0;

    run_static_initialisers();  // step 21

    // Step 22: on a scene run that sleeps in the cartridge's own wait, the game's
    // vertical-blank handler goes in now.
    bool scene_requested = scene_index_from_env() >= 0;
    if (scene_requested && rom_loop_enabled()) {
        static const bool rom_wake = [] {
            const char* v = env_get("VORNAX_R3G_ROM_WAKE");
            return !(v && std::strcmp(v, "0") == 0);
        }();
        if (rom_wake) {
            IRQ::SetIRQHandler(1, IRQ::VBlankHandler);
            std::fprintf(stderr, "[r3g] VORNAX_R3G_ROM_WAKE=1 on a scene run: IRQ::SetIRQHandler(1, IRQ::VBlankHandler) made here (src/func_0201a4e4, main's own func_0201a054:46). This port defers that call into the LEVEL bring-up (hal/boot_os's port_boot_rom_game_init_head, called below the scene handover), so without this a scene frame sleeps at the ROM's phase 7 and is woken by the port's starvation wake instead of by the ROM's own VBlank\n");
        }
    }
    perf_trace_milestone("sinits + patches done");

    // Steps 23 to 25: a scene run, which may hand the adventure over.
    if (scene_requested) {
        low_memory_report();
        int result = run_scene();
        if (result >= 0) return result;
    }

    StartupState state;
    if (int code = startup_level_boot(state); code >= 0) {  // steps 26 to 31
        low_memory_report();  // what the boot left in use when it stops short of the first frame
        return startup_refusal(code);  // each of its ends has its line
    }
    if (!open_window(state)) return startup_refusal(2);                 // step 32
    prepare_loop_state(state);                                          // step 33
    startup_register_savestates(state);                                 // step 34
    prepare_interpolation(state);                                       // step 35

    // Step 36: the crossing frame routine, the interrupt choice and the editor
    // channel, then the frame loop.
    startup_loop_entry();
    low_memory_report();
    return frame_loop_run(state);
}

// Step 34: the savestate context.
void startup_register_savestates(StartupState& state) {
    SavestateHostRefs refs;
    refs.player = &state.player;
    refs.camera = &state.camera;
    refs.stage = &state.stage;
    refs.character = &state.local_character;
    refs.camera_mode = &state.camera_mode;
    savestate_register_context(refs);
    savestate_set_guard_hooks(level_globals_save_copy, level_globals_restore_copy);
    bool selftest = switch_present("VORNAX_WINDOW_SELFTEST");
    if ((!selftest || switch_present("VORNAX_SS_PLAYERBOOT")) && savestate_disk_exists())
        std::fprintf(stderr, "[savestate] savestate.bin is present beside the game; it is NOT loaded at startup -- press F9 (or the debug menu's load row) to load it\n");
    if (switch_present("VORNAX_SS_DISKLOAD") && savestate_disk_exists()) {
        if (savestate_load_disk()) {
            savestate_census("after the boot-time disk restore", state.player, state.camera);
            savestate_reseat("after the boot-time disk restore");
            savestate_status_message("state loaded from disk (F9 reloads it)");
        } else if (const char* status = savestate_last_refusal(); status && *status) {
            savestate_status_message(status);
        }
    }
}
