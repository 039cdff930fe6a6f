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

// BLACK_BRICK_BLOCK (its objects' model lies where a plain dBgActor_c's does)
Model* model_member(dBgActor_c* self);
// BLUE_COIN_SWITCH
Model* model_member(daObjBC_Switch_c* self);
// CASTLE_WATER
Model* model_member(daObjMcWater_c* self);
// METAL_NET
Model* model_member(daObjMc_Metalnet_c* self);
// QUESTION_BLOCK and its four siblings
Model* model_member(QuestionBlock* self);
Model* later_model_member(QuestionBlock* self);
// SIGN_POST
Model* model_member(SignPost* self);
// TREE (its Render is reached through the render gate's tree probe)
s32 datree_render(daTree_c* self);
// the abstract daObjMaruta_c table (the rolling logs' base: its slot 27 is
// RollingLog::OnHitByMegaChar)
Model* model_member(daObjMaruta_c* self);
dBgW_KcMbg* mesh_member(daObjMaruta_c* self);
// the abstract daObjFallBlock_c table (its own slots are the class's,
// src/actors/courses/fall_block.h)
Model* model_member(daObjFallBlock_c* self);
dBgW_KcMbg* mesh_member(daObjFallBlock_c* self);
