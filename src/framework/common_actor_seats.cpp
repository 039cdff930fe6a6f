#include "hosting/seats/common_actor_seats.h"

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/butterfly.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/fish.h"
#include "src/actors/castle/moat_water.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/level_exit.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/climb_and_trigger_tags.h"
#include "src/actors/common/light_beam.h"
#include "src/actors/common/sound_object.h"
#include "src/actors/common/tree.h"
#include "src/actors/common/crate.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/enemy/unchained_gnarl.h"
#include "src/actors/common/walking_bomb.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"

// The rows name their members by offset in classes with bases.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using namespace slot;

// QUESTION_BLOCK (id 20) draws the model member that lies later in the object.
constexpr char kQuestionBlock[] = "QUESTION_BLOCK";
s32 question_block_render(void* self) {
    auto* block = static_cast<QuestionBlock*>(self);
    actor_probe_report(kQuestionBlock, process_profile_id(block) == 20 ? later_model_member(block) : model_member(block));
    return cshim_QuestionBlock_Render(block);
}

void light_beam_destroy(LightBeam* beam) {
    if (process_profile_id(beam) == 37) {
        cshim_LightBeam_Dtor(beam);
    } else {
        cshim_dActor_c_DestructThunk(static_cast<dActor_c*>(static_cast<void*>(beam)));
    }
}

// The four main slots of a class whose own methods fill them, Render after the
// probe with the row's probe name and the class's model member.
#define MAIN(Class)                                                                                   \
    OwnSlots<Own<InitResources, &cshim_##Class##_InitResources>,                                     \
             Own<CleanupResources, &cshim_##Class##_CleanupResources>, Own<Behavior, &cshim_##Class##_Behavior>, \
             ProbedRender<&cshim_##Class##_Render>>
// Init and Behavior only: slots 3 and 9 keep the body that returns 1.
#define INIT_BEHAVIOR(Class) \
    OwnSlots<Own<InitResources, &cshim_##Class##_InitResources>, Own<Behavior, &cshim_##Class##_Behavior>>

