/*
 * Runs the minigame table checks as one fixed sequence, the framework's first and then each entry
 * of a constant array of function pointers. Some games have several entries, so their state tables
 * and their pairs are checked at different points. The order of the array is the order of the
 * calls.
 */
#include "src/minigames/hosting/mg_game_checks.h"

#include "hosting/states/mg_state_checks.h"
#include "src/minigames/hosting/minigame_game_services.h"

namespace {

// The games' checks after the framework's, in the mount's order.
constexpr void (*kGameChecks[])() = {
    &mg_check_panel_tables,        &mg_check_sound_tables,       &mg_check_bomroom_tables,
    &mg_check_garro_tables,        &mg_check_pallow_tables,      &mg_check_coin_tables,
    &mg_check_esp3d_state_tables,  &mg_check_pachinko2_tables,   &mg_check_memory_tables,
    &mg_check_memory2_tables,      &mg_check_card_model_pair,    &mg_check_memory2_record_pairs,
    &mg_check_pachinko_tables,     &mg_check_cup_tables,         &mg_check_curling2_tables,
    &mg_check_slot3_tables,        &mg_check_bsc_tables,         &mg_check_curling_tables,
    &mg_check_snowball_tables,     &mg_check_trampoline2_source_pairs, &mg_check_card_set_pair,
    &mg_check_jump2_pairs,         &mg_check_jump_pairs,         &mg_check_trampoline2_pairs,
    &mg_check_esp3d_pairs,         &mg_check_jump_records,
};

}  // namespace

void mg_run_table_checks() {
    mg_framework_table_checks();
    // The loop collects no results; a failing check ends the process itself, so the entries after
    // it do not run.
    for (auto* check : kGameChecks) check();
}
