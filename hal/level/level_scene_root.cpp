// The shared bring-up before the first Stage exists: the message bank, the
// level mount registry, the online players, the save record's layout, the
// per-level words and the seats and checks of the hosted classes; and, when
// asked, the Stage as the scene root.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/seats/actor_tables.h"
#include "src/game_services.h"
#include "src/framework/scene.h"

namespace {
bool g_bring_up_done = false;
bool g_root_seated = false;

void seat_root() {
    void* stage = stage_seat_build();
    scene_current_set(stage);
    game_frame_step_word() = 2;
}
}  // namespace

void level_scene_root_seat(int seat_root_flag) {
    if (g_bring_up_done) {
        if (seat_root_flag == 1 && !g_root_seated) {
            g_root_seated = true;
            seat_root();
            std::fprintf(stderr,
                         "[a2] scene root %p (Stage seated after a scene run; the shared bring-up was already done)\n",
                         stage_current());
        }
        return;
    }
    g_bring_up_done = true;
    if (seat_root_flag == 1) g_root_seated = true;

    if (!message_bank_loaded() && !message_bank_load())
        std::fputs("[msg] message bank did not load; text boxes will be declined by the ROM's own bounds check\n",
                   stderr);
    level_mount_register_all();
    if (seat_root_flag == 1) seat_root();

    // The online session's players.
    const bool session = comms_startup_wait(600);
    const int players = session ? session_player_count() : game_player_count();
    const int me = session ? session_local_slot() : GetLocalPlayerIndex();
    object_slots_reset(players);
    online_players_record(players, me);
    if (players > 1) {
        std::fprintf(stderr, "  [a2] VS: %d players, I am slot %d, game mode %d, f1/+0x6da", players, me, game_mode());
        for (int i = 0; i < players && i < 16; ++i) std::fprintf(stderr, " %d", online_player_character(i));
        std::fputc('\n', stderr);
    }

    // The save record's four parts lie at +20, +50, +68 and +84.
    int offsets[4] = {};
    save_record_part_offsets(offsets);
    if (offsets[0] != 20 || offsets[1] != 50 || offsets[2] != 68 || offsets[3] != 84)
        std::fprintf(stderr, "  [a2] SAVE BLOCK NOT CONTIGUOUS: +%d +%d +%d +%d\n", offsets[0], offsets[1], offsets[2],
                     offsets[3]);

    *save_record_view().character = 0;
    cutscene_running_word() = 0;
    cutscene_pending_word() = 0;
    level_counters_reset();

    const int row = hosted_level_choose();
    level_seats_fill(overlay_descriptors()[row].flag != 0);
    if (seat_root_flag == 1) std::fprintf(stderr, "[a2] scene root %p\n", stage_current());
}

// Makes a scene the game's current scene: the scene base's current-scene pointer, under which
// Actor::Spawn creates and which the scene's own BeforeInitResources would publish. The level path
// sets it for a Stage it reuses or builds itself, whose BeforeInitResources does not run again.
void scene_current_set(void* scene) { scene_state().current = static_cast<dScene_c*>(scene); }