// The rows: every table is the host's own (hub), generic traps; slot 12
// returns false unless the row says otherwise; the census and the deleting
// entry run the class's destruction routine.
struct daSetSE_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daSetSE_c";
    static constexpr UnitId ids[] = {{kProfileAmbientSound, "AMBIENT_SOUND", true}};
    static constexpr u32 size = kAmbientSoundFactorySize;
    using base = ActorRoot;
    static constexpr auto census_target = &cshim_daSetSE_c_Dtor;
    using own = INIT_BEHAVIOR(daSetSE_c);
};
struct Bird_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Bird";
    static constexpr UnitId ids[] = {{kProfileBird, "BIRD", true}};
    static constexpr u32 size = kBirdFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(Bird, model)>, Member<ShadowModel, offsetof(Bird, shadow)>>;
    static constexpr char probe_name[] = "BIRD";
    static constexpr auto census_target = &cshim_Bird_Dtor;
    using own = MAIN(Bird);
};
struct BlackBrickBlock_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLACK_BRICK_BLOCK";
    static constexpr auto census_target = &cshim_dBgActor_c_Dtor;
    using own = OwnSlots<MAIN(BlackBrickBlock), Empty<OnPendingDestroy>,
                         Own<OnGroundPounded, &cshim_BlackBrickBlock_OnGroundPounded>,
                         Own<OnAttacked1, &cshim_BlackBrickBlock_OnAttacked1>,
                         Own<OnAttacked2, &cshim_BlackBrickBlock_OnAttacked2>,
                         Own<OnKicked, &cshim_BlackBrickBlock_OnKicked>,
                         Own<OnHitByMegaChar, &cshim_BlackBrickBlock_OnHitByMegaChar>,
                         Own<BgActorSlot31, &cshim_BlackBrickBlock_Virtual31>>;
};
struct daObjBC_Switch_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjBC_Switch_c";
    static constexpr UnitId ids[] = {{kProfileBlueCoinSwitch, "BLUE_COIN_SWITCH", true}};
    static constexpr u32 size = kBlueCoinSwitchFactorySize;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLUE_COIN_SWITCH";
    static constexpr auto census_target = &dbgactor_destroy;
    using own = OwnSlots<MAIN(daObjBC_Switch_c), Empty<OnPendingDestroy>>;
};
struct Butterfly_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Butterfly";
    static constexpr UnitId ids[] = {{kProfileButterfly, "BUTTERFLY", true}};
    static constexpr u32 size = kButterflyFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(Butterfly, model)>, Member<Model, offsetof(Butterfly, bomb)>,
                            Member<ShadowModel, offsetof(Butterfly, shadow)>,
                            Member<ShadowModel, offsetof(Butterfly, bombShadow)>,
                            Member<dBgCh_Actr, offsetof(Butterfly, checker)>,
                            Member<dCcAcPos_c, offsetof(Butterfly, cylinder)>>;
    static constexpr char probe_name[] = "BUTTERFLY";
    static constexpr auto census_target = &cshim_Butterfly_Dtor;
    using own = MAIN(Butterfly);
};
struct daBmb_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daBmb_c";
    static constexpr UnitId ids[] = {{kProfileWalkingBomb, "FIZ_ZOT", true}};
    static constexpr u32 size = kWalkingBombFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daBmb_c, cylinder)>, Member<dBgCh_Actr, offsetof(daBmb_c, checker)>,
                            Member<ModelAnim, offsetof(daBmb_c, model)>, Member<ShadowModel, offsetof(daBmb_c, shadow)>>;
    static constexpr char probe_name[] = "FIZ_ZOT";
    static constexpr auto census_target = &cshim_daBmb_c_Dtor;
    using own = OwnSlots<MAIN(daBmb_c), Own<OnDinnetTryEat, &cshim_daBmb_c_OnDinnetTryEat>,
                         Own<OnTurnIntoEgg, &cshim_daBmb_c_OnTurnIntoEgg>>;
};
struct Cannon_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Cannon";
    static constexpr UnitId ids[] = {{kProfileCannon, "CANNON", true}};
    static constexpr u32 size = kCannonFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(Cannon, model)>, Member<dCcAc_c, offsetof(Cannon, cylinder)>>;
    static constexpr char probe_name[] = "CANNON";
    static constexpr auto census_target = &cshim_Cannon_Dtor;
    using own = OwnSlots<MAIN(Cannon), Empty<OnPendingDestroy>>;
};
struct daObjMcWater_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjMcWater_c";
    static constexpr UnitId ids[] = {{kProfileCastleWater, "CASTLE_WATER", true}};
    static constexpr u32 size = kCastleWaterFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<TextureTransformer, offsetof(daObjMcWater_c, texture)>>;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "CASTLE_WATER";
    static constexpr auto census_target = &cshim_daObjMcWater_c_Dtor;
    using own = OwnSlots<MAIN(daObjMcWater_c), Empty<OnPendingDestroy>>;
};
struct Door_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Door";
    static constexpr UnitId ids[] = {{kProfileDoor, "DOOR", true}};
    static constexpr u32 size = kDoorFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(Door, model)>>;
    static constexpr char probe_name[] = "DOOR";
    static constexpr auto census_target = &cshim_Door_Dtor;
    using own = MAIN(Door);
};
struct daChScene_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daChScene_c";
    static constexpr UnitId ids[] = {{kProfileExit, "EXIT", true}};
    static constexpr u32 size = kExitFactorySize;
    using base = ActorRoot;
    static constexpr auto census_target = &cshim_daChScene_c_Dtor;
    using own = INIT_BEHAVIOR(daChScene_c);
};
struct Fish_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Fish";
    static constexpr UnitId ids[] = {{kProfileFish, "FISH", true}};
    static constexpr u32 size = kFishFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(Fish, model)>>;
    static constexpr char probe_name[] = "FISH";
    static constexpr auto census_target = &cshim_Fish_Dtor;
    using own = MAIN(Fish);
};
struct daMcFlag_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daMcFlag_c";
    static constexpr UnitId ids[] = {{kProfileCastleFlag, "FLAG", true}};
    static constexpr u32 size = kCastleFlagFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(daMcFlag_c, model)>>;
    static constexpr char probe_name[] = "FLAG";
    static constexpr auto census_target = &cshim_daMcFlag_c_Dtor;
    using own = OwnSlots<MAIN(daMcFlag_c), Empty<OnPendingDestroy>>;
};
struct CirropBro_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "CirropBro";
    static constexpr UnitId ids[] = {{kProfileCirropBro, "CIRROP_BRO", true}};
    static constexpr u32 size = kCirropBroFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(CirropBro, body)>, Member<ModelAnim, offsetof(CirropBro, spareBody)>,
                            Member<TextureSequence, offsetof(CirropBro, lens)>,
                            Member<ShadowModel, offsetof(CirropBro, shadowA)>,
                            Member<ShadowModel, offsetof(CirropBro, shadowB)>>;
    static constexpr char probe_name[] = "CIRROP_BRO";
    static constexpr auto census_target = &cshim_CirropBro_Dtor;
    using own = MAIN(CirropBro);
};
struct daObjMc_Metalnet_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjMc_Metalnet_c";
    static constexpr UnitId ids[] = {{kProfileMetalNet, "METAL_NET", true}};
    static constexpr u32 size = kMetalNetFactorySize;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "METAL_NET";
    static constexpr auto census_target = &dbgactor_destroy;
    using own = MAIN(daObjMc_Metalnet_c);
};
struct da1up_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "da1up_c";
    static constexpr UnitId ids[] = {{kProfileOneUp, "ONE_UP_MUSHROOM", true},
                                     {kProfileMegaMushroom, "MEGA_MUSHROOM", false}};
    static constexpr u32 size = kMushroomFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(da1up_c, cylinder)>, Member<dBgCh_Actr, offsetof(da1up_c, checker)>,
                            Member<Model, offsetof(da1up_c, model)>, Member<ShadowModel, offsetof(da1up_c, shadow)>>;
    using prelude = Calls<&mushroom_type_mount>;
    static constexpr char probe_name[] = "ONE_UP_MUSHROOM";
    static constexpr auto census_target = &cshim_da1up_c_Dtor;
    using own = OwnSlots<MAIN(da1up_c), Own<OnDinnetTryEat, &cshim_Coin_OnDinnetTryEat>,
                         Own<OnTurnIntoEgg, &cshim_da1up_c_OnTurnIntoEgg>>;
};
struct AmarelPainting_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "AmarelPainting";
    static constexpr UnitId ids[] = {{kProfilePortrait, "AMAREL_PAINTING", true}};
    static constexpr u32 size = kPortraitFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(AmarelPainting, model)>>;
    static constexpr char probe_name[] = "AMAREL_PAINTING";
    static constexpr auto census_target = &cshim_AmarelPainting_Dtor;
    using own = OwnSlots<MAIN(AmarelPainting), Empty<OnPendingDestroy>>;
};
// The five block rows: one hit body in 21, 22 and 24.
struct QuestionBlock_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "QuestionBlock";
    static constexpr UnitId ids[] = {{20, "QUESTION_BLOCK", true},      {21, "EXCLAMATION_BLOCK", false},
                                     {22, "EXCLAMATION_BLOCK_VS", false}, {23, "CAP_BLOCK_PELLO", false},
                                     {24, "CAP_BLOCK_BRUSK", false},      {25, "CAP_BLOCK_GARRO", false}};
    static constexpr u32 size = kQuestionBlockFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(QuestionBlock, inactive)>,
                            Member<ShadowModel, offsetof(QuestionBlock, shadow)>>;
    static constexpr int words = 32;
    using prelude = Calls<&port_questionblock_state_seat, &port_questionblock_content_seat>;
    static constexpr auto census_target = &cshim_QuestionBlock_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_QuestionBlock_InitResources>,
                         Own<CleanupResources, &cshim_QuestionBlock_CleanupResources>,
                         Own<Behavior, &cshim_QuestionBlock_Behavior>, OwnWord<Render, &question_block_render>,
                         Empty<OnPendingDestroy>, Own<OnGroundPounded, &cshim_QuestionBlock_OnHit>,
                         Own<OnAttacked1, &cshim_QuestionBlock_OnHit>, Own<OnKicked, &cshim_QuestionBlock_OnHit>,
                         Own<OnHitByMegaChar, &cshim_QuestionBlock_OnHitByMegaChar>,
                         Own<OnHitFromUnderneath, &cshim_QuestionBlock_OnHitFromUnderneath>>;
};
struct RabbitKey_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "RabbitKey";
    static constexpr UnitId ids[] = {{kProfileRabbitKey, "RABBIT_KEY", true}};
    static constexpr u32 size = kRabbitKeyFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<Model, offsetof(RabbitKey, body)>, Member<ShadowModel, offsetof(RabbitKey, shadow)>>;
    static constexpr char probe_name[] = "RABBIT_KEY";
    static constexpr auto census_target = &cshim_RabbitKey_Dtor;
    using own = MAIN(RabbitKey);
};
struct daHopsel_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daHopsel_c";
    static constexpr UnitId ids[] = {{kProfileRabbit, "RABBIT", true}};
    static constexpr u32 size = kRabbitFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daHopsel_c, cylinder)>,
                            Member<dBgCh_Actr, offsetof(daHopsel_c, checker)>,
                            Member<ModelAnim, offsetof(daHopsel_c, body)>,
                            Member<ShadowModel, offsetof(daHopsel_c, shadow)>,
                            Member<ShadowModel, offsetof(daHopsel_c, mirrorShadow)>>;
    using prelude = Calls<&rabbit_module_start>;
    static constexpr char probe_name[] = "RABBIT";
    static constexpr auto census_target = &cshim_daHopsel_c_Dtor;
    using own = OwnSlots<MAIN(daHopsel_c), Own<OnDinnetTryEat, &cshim_daHopsel_c_OnDinnetTryEat>>;
};
struct SignPost_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "SignPost";
    static constexpr UnitId ids[] = {{kProfileSignPost, "SIGN_POST", true}};
    static constexpr u32 size = kSignPostFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(SignPost, cylinder)>, Member<ShadowModel, offsetof(SignPost, shadow)>,
                            Member<dBgCh_Actr, offsetof(SignPost, checker)>>;
    static constexpr int words = 32;
    using prelude = Calls<&signpost_state_mount, &seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "SIGN_POST";
    static constexpr auto census_target = &cshim_SignPost_Dtor;
    using own = OwnSlots<MAIN(SignPost), Empty<OnPendingDestroy>, Own<OnGroundPounded, &cshim_SignPost_OnGroundPounded>,
                         Own<OnAttacked1, &cshim_SignPost_OnAttacked1>,
                         Own<OnHitByMegaChar, &cshim_SignPost_OnHitByMegaChar>,
                         Own<BgActorSlot31, &cshim_SignPost_Virtual31>>;
};
struct daStarGate_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daStarGate_c";
    static constexpr UnitId ids[] = {{kProfileStarDoor, "STAR_DOOR", true}};
    static constexpr u32 size = kStarDoorFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(daStarGate_c, model)>>;
    static constexpr char probe_name[] = "STAR_DOOR";
    static constexpr auto census_target = &cshim_daStarGate_c_Dtor;
    using own = MAIN(daStarGate_c);
};
struct StarMarker_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "StarMarker";
    static constexpr UnitId ids[] = {{kProfileStarMarker, "STAR_MARKER", true}};
    static constexpr u32 size = kStarMarkerFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAcPos_c, offsetof(StarMarker, cylinder)>, Member<Model, offsetof(StarMarker, model)>,
                            Member<ShadowModel, offsetof(StarMarker, shadow)>>;
    static constexpr char probe_name[] = "STAR_MARKER";
    static constexpr auto census_target = &cshim_StarMarker_Dtor;
    using own = OwnSlots<MAIN(StarMarker), Own<OnPendingDestroy, &cshim_StarMarker_OnPendingDestroy>>;
};
// Probe label "TRAP"; slot 16 destroys as a LightBeam for profile id 37, else
// as a plain dActor_c.
struct LightBeam_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "LightBeam";
    static constexpr UnitId ids[] = {{kProfileLightBeam, "LIGHT_BEAM", true}};
    static constexpr u32 size = kLightBeamFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(LightBeam, model)>, Member<dCcAcPos_c, offsetof(LightBeam, cylinder)>>;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "TRAP";
    static constexpr auto census_target = &light_beam_destroy;
    using own = OwnSlots<MAIN(LightBeam), Empty<OnPendingDestroy>>;
};
// Render through the tree probe; the seat also seats the dCcPos_c hit-cylinder table.
struct daTree_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daTree_c";
    static constexpr UnitId ids[] = {{kProfileTree, "TREE", true}};
    static constexpr u32 size = sizeof(daTree_c);
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(daTree_c, models), kTreeKinds>>;
    using prelude = Calls<&seat_pos_hit_cylinder_table>;
    static constexpr auto census_target = &cshim_daTree_c_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_daTree_c_InitResources>,
                         Own<CleanupResources, &cshim_daTree_c_CleanupResources>,
                         Own<Behavior, &cshim_daTree_c_Behavior>, Own<Render, &tree_render_probe>>;
};
// POWER_STAR_CREATE: only its Behavior is its own.
struct daSCre_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daSCre_c";
    static constexpr UnitId ids[] = {{kProfileStarCreator, "POWER_STAR_CREATE", true}};
    static constexpr u32 size = kStarCreatorFactorySize;
    using base = ActorRoot;
    using own = OwnSlots<Own<Behavior, &cshim_daSCre_c_Behavior>>;
};
// SOUND_OBJECT: InitResources and the host's Behavior entry.
struct daSoundObj_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daSoundObj_c";
    static constexpr UnitId ids[] = {{kProfileSoundObject, "SOUND_OBJECT", true}};
    static constexpr u32 size = kSoundObjectFactorySize;
    using base = ActorRoot;
    using prelude = Calls<&port_soundobject_cell_seat>;
    using own = OwnSlots<Own<InitResources, &cshim_daSoundObj_c_InitResources>, Own<Behavior, &sound_object_behavior>>;
};
struct UnchainedGnarl_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "UnchainedGnarl";
    static constexpr UnitId ids[] = {{kProfileUnchainedGnarl, "UNCHAINED_GNARL", true}};
    static constexpr u32 size = kUnchainedGnarlFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAcPos_c, offsetof(UnchainedGnarl, cylinder)>,
                            Member<dBgCh_Actr, offsetof(UnchainedGnarl, checker)>,
                            Member<ModelAnim, offsetof(UnchainedGnarl, body)>,
                            Member<Model, offsetof(UnchainedGnarl, links[0])>, Member<Model, offsetof(UnchainedGnarl, links[1])>,
                            Member<Model, offsetof(UnchainedGnarl, links[2])>, Member<Model, offsetof(UnchainedGnarl, links[3])>,
                            Member<Model, offsetof(UnchainedGnarl, links[4])>, Member<Model, offsetof(UnchainedGnarl, links[5])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[0])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[1])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[2])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[3])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[4])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, linkShadows[5])>,
                            Member<ShadowModel, offsetof(UnchainedGnarl, bodyShadow)>>;
    static constexpr char probe_name[] = "UNCHAINED_GNARL";
    static constexpr auto census_target = &cshim_UnchainedGnarl_Dtor;
    using own = OwnSlots<MAIN(UnchainedGnarl), Own<OnAimedAtWithEgg, &cshim_UnchainedGnarl_OnAimedAtWithEgg>>;
};
// The power star: one class for the course and silver stars.
struct PowerStar_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "PowerStar";
    static constexpr UnitId ids[] = {{kProfileStar, "POWER_STAR", true}, {kProfileSilverStarActor, "SILVER_STAR", false}};
    static constexpr u32 size = kPowerStarFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAcPos_c, offsetof(PowerStar, cylinder)>,
                            Member<dBgCh_Actr, offsetof(PowerStar, checker)>,
                            Member<ModelAnim, offsetof(PowerStar, modelNormal)>,
                            Member<ModelAnim, offsetof(PowerStar, modelCollected)>,
                            Member<ShadowModel, offsetof(PowerStar, shadow)>>;
    // The enemy death states, then the star's own table, before its slots.
    using states = StateSeats<EnemyDeathStates, StateSeat<&port_powerstar_state_seat>>;
    static constexpr char probe_name[] = "POWER_STAR";
    static constexpr auto census_target = &cshim_PowerStar_Dtor;
    using own = OwnSlots<MAIN(PowerStar), Own<OnDinnetTryEat, &cshim_Coin_OnDinnetTryEat>,
                         Own<OnTurnIntoEgg, &cshim_PowerStar_OnTurnIntoEgg>>;
};
// STAR_CAMERA: a plain actor that only marks the eye of a star's shot; every
// main slot traps, the rest are the actor's own bodies.
struct StarCamera_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "StarCamera";
    static constexpr UnitId ids[] = {{kProfileStarCamera, "STAR_CAMERA", true}};
    static constexpr u32 size = kStarCameraFactorySize;
    using base = ActorRoot;
    using own = OwnSlots<Trapped<InitResources>, Trapped<CleanupResources>, Trapped<Behavior>, Trapped<Render>>;
};
// The crate: a solid actor on the shared base tables, its own slots over them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct Crate_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Crate";
    static constexpr UnitId ids[] = {{kProfileCrate, "CRATE", true}};
    static constexpr u32 size = sizeof(Crate);
    using base = BgActorRoot;
    using members = MembersAt<Member<ShadowModel, offsetof(Crate, shadow)>, Member<dCcAcPos_c, offsetof(Crate, body)>,
                            Member<dCcAcPos_c, offsetof(Crate, top)>, Member<dBgCh_Actr, offsetof(Crate, checker)>>;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables, &port_crate_state_seat>;
    using own = OwnSlots<Own<InitResources, &cshim_Crate_InitResources>,
                         Own<CleanupResources, &cshim_Crate_CleanupResources>, Own<Behavior, &cshim_Crate_Behavior>,
                         Own<Render, &cshim_Crate_Render>, Own<OnDinnetTryEat, &cshim_Crate_OnDinnetTryEat>,
                         Own<OnTurnIntoEgg, &cshim_Crate_OnTurnIntoEgg>,
                         Own<OnGroundPounded, &cshim_Crate_OnGroundPounded>,
                         Own<BgActorSlot31, &cshim_Crate_Break>>;
};
#pragma GCC diagnostic pop
// The one-up logo, the change room and the pushable block's factory (its
// table is the image's, seated by base_tables_init).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct OneUpLogo_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "OneUpLogo";
    static constexpr UnitId ids[] = {{kProfileOneUpLogo, "ONE_UP_LOGO", true}};
    static constexpr u32 size = kOneUpLogoFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(OneUpLogo, model)>,
                            Member<TextureSequence, offsetof(OneUpLogo, sequence)>>;
    static constexpr char probe_name[] = "ONE_UP_LOGO";
    using own = MAIN(OneUpLogo);
};
struct daChRoom_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daChRoom_c";
    static constexpr UnitId ids[] = {{kProfileChangeRoom, "CHANGE_ROOM", true}};
    static constexpr u32 size = sizeof(daChRoom_c);
    using base = ActorRoot;
    using own = INIT_BEHAVIOR(daChRoom_c);
};
struct daObjPushblock_c_row : UnitRow {
    static constexpr UnitId ids[] = {{kProfilePushblock, "PUSHABLE_BLOCK", true}};
    static constexpr u32 size = kPushblockFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<dBgCh_Actr, offsetof(daObjPushblock_c, checker)>>;
    static constexpr int words = 32;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return image_pushblock_table().word; }
    using prelude = Calls<&base_tables_init>;
    using own = OwnSlots<Own<InitResources, &cshim_daObjPushblock_c_InitResources>,
                         Own<CleanupResources, &cshim_daObjPushblock_c_CleanupResources>,
                         Own<Behavior, &cshim_daObjPushblock_c_Behavior>, Own<Render, &cshim_daObjPushblock_c_Render>,
                         Own<OnPushed, &cshim_daObjPushblock_c_OnPushed>,
                         Own<OnHitByMegaChar, &cshim_daObjPushblock_c_OnHitByMegaChar>,
                         Own<BgActorSlot31, &cshim_daObjPushblock_c_Virtual31>>;
};
#pragma GCC diagnostic pop
struct daObjWaterfall_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjWaterfall_c";
    static constexpr UnitId ids[] = {{kProfileWaterfallMist, "WATERFALL_MIST", true}};
    static constexpr u32 size = kWaterfallMistFactorySize;
    using base = ActorRoot;
    static constexpr auto census_target = &cshim_daObjWaterfall_c_Dtor;
    using own = OwnSlots<INIT_BEHAVIOR(daObjWaterfall_c), Empty<OnPendingDestroy>>;
};

