// The level half of start-up: the game's init around the game heap, the versus
// start, the Stage and the level boot, then the player and the camera.
#include "host/startup_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/perf_trace.h"
#include "frontend/backdrop.h"
#include "hal/boot_os.h"
#include "hal/level_boot.h"
#include "hal/scene_boot.h"
#include "host/env_switch.h"
#include "host/session.h"
#include "platform/env.h"
#include "src/game_services.h"
#include "src/vs_mode.h"

namespace {

constexpr u32 kGameHeapBytes = 0x3B000;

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
        std::fprintf(stderr,
                     "[vs] VORNAX_VS_MODE=%s: the ROM's VS has exactly one mode (the star battle); reported and "
                     "ignored\n",
                     mode);
    if (!level_is_mounted(level)) {
        std::fprintf(stderr, "[vs] REFUSED: VS map %d is level %d (overlay %d), not mounted in this build -- not booting\n",
                     map + 1, level, overlay);
        return 2;
    }
    int mode_flag = PrepareVsMode(map);
    int staged = title_entry_level_prep();
    if (staged != level) {
        std::fprintf(stderr,
                     "[vs] REFUSED: the ROM's own start staged level %d where the map list says %d -- not booting a "
                     "level the ROM did not ask for\n",
                     staged, level);
        return 2;
    }
    env_set("VORNAX_ENTRANCE", "0");
    env_set("VORNAX_STAR_FILTER", "2");
    std::fprintf(stderr,
                 "[vs] ENTERING VS: map %d of 4 -> level %d (overlay %d), star filter 2, VS mode flag %d "
                 "(PrepareVsMode's own write)\n",
                 map + 1, level, overlay, mode_flag);
    return -1;
}

// Step 28.5: VORNAX_SPAWN ("x,y,z" in world units) places the player; a missing
// coordinate comes from the legacy spawn point.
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
    }
}

}  // namespace

int startup_level_boot(StartupState& state) {
    // Step 26: the level boot's first part.
    state.legacy = switch_present("VORNAX_LEGACY_BOOT");
    state.spawn = !state.legacy && !switch_present("VORNAX_BOOT_NOSPAWN");
    if (!state.legacy) level_overlay_record_print();
    state.menu_open = switch_present("VORNAX_MENU");
    if (switch_present("VORNAX_MENU_AT")) {
        long at = switch_number("VORNAX_MENU_AT");
        state.menu_at = at < 0 ? 0 : at;
        std::fprintf(stderr, "[menu] VORNAX_MENU_AT: the debug menu opens at frame %ld\n", state.menu_at);
    }
    level_boot_prepare_globals(state.spawn ? 1 : 0);

    perf_trace_milestone("level boot begins");
    port_boot_rom_game_init_head();
    InitializeGameHeap(kGameHeapBytes, nullptr);
    void* game_heap = Memory::game_heap();
    if (!game_heap) {
        std::fprintf(stderr, "InitializeGameHeap returned null -- no game heap\n");
        return 2;
    }
    std::fprintf(stderr, "[heap] game heap %p, 0x%x bytes, %u free after boot\n", game_heap, kGameHeapBytes,
                 cshim_Heap_TotalFree(game_heap));
    if (void* root = Memory::root_heap())
        std::fprintf(stderr, "[heap] root heap %p, %u free after boot\n", root, cshim_Heap_TotalFree(root));
    port_boot_rom_game_init_tail();

    if (!shared_save_restore()) return 2;

    if (backdrop_native_staff_roll()) {
        game_mode_set(2);
        std::fprintf(stderr, "[staff-roll] queued original QV credits script %p\n", staff_roll_queue());
    } else {
        game_mode_set(0);
    }
    if (int code = versus_start(); code >= 0) return code;

    // Step 27: the Stage and the spawn.
    void* collider = nullptr;
    if (state.legacy) {
        collider = legacy_collision_mesh();
    } else {
        state.stage = stage_build();
        collider = stage_collision_mesh(state.stage);
        if (state.spawn) level_scene_root_seat(1);
    }
    if (switch_present("VORNAX_CHARACTER")) {
        long c = switch_number("VORNAX_CHARACTER");
        state.local_character = static_cast<int>(((c % 4) + 4) % 4);
        save_block_character_set(state.local_character);
        std::fprintf(stderr, "[char] spawning %s\n", character_name(state.local_character));
    }
    if (!state.legacy) level_boot_run(collider, state.spawn ? 1 : 0);

    // Step 28: the player.
    if (state.spawn) {
        int index = GetLocalPlayerIndex();
        void* actor = index >= 0 && index < 16 ? game_player_actor(index) : nullptr;
        if (actor) {
            if (index != 0)
                std::fprintf(stderr,
                             "[vs] this window is player %d; the camera and the walk states follow "
                             "data_0209f394[%d]\n",
                             index, index);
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
        if (!state.player) return 3;
    }
    state.local_character = game_player_character(state.player) & 3;
    if (state.legacy && !legacy_collision_load(state.player, switch_present("VORNAX_FAKE_SNAP"))) return 4;
    place_player(state);
    player_report_print(state.player);

    // Steps 29 and 30: the level's probes and the opening words.
    level_start_probes(state.player, state.legacy);
    opening_words_set(state.player, state.spawn, state.legacy);

    // Step 31: the camera.
    state.old_camera = switch_present("VORNAX_OLD_CAMERA");
    if (state.spawn) {
        state.camera = game_current_camera();
        if (!state.camera) {
            std::fprintf(stderr, "the entrance spawned no camera\n");
            return 5;
        }
        camera_report_print(state.camera, true);
    } else {
        state.camera = legacy_camera_create(state.player, state.old_camera);
        if (!state.camera) return 5;
        camera_report_print(state.camera, false);
    }
    return -1;
}
