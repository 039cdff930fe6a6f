// The level boot: what runs inside the Stage's slot 0 before the game's own
// Stage::InitResources. It mounts the level's overlay, loads the archives the
// level needs, decides the opening, applies the boot-time seeds, preloads the
// shared models and lets the game load the level's collision and objects.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_record.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/settings/env_switch.h"
#include "hosting/actors/quarantine.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/game_services.h"
#include "src/models/model.h"
#include "src/versus/vs_star_order.h"
#include "hal/cartridge/fs_services.h"

namespace {

bool g_entrance_consumed = false;
bool g_star_filter_consumed = false;
bool g_event_seed_consumed = false;
bool g_stars_seed_consumed = false;
bool g_death_seed_consumed = false;
bool g_intro_check_done = false;
bool g_bird_mounted = false;
// Set by the process's first level boot. A title or versus hand-over sets the
// current level record before it, so the record alone does not tell.
bool g_first_boot_done = false;

// Level 51 uses archive slot 2, 43 slot 3, 29 slot 4, 42 slot 5.
int level_archive_slot(int level) {
    switch (level) {
    case 51: return 2;
    case 43: return 3;
    case 29: return 4;
    case 42: return 5;
    default: return -1;
    }
}

void load_message_bank() {
    if (message_bank_loaded()) return;
    if (!message_bank_load())
        std::fputs("[msg] message bank did not load; text boxes will be declined by the ROM's own bounds check\n",
                   stderr);
}

// "index:hex" pairs separated by anything else; calls take(index, value).
template <class F> void parse_pairs(const char* text, F&& take) {
    const char* p = text;
    while (*p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        char* end = nullptr;
        long index = std::strtol(p, &end, 10);
        p = end;
        if (*p != ':') continue;
        ++p;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) continue;
        unsigned long value = std::strtoul(p, &end, 16);
        p = end;
        take(index, value);
    }
}

void print_armed_line() {
    std::fputs("[intro] the opening is ARMED for this entry: flags2 bit 7 left clear, the ROM's own gate decides\n",
               stderr);
}

// Step 7. Returns bit 7 as the step leaves it.
bool intro_gate() {
    SaveRecordView save = save_record_view();
    u8& flags2 = *save.flags2;
    const bool pending = cutscene_pending_word() != 0;
    if (switch_present("VORNAX_INTRO_WATCH"))
        std::fprintf(stderr, "  [intro] boot: flags2 bit7 %d | pending %08x | running %08x | armed %d\n",
                     (flags2 >> 7) & 1, cutscene_pending_word(), cutscene_running_word(), intro_gate_armed() ? 1 : 0);
    if (intro_gate_armed()) {
        intro_gate_disarm();
        if (skip_intro_enabled() || game_level_words().versus_mode != 0 || (flags2 & 0x80)) {
            if (pending)
                print_armed_line();
            else
                flags2 |= 0x80;
        } else {
            if (!g_intro_check_done) {
                g_intro_check_done = true;
                u32 before = 0, after = 0;
                const bool constructed = intro_overlay_check(&before, &after);
                actor_overlays_mount();
                std::fprintf(stderr, "  [intro] ov085 file pointers: data_ov085_02130744 fileID %u -> %u (%s)\n", before,
                             after, constructed ? "constructed by this call" : "unchanged -- the sinits had already run");
                intro_file_watch("at the intro seam");
            }
            print_armed_line();
        }
    } else if (pending) {
        print_armed_line();
    } else {
        flags2 |= 0x80;
    }
    return (flags2 & 0x80) != 0;
}

// Step 9: the legacy boot keeps no sub-tables and none of the removed kinds.
void legacy_trim(LvlOverlay* record) {
    record->subtable_count = 0;
    LevelObjectTable* table = record->objects.get();
    if (!table) return;
    for (u32 k = 0; k < table->kind_count; ++k) {
        LevelObjectKind& kind = table->kinds[k];
        if (kLegacyRemovedKinds & (1u << (kind.kind & 31))) kind.count = 0;
    }
}