#undef MAIN
#undef INIT_BEHAVIOR

}  // namespace

// Each class's seat builder and seat, by its row.
#define HOSTED(Class)                                                   \
    void seat_##Class() { HostingUnit<Class##_row>::seat(); }          \
    HostingUnit<Class##_row>::seat_type& Class##_seat() { return HostingUnit<Class##_row>::hosted_table(); }
HOSTED(daSetSE_c)
HOSTED(Bird)
HOSTED(BlackBrickBlock)
HOSTED(daObjBC_Switch_c)
HOSTED(Butterfly)
void seat_daBmb_c() { HostingUnit<daBmb_c_row>::seat(); }
HOSTED(Cannon)
HOSTED(daObjMcWater_c)
HOSTED(Door)
HOSTED(daChScene_c)
HOSTED(Fish)
HOSTED(daMcFlag_c)
HOSTED(CirropBro)
HOSTED(daObjMc_Metalnet_c)
HOSTED(da1up_c)
HOSTED(AmarelPainting)
HOSTED(QuestionBlock)
HOSTED(RabbitKey)
HOSTED(daHopsel_c)
HOSTED(SignPost)
HOSTED(daStarGate_c)
HOSTED(StarMarker)
HOSTED(LightBeam)
HOSTED(daTree_c)
void seat_daSCre_c() { HostingUnit<daSCre_c_row>::seat(); }
void seat_daSoundObj_c() { HostingUnit<daSoundObj_c_row>::seat(); }
HOSTED(UnchainedGnarl)
HOSTED(daObjWaterfall_c)
#undef HOSTED
void seat_OneUpLogo() { HostingUnit<OneUpLogo_row>::seat(); }
fBase_c* OneUpLogo_Create() { return HostingUnit<OneUpLogo_row>::create(); }
void seat_daChRoom_c() { HostingUnit<daChRoom_c_row>::seat(); }
fBase_c* daChRoom_c_Create() { return HostingUnit<daChRoom_c_row>::create(); }
fBase_c* daObjPushblock_c_Create() { return HostingUnit<daObjPushblock_c_row>::create(); }
// The checker, then the dBgActor_c members and the actor.
void cshim_daObjPushblock_c_Dtor(daObjPushblock_c* self) { HostingUnit<daObjPushblock_c_row>::destruct(self); }
void seat_Crate() { HostingUnit<Crate_row>::seat(); }
fBase_c* Crate_Create() { return HostingUnit<Crate_row>::create(); }
fBase_c* StarMarker_Create() { return HostingUnit<StarMarker_row>::create(); }
void cshim_StarMarker_Dtor(StarMarker* self) { HostingUnit<StarMarker_row>::destruct(self); }
void seat_PowerStar() { HostingUnit<PowerStar_row>::seat(); }
void seat_StarCamera() { HostingUnit<StarCamera_row>::seat(); }
fBase_c* StarCamera_Create() { return HostingUnit<StarCamera_row>::create(); }
fBase_c* PowerStar_Create() { return HostingUnit<PowerStar_row>::create(); }
// The members last to first, then the enemy base.
void cshim_PowerStar_Dtor(PowerStar* self) { HostingUnit<PowerStar_row>::destruct(self); }

