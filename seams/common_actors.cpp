// Stand-ins for the common and castle-hub actor classes, the overlay-2 actor
// bases and the classes of the preset tables until they are built: their main
// slots answer 1 (done) like dActor_c's, their hit slots 0, the egg aim 20.0,
// their destructors do nothing, they have no model or mesh member, and overlay
// 2 has no abstract base rows.

#include "hal/level/level_diagnostics_services.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/bg_actor.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/stage/stage_services.h"
#include "src/framework/actor.h"
#include "src/actors/common/spawn_services.h"
#include "src/player/player_services.h"
#include "src/scenes/scenes_services.h"

WEAK std::span<const AbstractBaseRow> ov002_abstract_bases() { return {}; }

WEAK s32 cshim_daSetSE_c_InitResources(daSetSE_c*) { return 1; }
WEAK s32 cshim_daSetSE_c_Behavior(daSetSE_c*) { return 1; }
WEAK void cshim_daSetSE_c_Dtor(daSetSE_c*) {}
WEAK s32 cshim_Bird_InitResources(Bird*) { return 1; }
WEAK s32 cshim_Bird_CleanupResources(Bird*) { return 1; }
WEAK s32 cshim_Bird_Behavior(Bird*) { return 1; }
WEAK s32 cshim_Bird_Render(Bird*) { return 1; }
WEAK Model* model_member(Bird*) { return nullptr; }
WEAK void cshim_Bird_Dtor(Bird*) {}
WEAK s32 cshim_Butterfly_InitResources(Butterfly*) { return 1; }
WEAK s32 cshim_Butterfly_CleanupResources(Butterfly*) { return 1; }
WEAK s32 cshim_Butterfly_Behavior(Butterfly*) { return 1; }
WEAK Model* model_member(Butterfly*) { return nullptr; }
WEAK void cshim_Butterfly_Dtor(Butterfly*) {}
WEAK s32 cshim_Cannon_InitResources(Cannon*) { return 1; }
WEAK s32 cshim_Cannon_CleanupResources(Cannon*) { return 1; }
WEAK s32 cshim_Cannon_Behavior(Cannon*) { return 1; }
WEAK s32 cshim_Cannon_Render(Cannon*) { return 1; }
WEAK Model* model_member(Cannon*) { return nullptr; }
WEAK void cshim_Cannon_Dtor(Cannon*) {}
WEAK s32 cshim_daObjMcWater_c_InitResources(daObjMcWater_c*) { return 1; }
WEAK s32 cshim_daObjMcWater_c_CleanupResources(daObjMcWater_c*) { return 1; }
WEAK s32 cshim_daObjMcWater_c_Behavior(daObjMcWater_c*) { return 1; }
WEAK s32 cshim_daObjMcWater_c_Render(daObjMcWater_c*) { return 1; }
WEAK Model* model_member(daObjMcWater_c*) { return nullptr; }
WEAK void cshim_daObjMcWater_c_Dtor(daObjMcWater_c*) {}
WEAK s32 cshim_Door_InitResources(Door*) { return 1; }
WEAK s32 cshim_Door_CleanupResources(Door*) { return 1; }
WEAK s32 cshim_Door_Behavior(Door*) { return 1; }
WEAK s32 cshim_Door_Render(Door*) { return 1; }
WEAK Model* model_member(Door*) { return nullptr; }
WEAK void cshim_Door_Dtor(Door*) {}
WEAK s32 cshim_daChScene_c_InitResources(daChScene_c*) { return 1; }
WEAK s32 cshim_daChScene_c_Behavior(daChScene_c*) { return 1; }
WEAK void cshim_daChScene_c_Dtor(daChScene_c*) {}
WEAK s32 cshim_Fish_InitResources(Fish*) { return 1; }
WEAK s32 cshim_Fish_CleanupResources(Fish*) { return 1; }
WEAK s32 cshim_Fish_Behavior(Fish*) { return 1; }
WEAK Model* model_member(Fish*) { return nullptr; }
WEAK void cshim_Fish_Dtor(Fish*) {}
WEAK s32 cshim_daMcFlag_c_InitResources(daMcFlag_c*) { return 1; }
WEAK s32 cshim_daMcFlag_c_CleanupResources(daMcFlag_c*) { return 1; }
WEAK s32 cshim_daMcFlag_c_Behavior(daMcFlag_c*) { return 1; }
WEAK s32 cshim_daMcFlag_c_Render(daMcFlag_c*) { return 1; }
WEAK Model* model_member(daMcFlag_c*) { return nullptr; }
WEAK void cshim_daMcFlag_c_Dtor(daMcFlag_c*) {}
WEAK s32 cshim_CirropBro_InitResources(CirropBro*) { return 1; }
WEAK s32 cshim_CirropBro_CleanupResources(CirropBro*) { return 1; }
WEAK s32 cshim_CirropBro_Behavior(CirropBro*) { return 1; }
WEAK s32 cshim_CirropBro_Render(CirropBro*) { return 1; }
WEAK Model* model_member(CirropBro*) { return nullptr; }
WEAK void cshim_CirropBro_Dtor(CirropBro*) {}
WEAK s32 cshim_daObjMc_Metalnet_c_InitResources(daObjMc_Metalnet_c*) { return 1; }
WEAK s32 cshim_daObjMc_Metalnet_c_CleanupResources(daObjMc_Metalnet_c*) { return 1; }
WEAK s32 cshim_daObjMc_Metalnet_c_Behavior(daObjMc_Metalnet_c*) { return 1; }
WEAK s32 cshim_daObjMc_Metalnet_c_Render(daObjMc_Metalnet_c*) { return 1; }
WEAK Model* model_member(daObjMc_Metalnet_c*) { return nullptr; }
WEAK s32 cshim_AmarelPainting_InitResources(AmarelPainting*) { return 1; }
WEAK s32 cshim_AmarelPainting_CleanupResources(AmarelPainting*) { return 1; }
WEAK s32 cshim_AmarelPainting_Behavior(AmarelPainting*) { return 1; }
WEAK s32 cshim_AmarelPainting_Render(AmarelPainting*) { return 1; }
WEAK Model* model_member(AmarelPainting*) { return nullptr; }
WEAK void cshim_AmarelPainting_Dtor(AmarelPainting*) {}
WEAK s32 cshim_RabbitKey_InitResources(RabbitKey*) { return 1; }
WEAK s32 cshim_RabbitKey_CleanupResources(RabbitKey*) { return 1; }
WEAK s32 cshim_RabbitKey_Behavior(RabbitKey*) { return 1; }
WEAK s32 cshim_RabbitKey_Render(RabbitKey*) { return 1; }
WEAK Model* model_member(RabbitKey*) { return nullptr; }
WEAK void cshim_RabbitKey_Dtor(RabbitKey*) {}
WEAK s32 cshim_daHopsel_c_InitResources(daHopsel_c*) { return 1; }
WEAK s32 cshim_daHopsel_c_CleanupResources(daHopsel_c*) { return 1; }
WEAK s32 cshim_daHopsel_c_Behavior(daHopsel_c*) { return 1; }
WEAK s32 cshim_daHopsel_c_Render(daHopsel_c*) { return 1; }
WEAK Model* model_member(daHopsel_c*) { return nullptr; }
WEAK void cshim_daHopsel_c_Dtor(daHopsel_c*) {}
WEAK s32 cshim_daHopsel_c_OnDinnetTryEat(daHopsel_c*, Player*) { return 0; }
WEAK s32 cshim_SignPost_InitResources(SignPost*) { return 1; }
WEAK s32 cshim_SignPost_CleanupResources(SignPost*) { return 1; }
WEAK s32 cshim_SignPost_Behavior(SignPost*) { return 1; }
WEAK s32 cshim_SignPost_Render(SignPost*) { return 1; }
WEAK Model* model_member(SignPost*) { return nullptr; }
WEAK void cshim_SignPost_Dtor(SignPost*) {}
WEAK s32 cshim_SignPost_OnGroundPounded(SignPost*, Player*) { return 0; }
WEAK s32 cshim_SignPost_OnAttacked1(SignPost*, Player*) { return 0; }
WEAK s32 cshim_SignPost_OnHitByMegaChar(SignPost*, Player*) { return 0; }
WEAK s32 cshim_SignPost_Virtual31(SignPost*) { return 0; }
WEAK s32 cshim_daStarGate_c_InitResources(daStarGate_c*) { return 1; }
WEAK s32 cshim_daStarGate_c_CleanupResources(daStarGate_c*) { return 1; }
WEAK s32 cshim_daStarGate_c_Behavior(daStarGate_c*) { return 1; }
WEAK s32 cshim_daStarGate_c_Render(daStarGate_c*) { return 1; }
WEAK Model* model_member(daStarGate_c*) { return nullptr; }
WEAK void cshim_daStarGate_c_Dtor(daStarGate_c*) {}
WEAK s32 cshim_LightBeam_InitResources(LightBeam*) { return 1; }
WEAK s32 cshim_LightBeam_CleanupResources(LightBeam*) { return 1; }
WEAK s32 cshim_LightBeam_Behavior(LightBeam*) { return 1; }
WEAK s32 cshim_LightBeam_Render(LightBeam*) { return 1; }
WEAK Model* model_member(LightBeam*) { return nullptr; }
WEAK void cshim_LightBeam_Dtor(LightBeam*) {}
WEAK s32 cshim_daTree_c_InitResources(daTree_c*) { return 1; }
WEAK s32 cshim_daTree_c_CleanupResources(daTree_c*) { return 1; }
WEAK s32 cshim_daTree_c_Behavior(daTree_c*) { return 1; }
WEAK s32 cshim_daTree_c_Render(daTree_c*) { return 1; }
WEAK void cshim_daTree_c_Dtor(daTree_c*) {}
// No tree lists: every variant is empty, a tree has no model and no variant.
WEAK u32 tree_variant_count(int) { return 0; }
WEAK const s32* tree_variant_position(int, u32) {
    static const s32 none[3] = {};
    return none;
}
WEAK Model* tree_model(daTree_c*) { return nullptr; }
WEAK u8 tree_variant_byte(const daTree_c*) { return 0; }
WEAK s32 cshim_UnchainedGnarl_InitResources(UnchainedGnarl*) { return 1; }
WEAK s32 cshim_UnchainedGnarl_CleanupResources(UnchainedGnarl*) { return 1; }
WEAK s32 cshim_UnchainedGnarl_Behavior(UnchainedGnarl*) { return 1; }
WEAK Model* model_member(UnchainedGnarl*) { return nullptr; }
WEAK void cshim_UnchainedGnarl_Dtor(UnchainedGnarl*) {}
WEAK fx32 cshim_UnchainedGnarl_OnAimedAtWithEgg(UnchainedGnarl*) { return 81920; }
WEAK s32 cshim_daObjWaterfall_c_InitResources(daObjWaterfall_c*) { return 1; }
WEAK s32 cshim_daObjWaterfall_c_Behavior(daObjWaterfall_c*) { return 1; }
WEAK void cshim_daObjWaterfall_c_Dtor(daObjWaterfall_c*) {}
WEAK s32 cshim_daObjPushblock_c_OnHitByMegaChar(daObjPushblock_c*, Player*) { return 0; }
WEAK s32 cshim_daObjMaruta_c_OnHitByMegaChar(daObjMaruta_c*, Player*) { return 0; }
WEAK Model* model_member(daObjMaruta_c*) { return nullptr; }
WEAK dBgW_KcMbg* mesh_member(daObjMaruta_c*) { return nullptr; }
WEAK s32 cshim_daObjFallBlock_c_Behavior(daObjFallBlock_c*) { return 1; }
WEAK s32 cshim_daObjFallBlock_c_Render(daObjFallBlock_c*) { return 1; }
WEAK s32 cshim_daObjFallBlock_c_OnHitByMegaChar(daObjFallBlock_c*, Player*) { return 0; }
WEAK s32 cshim_daObjFallBlock_c_Virtual31(daObjFallBlock_c*) { return 0; }
WEAK Model* model_member(daObjFallBlock_c*) { return nullptr; }
WEAK dBgW_KcMbg* mesh_member(daObjFallBlock_c*) { return nullptr; }

