// The idle members of the minigame games not built yet, by their rows
// (mg_scene_rows.h): what the hosting calls of a game by name. A game's
// counted states have no bodies (a seated cell counts and runs nothing); its
// table check runs only its class's counted-table registration, which the
// hosting builds, and checks none of the game's own lists. Building a game
// writes these in its own files and clears its row's mark.
#include "src/minigames/hosting/mg_scene_rows.h"
#include "src/minigames/hosting/minigame_game_services.h"
#include "src/minigames/hosting/seat4.h"

namespace {
// The null carries its pointer type because it is passed to unbuilt_member as the answer, and each
// function below returns it as its list of bodies.
constexpr const Seat4Body* kNoBodies = nullptr;
}  // namespace

// ---- The bodies of the counted states ----
const Seat4Body* seat4_bodies_dScMgBomroom_c() {
    // A null list means that the class has counted states but no code to run in them.
    return unbuilt_member<dScMgBomroom_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgCoin_c() {
    return unbuilt_member<dScMgCoin_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgCurling_c() {
    return unbuilt_member<dScMgCurling_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgCurling2_c() {
    return unbuilt_member<dScMgCurling2_c_scene_row, "CountedStateBodies">(kNoBodies);
}
// The row is the scene's own, so this notes itself under the same piece as the two Esp3d checks
// further down.
const Seat4Body* seat4_bodies_dScMg3DEsp_c() {
    return unbuilt_member<dScMg3DEsp_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgGarro_c() {
    return unbuilt_member<dScMgGarro_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgMemory1_c() {
    // The names differ here: the counted-state side says Memory1, while the scene row is
    // dScMgMemory_c.
    return unbuilt_member<dScMgMemory_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgMemory2_c() {
    return unbuilt_member<dScMgMemory2_c_scene_row, "CountedStateBodies">(kNoBodies);
}
const Seat4Body* seat4_bodies_dScMgSnowball_c() {
    return unbuilt_member<dScMgSnowball_c_scene_row, "CountedStateBodies">(kNoBodies);
}

// ---- The table checks, in the mount's order ----
void mg_check_panel_tables() { unbuilt_member<dScMgPanel_c_scene_row, "CheckPanelTables">(); }
// This class has no counted-state list above, so its check has nothing to register and only leaves
// its note.
void mg_check_sound_tables() { unbuilt_member<dScMgSound_c_scene_row, "CheckSoundTables">(); }
void mg_check_bomroom_tables() {
    // The counted table is registered before the note, as in every check whose class has a body
    // function above. Dropping the call would leave the class without its registration, even
    // though the game itself is not built.
    seat4_register_dScMgBomroom_c();
    unbuilt_member<dScMgBomroom_c_scene_row, "CheckBomroomTables">();
}
void mg_check_garro_tables() {
    seat4_register_dScMgGarro_c();
    unbuilt_member<dScMgGarro_c_scene_row, "CheckGarroTables">();
}
void mg_check_pallow_tables() { unbuilt_member<dScMgPallow_c_scene_row, "CheckPallowTables">(); }
void mg_check_coin_tables() {
    seat4_register_dScMgCoin_c();
    unbuilt_member<dScMgCoin_c_scene_row, "CheckCoinTables">();
}
void mg_check_esp3d_state_tables() {
    // This game has two checks. The registration belongs to this one, which runs earlier, and
    // mg_check_esp3d_pairs near the end does not repeat it.
    seat4_register_dScMg3DEsp_c();
    unbuilt_member<dScMg3DEsp_c_scene_row, "CheckEsp3dStateTables">();
}
void mg_check_pachinko2_tables() { unbuilt_member<dScMgPachinko2_c_scene_row, "CheckPachinko2Tables">(); }
void mg_check_memory_tables() {
    // Registered under the Memory1 name and noted under the dScMgMemory_c row, like the body
    // function above.
    seat4_register_dScMgMemory1_c();
    unbuilt_member<dScMgMemory_c_scene_row, "CheckMemoryTables">();
}
void mg_check_memory2_tables() {
    // The first of the Memory2 checks does the registration; mg_check_memory2_record_pairs runs
    // after it and only notes itself.
    seat4_register_dScMgMemory2_c();
    unbuilt_member<dScMgMemory2_c_scene_row, "CheckMemory2Tables">();
}
// The card game has two separate members, the model pair here and the set pair later, because the
// fixed order has other games' checks between them.
void mg_check_card_model_pair() { unbuilt_member<dScMgCard_c_scene_row, "CheckCardModelPair">(); }
void mg_check_memory2_record_pairs() { unbuilt_member<dScMgMemory2_c_scene_row, "CheckMemory2RecordPairs">(); }
void mg_check_pachinko_tables() { unbuilt_member<dScMgPachinko_c_scene_row, "CheckPachinkoTables">(); }
void mg_check_cup_tables() { unbuilt_member<dScMgCup_c_scene_row, "CheckCupTables">(); }
void mg_check_curling2_tables() {
    // Curling2 and Curling are separate classes with separate registrations, and Curling2 comes
    // first in the order.
    seat4_register_dScMgCurling2_c();
    unbuilt_member<dScMgCurling2_c_scene_row, "CheckCurling2Tables">();
}
void mg_check_slot3_tables() { unbuilt_member<dScMgSlot3_c_scene_row, "CheckSlot3Tables">(); }
void mg_check_bsc_tables() { unbuilt_member<dScMgBSC_c_scene_row, "CheckBscTables">(); }
void mg_check_curling_tables() {
    seat4_register_dScMgCurling_c();
    unbuilt_member<dScMgCurling_c_scene_row, "CheckCurlingTables">();
}
void mg_check_snowball_tables() {
    // The last registration of the sequence; the checks below only leave notes.
    seat4_register_dScMgSnowball_c();
    unbuilt_member<dScMgSnowball_c_scene_row, "CheckSnowballTables">();
}
void mg_check_trampoline2_source_pairs() {
    // The source pairs and the plain pairs of this game are two members of one row, so each leaves
    // its own note.
    unbuilt_member<dScMgTrampoline2_c_scene_row, "CheckTrampoline2SourcePairs">();
}
void mg_check_card_set_pair() { unbuilt_member<dScMgCard_c_scene_row, "CheckCardSetPair">(); }
void mg_check_jump2_pairs() { unbuilt_member<dScMgJump2_c_scene_row, "CheckJump2Pairs">(); }
void mg_check_jump_pairs() { unbuilt_member<dScMgJump_c_scene_row, "CheckJumpPairs">(); }
void mg_check_trampoline2_pairs() { unbuilt_member<dScMgTrampoline2_c_scene_row, "CheckTrampoline2Pairs">(); }
void mg_check_esp3d_pairs() { unbuilt_member<dScMg3DEsp_c_scene_row, "CheckEsp3dPairs">(); }
// Also noted under the Jump row, apart from CheckJumpPairs, since the records are checked last of
// all.
void mg_check_jump_records() { unbuilt_member<dScMgJump_c_scene_row, "CheckJumpRecords">(); }
