/*
 * Fills the shared actor tables in layers and runs the seat fillers of a level bring-up. Each
 * layer overwrites the one before: traps in every word, then the inherited entries of
 * actor_base_template, then the table's own slots, so a slot that no later step writes still
 * traps. The two once flags guard the shared base table and base_tables_init; the other table
 * fillers here rewrite their words on every call.
 */
#include "hosting/seats/actor_tables.h"

#include <cstdio>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/image_seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"

namespace {

bool g_shared_base_built = false;
bool g_base_tables_built = false;

void destroy_as_enemy(void* actor) { enemy_base_destroy(static_cast<dEnemyBase_c*>(actor)); }

}  // namespace

ActorSeat& image_default_actor_table() { return image_seat<ActorSeat>("seats.default_actor"); }
BgActorSeat& image_dbgactor_base_table() { return image_seat<BgActorSeat>("seats.dbgactor_base"); }
ActorSeat& image_dcapenemy_table() { return image_seat<ActorSeat>("seats.dcapenemy"); }
BgActorSeat& image_pushblock_table() { return image_seat<BgActorSeat>("seats.pushblock"); }

void seat_default_actor_table() {
    using namespace slot;
    ActorSeat& t = image_default_actor_table();
    seat_fill_all<trap_detail::BaseTableDispatch>(t);
    actor_base_template(t);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    put_census_destructors<&destroy_as_enemy>(t);
}

void seat_shared_actor_base_tables() {
    using namespace slot;
    // A second fill would put the traps back over the destructors that seat_dbgactor_base_slots
    // has since seated.
    if (g_shared_base_built) return;
    g_shared_base_built = true;
    BgActorSeat& t = image_dbgactor_base_table();
    seat_fill_all<trap_detail::BaseTableDispatch>(t);
    actor_base_template(t);
    t.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.put<CompleteDestructor>(dbgactor_base_dtor_trap);
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
}

void seat_dbgactor_base_slots() {
    using namespace slot;
    seat_shared_actor_base_tables();
    BgActorSeat& t = image_dbgactor_base_table();
    put_census_destructors<&cshim_dBgActor_c_Dtor>(t);
}

void base_tables_init() {
    using namespace slot;
    if (g_base_tables_built) return;
    // Raised before the two fillers run, so a call arriving from inside either of them returns at
    // once.
    g_base_tables_built = true;
    seat_dCapEnemy_c();
    ov002_abstract_bases_seat();
}

void level_seats_fill(bool bird_states) {
    seat_moving_mesh_table();
    seat_collision_world_table();
    seat_collision_shape_tables();
    seat_heap_size_slots();
    seat_dbgactor_base_slots();
    seat_default_actor_table();
    seat_expanding_heap_table();
    if (bird_states) bird_state_mount();
    actor_overlays_mount();
    list_heads_check();
    host_pointer_table_check();
    // A failed check is only reported; the camera is seated all the same.
    if (!camera_layout_check()) std::fputs("  [cam] LAYOUT CHECK FAILED\n", stderr);
    camera_seat();
    // Has to follow camera_seat, which fills the whole table and would otherwise overwrite the
    // gated slots 6 and 9.
    camera_gated_seat();
    actor_registry_install();
    seat_model_tables();
    seat_process_base_dtor_slots();
    seat_solid_heap_table();
    seat_heap_image_table();
    hosted_scenes_register();
}
