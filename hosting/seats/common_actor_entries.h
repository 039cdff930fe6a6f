// The methods of the common and castle-hub actor classes (and of the preset and
// abstract tables' classes) that their seats point at, by their C entries:
// each takes the object first. The classes are not built yet; their units will
// provide these bodies (stand-ins in seams/common_actors.cpp until then).
// model_member and later_model_member give the address of a class's model
// member, for the actor probe; mesh_member its moving collision mesh member.
#pragma once

#include "hosting/types.h"

struct Model;
struct Player;
struct dBgW_KcMbg;
struct AmarelPainting;
struct ArrowSignRight;
struct Bird;
struct Butterfly;
struct Cannon;
struct CirropBro;
struct Door;
struct Fish;
struct LightBeam;
struct QuestionBlock;
struct RabbitKey;
struct SignPost;
struct StarMarker;
struct UnchainedGnarl;
struct dBgActor_c;
struct da1up_c;
struct daChScene_c;
struct daHopsel_c;
struct daMcFlag_c;
struct daObjBC_Switch_c;
struct daObjFallBlock_c;
struct daObjMaruta_c;
struct daObjMcWater_c;
struct daObjMc_Metalnet_c;
struct daObjPushblock_c;
struct daObjWaterfall_c;
struct daSetSE_c;
struct daStarGate_c;
struct daTree_c;
struct daBmb_c;

