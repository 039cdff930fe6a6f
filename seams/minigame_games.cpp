// Stand-ins for the minigame games until each is built: their counted states
// have no bodies (a seated cell counts and runs nothing), their overlay's
// static constructors write nothing (the tables keep the game data's words),
// and a game's table check runs only its class's counted-table registration,
// which the hosting builds, and checks none of the game's own lists.

#include "seams/weak.h"
#include "src/minigames/hosting/minigame_game_services.h"
#include "src/minigames/hosting/seat4.h"

WEAK const Seat4Body* seat4_bodies_dScMgBomroom_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgCoin_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgCurling_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgCurling2_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMg3DEsp_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgGarro_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgMemory1_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgMemory2_c() { return nullptr; }
WEAK const Seat4Body* seat4_bodies_dScMgSnowball_c() { return nullptr; }

WEAK void mg_games_static_constructor(u32) {}

WEAK void mg_check_panel_tables() {}
WEAK void mg_check_sound_tables() {}
WEAK void mg_check_bomroom_tables() { seat4_register_dScMgBomroom_c(); }
WEAK void mg_check_garro_tables() { seat4_register_dScMgGarro_c(); }
WEAK void mg_check_pallow_tables() {}
WEAK void mg_check_coin_tables() { seat4_register_dScMgCoin_c(); }
WEAK void mg_check_esp3d_state_tables() { seat4_register_dScMg3DEsp_c(); }
WEAK void mg_check_pachinko2_tables() {}
WEAK void mg_check_memory_tables() { seat4_register_dScMgMemory1_c(); }
WEAK void mg_check_memory2_tables() { seat4_register_dScMgMemory2_c(); }
WEAK void mg_check_card_model_pair() {}
WEAK void mg_check_memory2_record_pairs() {}
WEAK void mg_check_pachinko_tables() {}
WEAK void mg_check_cup_tables() {}
WEAK void mg_check_curling2_tables() { seat4_register_dScMgCurling2_c(); }
WEAK void mg_check_slot3_tables() {}
WEAK void mg_check_bsc_tables() {}
WEAK void mg_check_curling_tables() { seat4_register_dScMgCurling_c(); }
WEAK void mg_check_snowball_tables() { seat4_register_dScMgSnowball_c(); }
WEAK void mg_check_trampoline2_source_pairs() {}
WEAK void mg_check_card_set_pair() {}
WEAK void mg_check_jump2_pairs() {}
WEAK void mg_check_jump_pairs() {}
WEAK void mg_check_trampoline2_pairs() {}
WEAK void mg_check_esp3d_pairs() {}
WEAK void mg_check_jump_records() {}