// Step 11: the entrance and the act.
void entrance_and_act(bool first_boot) {
    LevelWords& w = game_level_words();
    if (first_boot && !g_entrance_consumed) {
        g_entrance_consumed = true;
        if (const char* e = env_get("VORNAX_ENTRANCE"))
            w.pending_entrance = static_cast<u8>(std::strtol(e, nullptr, 10));
    }
    w.current_entrance = w.pending_entrance;
    if (first_boot && !g_star_filter_consumed) {
        g_star_filter_consumed = true;
        if (const char* s = env_get("VORNAX_STAR_FILTER"))
            w.pending_act = static_cast<u8>(std::strtol(s, nullptr, 10));
        else if (w.pending_act == 0)
            w.pending_act = 1;
    }
    w.current_act = w.pending_act;
}

// Step 13: the seeds, each once a process.
void seeds() {
    SaveRecordView save = save_record_view();
    if (!g_event_seed_consumed) {
        g_event_seed_consumed = true;
        if (const char* text = env_get("VORNAX_EVENT_SEED")) {
            parse_pairs(text, [&](long index, unsigned long value) {
                if (index < 0 || index > 4) return;
                save.event_words[index] |= static_cast<u32>(value);
                std::fprintf(stderr, "[event-seed] data_0209caa0 word %d now %08x\n", int(index),
                             save.event_words[index]);
            });
            std::fflush(stderr);
        }
    }
    if (!g_stars_seed_consumed) {
        g_stars_seed_consumed = true;
        if (const char* text = env_get("VORNAX_STARS_SEED")) {
            parse_pairs(text, [&](long course, unsigned long bits) {
                if (course < 0 || course > 29) return;
                save.star_bytes[course] |= static_cast<u8>(bits);
                std::fprintf(stderr, "[stars-seed] course %d star bits now %02x\n", int(course),
                             save.star_bytes[course]);
            });
            std::fflush(stderr);
        }
    }
    if (!g_death_seed_consumed) {
        g_death_seed_consumed = true;
        if (switch_present("VORNAX_DEATH_SEED")) {
            long n = switch_number("VORNAX_DEATH_SEED");
            if (n < 0) n = 0;
            if (n > 512) n = 512;
            u32* table = defeated_object_table();
            for (int part = 0; part < 3; ++part)
                for (long slot = 0; slot < n; ++slot) table[part * 16 + slot / 32] |= 1u << (slot % 32);
            std::fprintf(stderr, "[death-seed] %d slot(s) marked dead in each of the three level parts\n", int(n));
            std::fflush(stderr);
        }
    }
}

int popcount_part(const u32* part) {
    int n = 0;
    for (int i = 0; i < 16; ++i) n += __builtin_popcount(part[i]);
    return n;
}

// Step 16: the versus star order.
void star_order(void* record) {
    static const u8 kOrders[6][5] = {{0, 1, 2, 3, 4}, {0, 1, 3, 2, 4}, {0, 2, 1, 3, 4},
                                     {0, 2, 3, 1, 4}, {0, 3, 2, 1, 4}, {0, 3, 1, 2, 4}};
    static u8 king[256];
    const u8* row = kOrders[vs_star_order_word() % 6];
    if (switch_number("VORNAX_VS_KING_TARGET") > 0) {
        std::memset(king, 0xFF, sizeof king);
        king[0] = row[0];
        star_order_set(king, sizeof king);
    } else {
        star_order_set(row, sizeof kOrders[0]);
    }
    current_level_record_set(record);
}

}  // namespace

