// The host's static initialisers, in their fixed order. Most of them seat a
// table or register a hook that later code takes for granted; the proofs check
// that the image is laid out the way the game's code expects.
#include "hosting/init/static_inits.h"

#include "hosting/init/init_services.h"
#include "hosting/init/layout_proofs.h"
#include "hosting/static_init.h"

namespace {
bool g_threads_done = false;
bool g_rest_done = false;
}  // namespace

void static_initialisers_run_to_threads() {
    if (g_threads_done) return;
    g_threads_done = true;
    // 1. The runtime's own and the standard library's set-up have run.
    // 2. The console threads, their start-up proof when asked, their exit report.
    thread_boot();
    thread_static_init();
    // 3.
    layout_proof_thread_manager();
}

void static_initialisers_run_after_wipes() {
    if (g_rest_done) return;
    g_rest_done = true;
    static_initialisers_run_to_threads();
    // 4. The seven host fader-wipe objects are the program's static objects
    // made between the two halves (host/entry), so that they are destroyed in
    // their place at exit.
    // 5-7. The wipe record, the card file system's archive rows, the wipe
    // class's table. The archive rows are the game's data: the file system's
    // boot binds their names (fs_archive_slots_bind_names), nothing is seeded here.
    wipe_record_init();
    seat_wipe_class_table();
    // 8.
    layout_proof_sound_pool();
    // 9. The interrupt hooks are the system layer's defaults from the start.
    // 10.
    seat_collider_and_scene_base_tables();
    // 11. The card library's work block, then its proof.
    card_library_work_init();
    layout_proof_card_work();
    // 12. The modelled second processor answers from now on.
    ipc_model_attach(&kHostArm7);
    // 13. The interrupt table, then the table after it.
    irq_table_seat_once();
    seat_irq_following_table();
    // 14. The host objects of the front end, the start-up error hook and the
    // renderer's tables are constructed by the runtime; the address-space
    // pressure test's static mode ran at the process attach.
    // 15.
    seat_fader_tables_checked();
    // 16. Ends the process when the band is broken.
    layout_proof_wireless_band();
    // 17, 18.
    seat2_traced_deleting_destructors();
    narrow_return_probe_arm();
    // 19. The card's two register hooks and the card library's host side.
    card_hooks_register();
    // 20. The interrupt exit reports.
    irq_exit_reports_register();
    // 21. The 3D engine's table of i / 255 is a constant of the renderer.
}

// The static-initialiser stage of start-up (hosting/static_init.h).
void static_initialiser_stage() {
    model_seats_install();
    collision_mesh_dispatch_install();
    model_dispatch_tables_install();
    main_module_relocate();
    module_relink_generated();
    for (int i = 0; i < 22; ++i) game_static_init(i);
    common_actor_static_init(0);
    common_actor_static_init(1);
    for (int i = 22; i < kGameStaticInitCount; ++i) game_static_init(i);
}
