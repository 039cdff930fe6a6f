// The level half of start-up: the game's init around the game heap, the versus
// start, the Stage and the level boot, then the player and the camera.
#include "host/startup/startup_level.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "diag/perf/perf_trace.h"
#include "diag/watch/watch.h"
#include "frontend/backdrop/backdrop.h"
#include "hal/boot/boot_os.h"
#include "hal/level/level_boot.h"
#include "hal/level/scene_boot.h"
#include "hal/threads/irq.h"
#include "host/debug_menu/debug_menu.h"
#include "hosting/overlays/overlay_mount.h"
#include "host/frame/frame_pump.h"
#include "host/settings/env_switch.h"
#include "host/startup/session.h"
#include "host/startup/startup_error.h"
#include "host/startup/startup_services.h"
#include "platform/env.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/game_services.h"
#include "src/stage/stage.h"
#include "src/versus/vs_mode.h"

namespace {

constexpr u32 kGameHeapBytes = 0x3B000;
constexpr unsigned kLegacyLevelModelFile = 0x797;

// The boot timing's accumulators that start-up adds to.
constexpr int kPerfCensus = 2;
constexpr int kPerfPrint = 3;

// A line that ends the level road: on the play log and on the terminal.
__attribute__((format(printf, 1, 2))) void refusal_line(const char* format, ...) {
    char line[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    startup_error_line(line);
}

// Runs one of the level summaries and adds its time to a boot-timing bucket.
template <class F> void timed(int bucket, F&& summary) {
    const double start = host_ms_now();
    summary();
    lvl_perf_add(bucket, host_ms_now() - start);
}

// Step 26.8: a versus start on a map chosen by VORNAX_VS_MAP. Returns -1 to go
// on, or an exit code.
int versus_start() {
    const char* map_text = env_get("VORNAX_VS_MAP");
    if (!map_text || !*map_text) return -1;
    level_mount_register_all();
    long value = std::strtol(map_text, nullptr, 10);
    int map = static_cast<int>(((value % 4) + 4) % 4);
    int level = vs_map_level(map);
    int overlay = rom_level_overlay_number(level);
    const char* mode = env_get("VORNAX_VS_MODE");
    if (mode && std::strtol(mode, nullptr, 10) != 0)
        std::fprintf(stderr, "[vs] VORNAX_VS_MODE=%s: the ROM's VS has exactly one mode (the star battle); reported and ignored\n", mode);
    if (!level_is_mounted(level)) {
        refusal_line("[vs] REFUSED: VS map %d is level %d (overlay %d), not mounted in this build -- not booting\n",
                     map + 1, level, overlay);
        return 2;
    }
    int mode_flag = PrepareVsMode(map);
    int staged = title_entry_level_prep();
    if (staged != level) {
        refusal_line("[vs] REFUSED: the ROM's own start staged level %d where the map list says %d -- not booting a level the ROM did not ask for\n", staged, level);
        return 2;
    }
    level_current_record(level);
    pending_scene_release("the VS start staged the map and the level boot is serving it");
    env_set("VORNAX_ENTRANCE", "0");
    env_set("VORNAX_STAR_FILTER", "2");
    std::fprintf(stderr, "[vs] ENTERING VS: map %d of 4 -> level %d (overlay %d), star filter 2, VS mode flag %d (PrepareVsMode's own write)\n", map + 1, level, overlay, mode_flag);
    return -1;
}

// Step 28.5: VORNAX_SPAWN ("x,y,z" in world units) places the player; a missing
// coordinate comes from the legacy spawn point. Without it a spawned player
// keeps the place its entrance gave it, and that place becomes the spawn point
// the frame loop's fall-out net puts the player back at.
void place_player(StartupState& state) {
    const char* spawn = env_get("VORNAX_SPAWN");
    if (spawn) {
        int v[3] = {state.spawn_x, state.spawn_y, state.spawn_z};
        std::sscanf(spawn, "%d,%d,%d", &v[0], &v[1], &v[2]);
        state.spawn_x = v[0];
        state.spawn_y = v[1];
        state.spawn_z = v[2];
        player_position_set(state.player, v[0] * 4096, v[1] * 4096, v[2] * 4096);
    } else if (!state.spawn) {
        player_position_set(state.player, state.spawn_x * 4096, state.spawn_y * 4096, state.spawn_z * 4096);
    } else if (state.player) {
        s32 x = 0, y = 0, z = 0;
        player_position_get(state.player, &x, &y, &z);
        state.spawn_x = x >> 12;
        state.spawn_y = y >> 12;
        state.spawn_z = z >> 12;
    }
}

// Step 29: the level model and the start-up probes, all on standard output.
void level_model_and_probes(const StartupState& state) {
    if (!state.legacy) {
        StageModelReport m = stage_model_report(state.stage);
        std::printf("level model loaded by Stage::LoadModel, handle %u, scaleShift %d, components %p\n", m.handle,
                    m.scale_shift, m.components);
        char skybox[32];
        std::snprintf(skybox, sizeof skybox, "%s", m.has_skybox && m.skybox_model ? m.skybox_model : "none");
        std::printf("skybox loaded by Stage::LoadSkybox, id %u, model %s\n", m.skybox_id, skybox);
    } else {
        int scale_shift = 0;
        unsigned handle = 0;
        if (legacy_level_model_load(&scale_shift, &handle))
            std::printf("level model loaded, scaleShift %d\n", scale_shift);
        else
            std::fprintf(stderr, "level model load failed (handle %u)\n", handle);
    }

    GroundProbeReport g = ground_probe_at(state.player);
    std::printf("ground probe at spawn: hit=%d clsn_y=%d (%.1f units) has_clsn=%d ray_origin_y=%.1f\n", g.hit,
                g.clsn_y, g.clsn_y / 4096.0, g.has_clsn, g.ray_origin_y);
    std::printf("registry[0]=%p mc=%p direct-slot6=%d gy=%.1f flag=%d\n", g.registry0, g.mesh, g.direct_slot6,
                g.ground_y, g.flag);
    std::printf("manual: o=%p p=%p ray_fc=%d head4=%d reach=%d\n", g.owner, g.probe, g.ray_fc, g.head4, g.reach);
    std::printf("manual filter(rg, p)=%d p2=%p\n", g.manual_filter, g.probe2);

    for (int z = -400; z <= 400; z += 200) {
        std::string row;
        for (int x = -400; x <= 400; x += 200) {
            float height = 0;
            bool water = false;
            char cell[16];
            std::snprintf(cell, sizeof cell, "%7.1f",
                          collision_floor_height(float(x), float(z), 6000.0f, 7000.0f, &height, &water) ? height
                                                                                                     : -999.0f);
            row += cell;
        }
        std::printf("floor z=%4d: %s\n", z, row.c_str());
    }

    if (switch_present("VORNAX_WATER_MAP")) {
        long step = switch_number("VORNAX_WATER_MAP");
        if (step < 250) step = 1000;
        std::printf("[watermap] step %d, rays from y=6000 reach 12000; '~' = floor under water, '-' = no floor\n",
                    int(step));
        for (long z = -8000; z <= 8000; z += step) {
            std::string row;
            for (long x = -8000; x <= 8000; x += step) {
                float height = 0;
                bool water = false;
                char cell[24];
                if (collision_floor_height(float(x), float(z), 6000.0f, 12000.0f, &height, &water))
                    std::snprintf(cell, sizeof cell, "%6.0f%c", height, water ? '~' : ' ');
                else
                    std::snprintf(cell, sizeof cell, "%6s%c", "-", ' ');
                row += cell;
            }
            std::printf("[watermap] z=%6d %s\n", int(z), row.c_str());
        }
    }
}

// Step 27.4: PORT_WATCH_FADER watches the game's current fader.
void watch_fader() {
    if (!switch_present("PORT_WATCH_FADER")) return;
    void* fader = game_current_fader_record();
    if (!fader) return;
    void* wipes = fader_wipe_table(fader);
    auto stride = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(wipes) - reinterpret_cast<std::uintptr_t>(fader));
    std::fprintf(stderr, "[fwatch] arming write-watch on fader %p (wipes at %p, stride %u)\n", fader, wipes, stride);
    watch_arm(fader, 1);
}

}  // namespace