void seat_daObjPushblock_c() { HostingUnit<daObjPushblock_c_row>::seat(); }

fBase_c* CirropBro_Create() { return HostingUnit<CirropBro_row>::create(); }
// The members last to first, then the enemy base.
void cshim_CirropBro_Dtor(CirropBro* self) { HostingUnit<CirropBro_row>::destruct(self); }
fBase_c* RabbitKey_Create() { return HostingUnit<RabbitKey_row>::create(); }
void cshim_RabbitKey_Dtor(RabbitKey* self) { HostingUnit<RabbitKey_row>::destruct(self); }
fBase_c* daHopsel_c_Create() { return HostingUnit<daHopsel_c_row>::create(); }
void cshim_daHopsel_c_Dtor(daHopsel_c* self) { HostingUnit<daHopsel_c_row>::destruct(self); }
fBase_c* Door_Create() { return HostingUnit<Door_row>::create(); }
// The animated model, then the actor.
void cshim_Door_Dtor(Door* self) { HostingUnit<Door_row>::destruct(self); }
fBase_c* daStarGate_c_Create() { return HostingUnit<daStarGate_c_row>::create(); }
void cshim_daStarGate_c_Dtor(daStarGate_c* self) { HostingUnit<daStarGate_c_row>::destruct(self); }
fBase_c* daBmb_c_Create() { return HostingUnit<daBmb_c_row>::create(); }
void cshim_daBmb_c_Dtor(daBmb_c* self) { HostingUnit<daBmb_c_row>::destruct(self); }
fBase_c* daTree_c_Create() { return HostingUnit<daTree_c_row>::create(); }
void cshim_daTree_c_Dtor(daTree_c* self) { HostingUnit<daTree_c_row>::destruct(self); }
fBase_c* daSCre_c_Create() { return HostingUnit<daSCre_c_row>::create(); }
fBase_c* daSoundObj_c_Create() { return HostingUnit<daSoundObj_c_row>::create(); }
fBase_c* LightBeam_Create() { return HostingUnit<LightBeam_row>::create(); }
void cshim_LightBeam_Dtor(LightBeam* self) { HostingUnit<LightBeam_row>::destruct(self); }
fBase_c* AmarelPainting_Create() { return HostingUnit<AmarelPainting_row>::create(); }
void cshim_AmarelPainting_Dtor(AmarelPainting* self) { HostingUnit<AmarelPainting_row>::destruct(self); }
fBase_c* Cannon_Create() { return HostingUnit<Cannon_row>::create(); }
void cshim_Cannon_Dtor(Cannon* self) { HostingUnit<Cannon_row>::destruct(self); }
fBase_c* daObjBC_Switch_c_Create() { return HostingUnit<daObjBC_Switch_c_row>::create(); }
// The castle grounds' classes, the level exit and the unchained biting ball:
// their factories, and the destruction that runs their members last to first,
// then their base.
#define FACTORY_AND_DESTRUCTOR(Class)                                                   \
    fBase_c* Class##_Create() { return HostingUnit<Class##_row>::create(); }            \
    void cshim_##Class##_Dtor(Class* self) { HostingUnit<Class##_row>::destruct(self); }