// AMBIENT_SOUND
s32 cshim_daSetSE_c_InitResources(daSetSE_c* self);
s32 cshim_daSetSE_c_Behavior(daSetSE_c* self);
void cshim_daSetSE_c_Dtor(daSetSE_c* self);
// BIRD
s32 cshim_Bird_InitResources(Bird* self);
s32 cshim_Bird_CleanupResources(Bird* self);
s32 cshim_Bird_Behavior(Bird* self);
s32 cshim_Bird_Render(Bird* self);
Model* model_member(Bird* self);
void cshim_Bird_Dtor(Bird* self);
// BLACK_BRICK_BLOCK (its objects are plain dBgActor_c)
s32 cshim_BlackBrickBlock_InitResources(dBgActor_c* self);
s32 cshim_BlackBrickBlock_CleanupResources(dBgActor_c* self);
s32 cshim_BlackBrickBlock_Behavior(dBgActor_c* self);
s32 cshim_BlackBrickBlock_Render(dBgActor_c* self);
Model* model_member(dBgActor_c* self);
s32 cshim_BlackBrickBlock_OnGroundPounded(dBgActor_c* self, Player* player);
s32 cshim_BlackBrickBlock_OnAttacked1(dBgActor_c* self, Player* player);
s32 cshim_BlackBrickBlock_OnAttacked2(dBgActor_c* self, Player* player);
s32 cshim_BlackBrickBlock_OnKicked(dBgActor_c* self, Player* player);
s32 cshim_BlackBrickBlock_OnHitByMegaChar(dBgActor_c* self, Player* player);
s32 cshim_BlackBrickBlock_Virtual31(dBgActor_c* self);
// BLUE_COIN_SWITCH
s32 cshim_daObjBC_Switch_c_InitResources(daObjBC_Switch_c* self);
s32 cshim_daObjBC_Switch_c_CleanupResources(daObjBC_Switch_c* self);
s32 cshim_daObjBC_Switch_c_Behavior(daObjBC_Switch_c* self);
s32 cshim_daObjBC_Switch_c_Render(daObjBC_Switch_c* self);
Model* model_member(daObjBC_Switch_c* self);
// BUTTERFLY
s32 cshim_Butterfly_InitResources(Butterfly* self);
s32 cshim_Butterfly_CleanupResources(Butterfly* self);
s32 cshim_Butterfly_Behavior(Butterfly* self);
s32 cshim_Butterfly_Render(Butterfly* self);
Model* model_member(Butterfly* self);
void cshim_Butterfly_Dtor(Butterfly* self);
// FIZ_ZOT (its render C entry: hosting/seats/render_entries.h)
s32 cshim_daBmb_c_InitResources(daBmb_c* self);
s32 cshim_daBmb_c_CleanupResources(daBmb_c* self);
s32 cshim_daBmb_c_Behavior(daBmb_c* self);
s32 cshim_daBmb_c_OnDinnetTryEat(daBmb_c* self, Player* player);
s32 cshim_daBmb_c_OnTurnIntoEgg(daBmb_c* self, Player* player);
Model* model_member(daBmb_c* self);
void cshim_daBmb_c_Dtor(daBmb_c* self);
// CANNON
s32 cshim_Cannon_InitResources(Cannon* self);
s32 cshim_Cannon_CleanupResources(Cannon* self);
s32 cshim_Cannon_Behavior(Cannon* self);
s32 cshim_Cannon_Render(Cannon* self);
Model* model_member(Cannon* self);
void cshim_Cannon_Dtor(Cannon* self);
// CASTLE_WATER
s32 cshim_daObjMcWater_c_InitResources(daObjMcWater_c* self);
s32 cshim_daObjMcWater_c_CleanupResources(daObjMcWater_c* self);
s32 cshim_daObjMcWater_c_Behavior(daObjMcWater_c* self);
s32 cshim_daObjMcWater_c_Render(daObjMcWater_c* self);
Model* model_member(daObjMcWater_c* self);
void cshim_daObjMcWater_c_Dtor(daObjMcWater_c* self);
// DOOR
s32 cshim_Door_InitResources(Door* self);
s32 cshim_Door_CleanupResources(Door* self);
s32 cshim_Door_Behavior(Door* self);
s32 cshim_Door_Render(Door* self);
Model* model_member(Door* self);
void cshim_Door_Dtor(Door* self);
// EXIT
s32 cshim_daChScene_c_InitResources(daChScene_c* self);
s32 cshim_daChScene_c_Behavior(daChScene_c* self);
void cshim_daChScene_c_Dtor(daChScene_c* self);
// FISH
s32 cshim_Fish_InitResources(Fish* self);
s32 cshim_Fish_CleanupResources(Fish* self);
s32 cshim_Fish_Behavior(Fish* self);
s32 cshim_Fish_Render(Fish* self);
Model* model_member(Fish* self);
void cshim_Fish_Dtor(Fish* self);
// FLAG
s32 cshim_daMcFlag_c_InitResources(daMcFlag_c* self);
s32 cshim_daMcFlag_c_CleanupResources(daMcFlag_c* self);
s32 cshim_daMcFlag_c_Behavior(daMcFlag_c* self);
s32 cshim_daMcFlag_c_Render(daMcFlag_c* self);
Model* model_member(daMcFlag_c* self);
void cshim_daMcFlag_c_Dtor(daMcFlag_c* self);
// CIRROP_BRO
s32 cshim_CirropBro_InitResources(CirropBro* self);
s32 cshim_CirropBro_CleanupResources(CirropBro* self);
s32 cshim_CirropBro_Behavior(CirropBro* self);
s32 cshim_CirropBro_Render(CirropBro* self);
Model* model_member(CirropBro* self);
void cshim_CirropBro_Dtor(CirropBro* self);
// METAL_NET
s32 cshim_daObjMc_Metalnet_c_InitResources(daObjMc_Metalnet_c* self);
s32 cshim_daObjMc_Metalnet_c_CleanupResources(daObjMc_Metalnet_c* self);
s32 cshim_daObjMc_Metalnet_c_Behavior(daObjMc_Metalnet_c* self);
s32 cshim_daObjMc_Metalnet_c_Render(daObjMc_Metalnet_c* self);
Model* model_member(daObjMc_Metalnet_c* self);
// ONE_UP_MUSHROOM
s32 cshim_da1up_c_InitResources(da1up_c* self);
s32 cshim_da1up_c_CleanupResources(da1up_c* self);
s32 cshim_da1up_c_Behavior(da1up_c* self);
s32 cshim_da1up_c_Render(da1up_c* self);
Model* model_member(da1up_c* self);
void cshim_da1up_c_Dtor(da1up_c* self);
s32 cshim_da1up_c_OnTurnIntoEgg(da1up_c* self, Player* player);
// AMAREL_PAINTING
s32 cshim_AmarelPainting_InitResources(AmarelPainting* self);
s32 cshim_AmarelPainting_CleanupResources(AmarelPainting* self);
s32 cshim_AmarelPainting_Behavior(AmarelPainting* self);
s32 cshim_AmarelPainting_Render(AmarelPainting* self);
Model* model_member(AmarelPainting* self);
void cshim_AmarelPainting_Dtor(AmarelPainting* self);
// QUESTION_BLOCK and its four siblings
s32 cshim_QuestionBlock_InitResources(QuestionBlock* self);
s32 cshim_QuestionBlock_CleanupResources(QuestionBlock* self);
s32 cshim_QuestionBlock_Behavior(QuestionBlock* self);
s32 cshim_QuestionBlock_Render(QuestionBlock* self);
Model* model_member(QuestionBlock* self);
Model* later_model_member(QuestionBlock* self);
void cshim_QuestionBlock_Dtor(QuestionBlock* self);
s32 cshim_QuestionBlock_OnHit(QuestionBlock* self, Player* player);
s32 cshim_QuestionBlock_OnHitByMegaChar(QuestionBlock* self, Player* player);
s32 cshim_QuestionBlock_OnHitFromUnderneath(QuestionBlock* self, Player* player);
// RABBIT_KEY
s32 cshim_RabbitKey_InitResources(RabbitKey* self);
s32 cshim_RabbitKey_CleanupResources(RabbitKey* self);
s32 cshim_RabbitKey_Behavior(RabbitKey* self);
s32 cshim_RabbitKey_Render(RabbitKey* self);
Model* model_member(RabbitKey* self);
void cshim_RabbitKey_Dtor(RabbitKey* self);
// RABBIT
s32 cshim_daHopsel_c_InitResources(daHopsel_c* self);
s32 cshim_daHopsel_c_CleanupResources(daHopsel_c* self);
s32 cshim_daHopsel_c_Behavior(daHopsel_c* self);
s32 cshim_daHopsel_c_Render(daHopsel_c* self);
Model* model_member(daHopsel_c* self);
void cshim_daHopsel_c_Dtor(daHopsel_c* self);
s32 cshim_daHopsel_c_OnDinnetTryEat(daHopsel_c* self, Player* player);
// SIGN_POST
s32 cshim_SignPost_InitResources(SignPost* self);
s32 cshim_SignPost_CleanupResources(SignPost* self);
s32 cshim_SignPost_Behavior(SignPost* self);
s32 cshim_SignPost_Render(SignPost* self);
Model* model_member(SignPost* self);
void cshim_SignPost_Dtor(SignPost* self);
s32 cshim_SignPost_OnGroundPounded(SignPost* self, Player* player);
s32 cshim_SignPost_OnAttacked1(SignPost* self, Player* player);
s32 cshim_SignPost_OnHitByMegaChar(SignPost* self, Player* player);
s32 cshim_SignPost_Virtual31(SignPost* self);
// STAR_DOOR
s32 cshim_daStarGate_c_InitResources(daStarGate_c* self);
s32 cshim_daStarGate_c_CleanupResources(daStarGate_c* self);
s32 cshim_daStarGate_c_Behavior(daStarGate_c* self);
s32 cshim_daStarGate_c_Render(daStarGate_c* self);
Model* model_member(daStarGate_c* self);
void cshim_daStarGate_c_Dtor(daStarGate_c* self);
// STAR_MARKER
s32 cshim_StarMarker_InitResources(StarMarker* self);
s32 cshim_StarMarker_CleanupResources(StarMarker* self);
s32 cshim_StarMarker_Behavior(StarMarker* self);
s32 cshim_StarMarker_Render(StarMarker* self);
Model* model_member(StarMarker* self);
void cshim_StarMarker_Dtor(StarMarker* self);
bool cshim_StarMarker_OnPendingDestroy(StarMarker* self);
// LIGHT_BEAM
s32 cshim_LightBeam_InitResources(LightBeam* self);
s32 cshim_LightBeam_CleanupResources(LightBeam* self);
s32 cshim_LightBeam_Behavior(LightBeam* self);
s32 cshim_LightBeam_Render(LightBeam* self);
Model* model_member(LightBeam* self);
void cshim_LightBeam_Dtor(LightBeam* self);
// TREE
s32 cshim_daTree_c_InitResources(daTree_c* self);
s32 cshim_daTree_c_CleanupResources(daTree_c* self);
s32 cshim_daTree_c_Behavior(daTree_c* self);
s32 cshim_daTree_c_Render(daTree_c* self);
void cshim_daTree_c_Dtor(daTree_c* self);
// UNCHAINED_GNARL
s32 cshim_UnchainedGnarl_InitResources(UnchainedGnarl* self);
s32 cshim_UnchainedGnarl_CleanupResources(UnchainedGnarl* self);
s32 cshim_UnchainedGnarl_Behavior(UnchainedGnarl* self);
s32 cshim_UnchainedGnarl_Render(UnchainedGnarl* self);
Model* model_member(UnchainedGnarl* self);
void cshim_UnchainedGnarl_Dtor(UnchainedGnarl* self);
fx32 cshim_UnchainedGnarl_OnAimedAtWithEgg(UnchainedGnarl* self);
// WATERFALL_MIST
s32 cshim_daObjWaterfall_c_InitResources(daObjWaterfall_c* self);
s32 cshim_daObjWaterfall_c_Behavior(daObjWaterfall_c* self);
void cshim_daObjWaterfall_c_Dtor(daObjWaterfall_c* self);
// PUSHABLE_BLOCK
s32 cshim_daObjPushblock_c_InitResources(daObjPushblock_c* self);
s32 cshim_daObjPushblock_c_CleanupResources(daObjPushblock_c* self);
s32 cshim_daObjPushblock_c_Behavior(daObjPushblock_c* self);
s32 cshim_daObjPushblock_c_Render(daObjPushblock_c* self);
void cshim_daObjPushblock_c_Dtor(daObjPushblock_c* self);
s32 cshim_daObjPushblock_c_OnPushed(daObjPushblock_c* self, Player* player);
s32 cshim_daObjPushblock_c_OnHitByMegaChar(daObjPushblock_c* self, Player* player);
s32 cshim_daObjPushblock_c_Virtual31(daObjPushblock_c* self);
// the preset ArrowSignRight table
s32 cshim_ArrowSignRight_InitResources(ArrowSignRight* self);
s32 cshim_ArrowSignRight_CleanupResources(ArrowSignRight* self);
s32 cshim_ArrowSignRight_Behavior(ArrowSignRight* self);
s32 cshim_ArrowSignRight_Render(ArrowSignRight* self);
// the abstract daObjMaruta_c table
s32 cshim_daObjMaruta_c_OnHitByMegaChar(daObjMaruta_c* self, Player* player);
Model* model_member(daObjMaruta_c* self);
dBgW_KcMbg* mesh_member(daObjMaruta_c* self);
// the abstract daObjFallBlock_c table
s32 cshim_daObjFallBlock_c_Behavior(daObjFallBlock_c* self);
s32 cshim_daObjFallBlock_c_Render(daObjFallBlock_c* self);
s32 cshim_daObjFallBlock_c_OnHitByMegaChar(daObjFallBlock_c* self, Player* player);
s32 cshim_daObjFallBlock_c_Virtual31(daObjFallBlock_c* self);
Model* model_member(daObjFallBlock_c* self);
dBgW_KcMbg* mesh_member(daObjFallBlock_c* self);