void startup_level_head(StartupState& state) {
    // Step 26: the spawn and legacy flags, the level dump, the debug menu's
    // switches and the globals the level boot starts from.
    state.legacy = switch_present("VORNAX_LEGACY_BOOT");
    state.spawn = !state.legacy && !switch_present("VORNAX_BOOT_NOSPAWN");
    if (!state.legacy) timed(kPerfPrint, [] { level_dump(); });
    state.menu_open = switch_present("VORNAX_MENU");
    if (state.menu_open) debug_menu_open_holding();
    if (switch_present("VORNAX_MENU_AT")) {
        long at = switch_number("VORNAX_MENU_AT");
        state.menu_at = at < 0 ? 0 : at;
        std::fprintf(stderr, "[menu] VORNAX_MENU_AT: the debug menu opens at frame %d\n", int(state.menu_at));
    }
    level_boot_prepare_globals(state.spawn ? 1 : 0);
}

namespace {

// A level with a row whose overlay image this build lacks (a data set that
// holds only some of the levels): refused with its line and code 2, where the
// mount would stop the process. -1 when the level can be booted.
int refuse_uncarried(int level) {
    if (hosted_level_carried(level)) return -1;
    const int row = hosted_level_row(level);
    refusal_line("[boot] level %d (%s) is not in this game's data: it holds no image of the level's overlay. "
                 "Hosted:%s -- not booting\n",
                 level, overlay_descriptors()[row].overlay.get(), hosted_level_list().c_str());
    return 2;
}

}  // namespace

