// Stand-ins for the level-common actor classes until they are built: their
// main slots answer 1 (done) like dActor_c's, their hit slots 0, their
// destructors do nothing, they have no model member, the
// state checks find nothing to replace, and the image tables of the image-seated
// classes (and the item tag's four state cells, holding the cartridge's
// addresses) are host tables of the same shape.

#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/level_common_seats.h"
#include "seams/weak.h"
#include "src/actors/common/pello_cap.h"
#include "src/framework/brick_block.h"

WEAK s32 cshim_Seesaw_InitResources(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_CleanupResources(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_Behavior(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_Render(Seesaw*) { return 1; }
WEAK Model* model_member(Seesaw*) { return nullptr; }
WEAK void cshim_Seesaw_Dtor(Seesaw*) {}
WEAK s32 cshim_Shutter_InitResources(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_CleanupResources(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_Behavior(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_Render(Shutter*) { return 1; }
WEAK Model* model_member(Shutter*) { return nullptr; }
WEAK void cshim_Shutter_Dtor(Shutter*) {}
WEAK void cshim_daCamTag_c_Dtor(daCamTag_c*) {}
WEAK StateMemberFn* image_item_tag_state_cells() {
    static StateMemberFn cells[4] = {{0x020B429C, 0}, {0x020B4250, 0}, {0x020B41F8, 0}, {0x020B42E4, 0}};
    return cells;
}
WEAK s32 cshim_Seesaw_OnGroundPounded(Seesaw*, Player*) { return 0; }
WEAK ActorState* image_cap_states() { return nullptr; }
WEAK const u32* cap_state_rom_words() { return nullptr; }
WEAK void exclamation_switch_state_check() {}
WEAK CapManagerBytes cap_manager_bytes() { return {}; }
WEAK s32 game_coin_count() { return 0; }

WEAK ActorSeat& image_daCamTag_c_table() {
    static ActorSeat table;
    return table;
}
WEAK ActorSeat& image_daBar_c_table() {
    static ActorSeat table;
    return table;
}
WEAK ActorSeat& image_daSCoin_c_table() {
    static ActorSeat table;
    return table;
}
WEAK ActorSeat& image_daWarpkun_c_table() {
    static ActorSeat table;
    return table;
}