void* level_boot(void* collider, int spawn) {
    // Step 1.
    const double start = host_ms_now();
    level_collision_owner_set(collider);
    area_table_probe("boot entry");
    quarantine_reset();
    Scene::Setup3DDisplay();
    GX_Enable3D();

    // Step 2: the descriptor row of the level to host.
    const int row = hosted_level_choose();
    const OverlayDescriptor& d = overlay_descriptors()[row];
    level_descriptor_record(d.level);
    const bool first_boot = !g_first_boot_done;
    g_first_boot_done = true;
    if (first_boot) {
        level_current_record(d.level);
        std::fprintf(stderr, "[level] %d = %s, %s\n", d.level, d.description.get(), d.overlay.get());
    }

    // Step 3: the archives.
    const int own_slot = level_archive_slot(d.level);
    for (int slot = 2; slot <= 5; ++slot)
        if (slot != own_slot) archive_slot_unload(slot);
    LoadLanguageArchives();
    archive_slot_load(0);
    if (d.level == 1) {
        auto* game = static_cast<Heap*>(Memory::game_heap());
        Heap* previous = game ? game->MakeCurrent() : nullptr;
        archive_slot_load(7);
        if (previous) previous->MakeCurrent();
    }
    if (own_slot >= 0) archive_slot_load(own_slot);

    // Steps 4 and 5.
    if (switch_present("VORNAX_CARDFS")) cardfs_exit_census("level boot, InitResources:258");
    G3_InitDefaultState(31);
    load_message_bank();

    // Step 6: the overlay.
    auto* record = reinterpret_cast<LvlOverlay*>(overlay_mount(row));

    // Step 7: the opening.
    const bool bit7_after_gate = intro_gate();

    // Step 8.
    subscreen_level_setup();
    painting_texture_cache_clear(80);

    // Steps 9 and 10.
    LevelWords& w = game_level_words();
    if (!spawn) legacy_trim(record);
    w.current_reason = w.pending_reason;
    w.current_level = static_cast<s8>(d.level);
    // The cannon probe opens the cannons of the level just made current, so it
    // runs after the current level byte is set, and only on a spawning boot.
    if (spawn && switch_present("VORNAX_CANNONS_OPEN")) cannons_open_probe();

    // Steps 11 and 12.
    entrance_and_act(first_boot);
    cutscene_request_word() = 0x80000000u;
    cutscene_running_word() = 0;

    // Steps 13 and 14.
    seeds();
    if (switch_present("VORNAX_DEATH_WATCH")) {
        const u32* table = defeated_object_table();
        std::fprintf(stderr, "[deathtab] boot of level %d (part %d): slots held %d/%d/%d, data_0209f34c %d, coins %d\n",
                     d.level, GetLevelPart(d.level), popcount_part(table), popcount_part(table + 16),
                     popcount_part(table + 32), static_cast<int>(red_coin_word()), *player_coin_count(0));
    }

    // Steps 15 and 16.
    level_part_records_reset();
    star_order(record);

    // Step 17.
    if (spawn && d.flag && !g_bird_mounted) {
        g_bird_mounted = true;
        bird_state_mount();
    }
    level_display_words_reset(d.level);
    if (spawn) hud_layer_seat(d.level);

    // Step 18: the shared models, the wipes and the Stage's model state. The
    // game's own boot sets up the banks and the texture memory before its
    // first model; this boot loads its models before that boot runs, so it
    // asks the Stage for the same set-up first.
    stage_display_setup();
    int seated = 0;
    for (int i = 0; i < 12; ++i) {
        if (shared_model_load(i))
            ++seated;
        else
            std::fprintf(stderr, "  [preload] shared model %d (handle %u) did not load\n", i, shared_model_handle(i));
    }
    std::fprintf(stderr, "[preload] %d/12 shared models seated\n", seated);
    if (!shadow_cylinder_load()) std::fprintf(stderr, "  [preload] the cylinder shadow's model did not load\n");
    wipe_meshes_load(d.level);
    stage_model_setup(stage_current());
    game_frame_step_word() = 2;

    // Step 19: the game's own collision and objects.
    const bool watch = switch_present("VORNAX_INTRO_WATCH");
    if (watch) intro_file_watch("before LoadClsnAndObjects");
    // A level whose header the Stage refused (damaged level data) loads none.
    LoadClsnAndObjects(stage_level_accepted(record) ? record : nullptr, w.current_entrance, collider);
    if (watch) intro_file_watch("after LoadClsnAndObjects");
    scene_canary("after LoadClsnAndObjects");
    if (!bit7_after_gate && switch_present("VORNAX_INTRO_UNSEEN")) *save_record_view().flags2 &= 0x7F;

    // Step 20.
    if (game_mode() != 2 && own_slot >= 0) archive_slot_unload(own_slot);
    if (switch_present("VORNAX_CARDFS")) cardfs_exit_census("level boot, InitResources:403");

    // Step 21.
    particle_tracker_check();
    area_table_probe("boot done");
    lvl_perf_add(1, host_ms_now() - start);
    return record;
}

// The archive slots the level boot unloads and loads by number.
void archive_slot_unload(int slot) {
    if (slot >= 0 && slot < FS_ARCHIVE_SLOTS) FsArchiveSlot::Unload(&fs_archive_slots[slot]);
}
void archive_slot_load(int slot) {
    if (slot >= 0 && slot < FS_ARCHIVE_SLOTS) LoadArchive(&fs_archive_slots[slot]);
}