int startup_level_check() {
    const int current = level_current();
    if (current >= 0) {
        if (hosted_level_row(current) >= 0) return refuse_uncarried(current);
        refusal_line("[boot] the game asked for level %d, which is not a hosted level. Hosted:%s -- not booting\n",
                     current, hosted_level_list().c_str());
        return 2;
    }
    const char* text = env_get("VORNAX_LEVEL");
    if (!text) {
        if (hosted_level_row(hosted_level_wanted()) >= 0) return refuse_uncarried(hosted_level_wanted());
        refusal_line("[boot] level %d (VORNAX_LEVEL is not set) is not a hosted level. Hosted:%s -- not booting\n",
                     hosted_level_wanted(), hosted_level_list().c_str());
        return 2;
    }
    // The whole value must be a decimal number: the conversion alone would take
    // "abc" or "" for level 0, a test map the user did not ask for.
    char* end = nullptr;
    errno = 0;
    const long level = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || level < INT_MIN || level > INT_MAX) {
        refusal_line("[boot] VORNAX_LEVEL=\"%s\" is not a level number. Hosted:%s -- not booting\n", text,
                     hosted_level_list().c_str());
        return 2;
    }
    if (hosted_level_row(static_cast<int>(level)) < 0) {
        refusal_line("[boot] VORNAX_LEVEL=%s: level %ld is not a hosted level. Hosted:%s -- not booting\n", text,
                     level, hosted_level_list().c_str());
        return 2;
    }
    return refuse_uncarried(static_cast<int>(level));
}

int startup_stage_and_spawn(StartupState& state) {
    // Step 27: the Stage and the spawn. The legacy boot builds no Stage and
    // boots no level; its level model is file 0x797. A boot without spawn
    // makes its own Player and camera, whose classes dispatch through the
    // seats the shared bring-up fills: it runs the bring-up as a scene run
    // does, without seating the scene root.
    void* collider = nullptr;
    if (state.legacy) {
        collider = legacy_collision_mesh();
        state.level_model_file = kLegacyLevelModelFile;
        level_scene_root_seat(0);
    } else {
        state.stage = stage_build();
        if (!state.stage) {
            // The level boot runs inside the Stage: without one there is no
            // level road in this program (yet), and nothing is left half booted.
            refusal_line("[boot] level %d cannot be booted: the Stage is not built yet in this program, and the level "
                         "boot runs inside it -- not booting\n",
                         hosted_level_wanted());
            return 2;
        }
        collider = stage_collision_mesh(state.stage);
        level_scene_root_seat(state.spawn ? 1 : 0);
        if (switch_present("VORNAX_CHARACTER")) {
            long c = switch_number("VORNAX_CHARACTER");
            state.local_character = static_cast<int>(((c % 4) + 4) % 4);
            save_block_character_set(state.local_character);
            std::fprintf(stderr, "[char] spawning %s\n", character_name(state.local_character));
        }
        intro_dcc_trap_seat();
        void* level = level_boot_run(collider, state.spawn ? 1 : 0);
        // A level whose header the Stage refused has no areas, no objects
        // and no entrances: nothing of it can be played, so the boot stops
        // here with the Stage's reason already said.
        if (state.spawn && stage_level_header_refused()) {
            refusal_line("[boot] level %d cannot be booted: the level header was refused in this game's data -- not "
                         "booting\n",
                         level_current());
            return 2;
        }
        state.level_model_file = level_model_handle(level);
        timed(kPerfPrint, [collider] { collision_dump(collider); });
        watch_fader();
        if (state.spawn) {
            stage_tree_report(game_player_actor(0), "PLAYER");
            debug_spawn_from_env();
            timed(kPerfCensus, [] { spawn_census_print(); });
            level_survey_print();
        }
        lvl_perf_report();
    }
    return -1;
}