// The actor holds no effect handle or sound position to release.
WEAK void dActor_c::ReleaseAfterEat() {}

// The cutscene objects' script commands do nothing; the sound-effect setters'
// word is a host static.
WEAK void CutsceneObject_RunScriptCommand(void*, const u8*, s16, s16) {}
WEAK u32& sound_setter_word() {
    static u32 word = 0;
    return word;
}

// No smoke puff is spawned.

// The cap icon's minimap test (never on it), the level-5 fog object
// (none) and the bottom screen's mode (unchanged).
WEAK bool cap_icon_on_minimap(const CapIcon*) { return false; }
WEAK const FogRecord* level_special_fog_record(s8) { return nullptr; }
WEAK void UpdateBottomScreenMode() {}

// What a player tells the things it drops: the ONE_UP_LOGO and the
// SOUND_OBJECT keep their own start (their classes are not built).
WEAK void one_up_logo_start(dActor_c*) {}
WEAK void sound_object_life_set(dActor_c*, u16) {}
// No coins are scattered (the coin class is not built).
WEAK void scatter_coins(const Vec3*, u32, fx32) {}

// What the Player's events ask of other actors: no shell ends a ride, no
// actor whirls (height 0), a KEY takes no expression,
// nothing breaks open, nothing is eaten (the link stays) or turned into an egg.
WEAK void shell_ride_end(dActor_c*) {}
WEAK fx32 actor_whirl_height(dActor_c*) { return 0; }
WEAK void Player_SetExpression(dActor_c*, u32) {}
WEAK void actor_break_and_drop(dActor_c*) {}
WEAK s32 actor_try_eat(dActor_c*, Player*) { return 0; }
WEAK void actor_turn_into_egg(dActor_c*, Player*) {}
// The records of the stars, the star marker, the key and the number
// (their classes are not built): no actor has one, so the spawn helpers that
// need one do nothing; no key pose files, no death is saved, and what a block
// releases or a number is told goes nowhere.
WEAK bool star_record(dActor_c*, StarRecord*) { return false; }
WEAK bool key_record(dActor_c*, KeyRecord*) { return false; }
WEAK P32<SharedFilePtr>* key_pose_files() { return nullptr; }
WEAK void number_display_set(dActor_c*, u32) {}
WEAK void red_coin_holder_clear(dActor_c*) {}
WEAK bool actor_saves_death(const dActor_c*) { return false; }

// The game over menu's texts are not drawn.
WEAK void GameOver_DrawMenuText(u16, u16) {}