FACTORY_AND_DESTRUCTOR(daSetSE_c)
FACTORY_AND_DESTRUCTOR(Bird)
FACTORY_AND_DESTRUCTOR(Butterfly)
FACTORY_AND_DESTRUCTOR(daObjMcWater_c)
FACTORY_AND_DESTRUCTOR(daChScene_c)
FACTORY_AND_DESTRUCTOR(Fish)
FACTORY_AND_DESTRUCTOR(daMcFlag_c)
FACTORY_AND_DESTRUCTOR(UnchainedGnarl)
FACTORY_AND_DESTRUCTOR(daObjWaterfall_c)
#undef FACTORY_AND_DESTRUCTOR
fBase_c* daObjMc_Metalnet_c_Create() { return HostingUnit<daObjMc_Metalnet_c_row>::create(); }
fBase_c* da1up_c_Create() { return HostingUnit<da1up_c_row>::create(); }
// The members last to first, then the enemy base.
void cshim_da1up_c_Dtor(da1up_c* self) { HostingUnit<da1up_c_row>::destruct(self); }
fBase_c* SignPost_Create() { return HostingUnit<SignPost_row>::create(); }
// The dBgCh_Actr, the shadow and the cylinder, then the dBgActor_c members and
// the actor.
void cshim_SignPost_Dtor(SignPost* self) { HostingUnit<SignPost_row>::destruct(self); }
fBase_c* QuestionBlock_Create() { return HostingUnit<QuestionBlock_row>::create(); }
// The shadow and the animated model, then the dBgActor_c members and the actor.
void cshim_QuestionBlock_Dtor(QuestionBlock* self) { HostingUnit<QuestionBlock_row>::destruct(self); }