int startup_level_boot(StartupState& state) {
    startup_level_head(state);  // step 26 up to the game heap

    // Step 26, continued: the game's init around the game heap, the shared
    // save, the mode byte and the versus start.
    perf_trace_milestone("level boot begins");
    port_boot_rom_game_init_head();
    InitializeGameHeap(kGameHeapBytes, nullptr);
    void* game_heap = Memory::game_heap();
    if (!game_heap) {
        std::fprintf(stderr, "InitializeGameHeap returned null -- no game heap\n");
        return 2;
    }
    std::fprintf(stderr, "[heap] game heap %p, 0x%x bytes, %u free after boot\n", game_heap, kGameHeapBytes,
                 heap_total_free(game_heap));
    if (void* root = Memory::root_heap())
        std::fprintf(stderr, "[heap] root heap %p, %u free after boot\n", root, heap_total_free(root));
    port_boot_rom_game_init_tail();

    if (!shared_save_restore()) return 2;

    if (backdrop_native_staff_roll()) {
        game_mode_set(2);
        std::fprintf(stderr, "[staff-roll] queued original QV credits script %p\n", staff_roll_queue());
    } else {
        game_mode_set(0);
    }
    if (int code = versus_start(); code >= 0) return code;
    if (!state.legacy)
        if (int code = startup_level_check(); code >= 0) return code;

    if (int code = startup_stage_and_spawn(state); code >= 0) return code;  // step 27

    // Step 28: the player.
    if (state.spawn) {
        int index = GetLocalPlayerIndex();
        void* actor = index >= 0 && index < 16 ? game_player_actor(index) : nullptr;
        if (actor) {
            if (index != 0)
                std::fprintf(stderr, "[vs] this window is player %d; the camera and the walk states follow data_0209f394[%d]\n", index, index);
        } else {
            if (index != 0)
                std::fprintf(stderr, "[vs] local player index %d has no actor; the harness is falling back to slot 0\n",
                             index);
            actor = game_player_actor(0);
        }
        if (!actor) {
            std::fprintf(stderr, "the entrance spawned no player\n");
            return 3;
        }
        state.player = actor;
    } else {
        state.player = legacy_player_create();
        if (!state.player) {
            // The user asked for this boot by name: it ends with a line, not
            // without a word, and with the code of a boot without a player.
            refusal_line("[boot] VORNAX_LEGACY_BOOT: the stand-alone player could not be made, or its resources did "
                         "not initialise -- not booting\n");
            return 3;
        }
    }
    state.local_character = game_player_character(state.player) & 3;
    if (state.legacy && !legacy_collision_load(state.player, switch_present("VORNAX_FAKE_SNAP"))) {
        refusal_line("[boot] VORNAX_LEGACY_BOOT: the legacy boot's collision file 0x795 did not load -- not booting\n");
        return 4;
    }
    place_player(state);
    PlayerReport pr = player_report(state.player);
    std::printf("player at (%d, %d, %d) yaw %04x state %p step %u/%u path %02x\n", pr.x >> 12, pr.y >> 12, pr.z >> 12,
                pr.yaw, pr.state, pr.step, pr.steps, pr.path);
    if (switch_present("PORT_WATCH_POS") && pr.position) watch_arm(pr.position, 3);

    level_model_and_probes(state);  // step 29

    // Step 30: the opening and message words.
    void* script = cutscene_script_running();
    if (script)
        std::fprintf(stderr, "[intro] a cutscene script is running (%p): leaving flags2 bit 7 clear and the script seated -- the harness staging would have ended the opening here\n", script);
    opening_words_set(state.player, state.spawn, state.legacy, script != nullptr);
    if (switch_present("PORT_WATCH_HEAD"))
        if (void* head = watch_record_head()) watch_arm(head, 4);

    // Step 31: the camera.
    state.old_camera = switch_present("VORNAX_OLD_CAMERA");
    if (state.spawn) {
        state.camera = game_current_camera();
        if (!state.camera) {
            std::fprintf(stderr, "the entrance spawned no camera\n");
            return 5;
        }
        CameraReport cr = camera_report(state.camera);
        std::printf("camera at %p (entrance-spawned), mode %p, state %p, fov %d\n", state.camera, cr.mode, cr.state,
                    cr.fov);
    } else {
        player_camera_prepare(state.player);
        // The older camera path of the frame loop makes no game camera.
        if (!state.old_camera) {
            bool layout_ok = true, init_ok = true;
            state.camera = legacy_camera_create(state.player, state.old_camera, &layout_ok, &init_ok);
            if (!layout_ok) std::fprintf(stderr, "[cam] LAYOUT CHECK FAILED -- expect nonsense\n");
            if (!state.camera) {
                std::fprintf(stderr, "camera alloc failed\n");
                return 5;
            }
            if (!init_ok) std::fprintf(stderr, "[cam] InitResources did not return 1\n");
            CameraReport cr = camera_report(state.camera);
            std::printf("camera at %p, mode %p, state %p, fov %d, near %d far %d\n", state.camera, cr.mode,
                        cr.state, cr.fov, cr.near_clip, cr.far_clip);
        }
    }
    return -1;
}

void startup_loop_entry() {
    level_crossing_frame_install(scene_crossing_frame);
    irq_ime_default();
    editor_channel_start();
}
