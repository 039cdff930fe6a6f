#include "hosting/seats/common_actor_seats.h"

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/actor.h"

namespace {

using namespace slot;

// The probe labels (the probe tells them apart by address).
constexpr char kBird[] = "BIRD", kBlackBrickBlock[] = "BLACK_BRICK_BLOCK", kBlueCoinSwitch[] = "BLUE_COIN_SWITCH",
               kButterfly[] = "BUTTERFLY", kCannon[] = "CANNON", kCastleWater[] = "CASTLE_WATER", kDoor[] = "DOOR",
               kFish[] = "FISH", kFlag[] = "FLAG", kCirropBro[] = "CIRROP_BRO", kMetalNet[] = "METAL_NET",
               kOneUp[] = "ONE_UP_MUSHROOM", kAmarelPainting[] = "AMAREL_PAINTING",
               kQuestionBlock[] = "QUESTION_BLOCK", kRabbitKey[] = "RABBIT_KEY", kRabbit[] = "RABBIT",
               kSignPost[] = "SIGN_POST", kStarDoor[] = "STAR_DOOR", kStarMarker[] = "STAR_MARKER",
               kLightBeam[] = "TRAP", kUnchainedGnarl[] = "UNCHAINED_GNARL";

// Slot 9 of a registered class: the actor probe with the label and the model
// member, then the class's Render.
template <const char* Label, auto Render> s32 probed_render(void* self) {
    using receiver = typename seat_detail::Body<decltype(Render)>::receiver;
    auto* object = static_cast<receiver>(self);
    actor_probe_report(Label, model_member(object));
    return Render(object);
}

// QUESTION_BLOCK (id 20) draws the model member that lies later in the object.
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

enum class Pending { ReturnsZero, Empty };

// The own words 0, 3, 6, 9, 12, 16 and 17 of a registered class.
template <class T>
void own_words(T& t, InitResources::entry_type* init, CleanupResources::entry_type* cleanup,
               Behavior::entry_type* behavior, Render::entry_type* render, Pending pending,
               CompleteDestructor::entry_type* complete, DeletingDestructor::entry_type* deleting) {
    t.template put<InitResources>(init);
    t.template put<CleanupResources>(cleanup);
    t.template put<Behavior>(behavior);
    t.template put<Render>(render);
    t.template put<OnPendingDestroy>(pending == Pending::Empty ? empty<OnPendingDestroy>
                                                               : returns<OnPendingDestroy, false>);
    t.template put<CompleteDestructor>(complete);
    t.template put<DeletingDestructor>(deleting);
}

// The four main slots of a class whose own methods fill them, rendered after the
// probe; and the two destructor words over one destruction routine.
#define OWN_MAIN(Class, Label)                                  \
    entry<InitResources, &cshim_##Class##_InitResources>,       \
        entry<CleanupResources, &cshim_##Class##_CleanupResources>, \
        entry<Behavior, &cshim_##Class##_Behavior>, &probed_render<Label, &cshim_##Class##_Render>
#define DTORS(Destroy) census_wrapper<Destroy>, deleting_destructor<Destroy>

ActorSeat g_daSetSE_c, g_Bird, g_Butterfly, g_Cannon, g_Door, g_daChScene_c, g_Fish, g_daMcFlag_c, g_CirropBro,
    g_da1up_c, g_AmarelPainting, g_RabbitKey, g_daHopsel_c, g_daStarGate_c, g_StarMarker, g_LightBeam, g_daTree_c,
    g_UnchainedGnarl, g_daObjWaterfall_c;
BgActorSeat g_BlackBrickBlock, g_daObjBC_Switch_c, g_daObjMcWater_c, g_daObjMc_Metalnet_c, g_QuestionBlock,
    g_SignPost;

}  // namespace

void seat_daSetSE_c() {
    ActorSeat& t = actor_base_template(g_daSetSE_c);
    own_words(t, entry<InitResources, &cshim_daSetSE_c_InitResources>, returns<CleanupResources, 1>,
              entry<Behavior, &cshim_daSetSE_c_Behavior>, returns<Render, 1>, Pending::ReturnsZero,
              DTORS(&cshim_daSetSE_c_Dtor));
}

void seat_Bird() { own_words(actor_base_template(g_Bird), OWN_MAIN(Bird, kBird), Pending::ReturnsZero, DTORS(&cshim_Bird_Dtor)); }

void seat_BlackBrickBlock() {
    seat_shared_actor_base_tables();
    BgActorSeat& t = actor_base_template(g_BlackBrickBlock);
    own_words(t, OWN_MAIN(BlackBrickBlock, kBlackBrickBlock), Pending::Empty, DTORS(&cshim_dBgActor_c_Dtor));
    t.put<OnGroundPounded>(entry<OnGroundPounded, &cshim_BlackBrickBlock_OnGroundPounded>);
    t.put<OnAttacked1>(entry<OnAttacked1, &cshim_BlackBrickBlock_OnAttacked1>);
    t.put<OnAttacked2>(entry<OnAttacked2, &cshim_BlackBrickBlock_OnAttacked2>);
    t.put<OnKicked>(entry<OnKicked, &cshim_BlackBrickBlock_OnKicked>);
    t.put<OnHitByMegaChar>(entry<OnHitByMegaChar, &cshim_BlackBrickBlock_OnHitByMegaChar>);
    t.put<BgActorSlot31>(entry<BgActorSlot31, &cshim_BlackBrickBlock_Virtual31>);
}

void seat_daObjBC_Switch_c() {
    seat_shared_actor_base_tables();
    BgActorSeat& t = actor_base_template(g_daObjBC_Switch_c);
    own_words(t, OWN_MAIN(daObjBC_Switch_c, kBlueCoinSwitch), Pending::Empty, DTORS(&dbgactor_destroy));
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
}

void seat_Butterfly() {
    own_words(actor_base_template(g_Butterfly), OWN_MAIN(Butterfly, kButterfly), Pending::ReturnsZero,
              DTORS(&cshim_Butterfly_Dtor));
}

void seat_Cannon() {
    own_words(actor_base_template(g_Cannon), OWN_MAIN(Cannon, kCannon), Pending::Empty, DTORS(&cshim_Cannon_Dtor));
}

void seat_daObjMcWater_c() {
    seat_shared_actor_base_tables();
    BgActorSeat& t = actor_base_template(g_daObjMcWater_c);
    own_words(t, OWN_MAIN(daObjMcWater_c, kCastleWater), Pending::Empty, DTORS(&cshim_daObjMcWater_c_Dtor));
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
}

void seat_Door() { own_words(actor_base_template(g_Door), OWN_MAIN(Door, kDoor), Pending::ReturnsZero, DTORS(&cshim_Door_Dtor)); }

void seat_daChScene_c() {
    ActorSeat& t = actor_base_template(g_daChScene_c);
    own_words(t, entry<InitResources, &cshim_daChScene_c_InitResources>, returns<CleanupResources, 1>,
              entry<Behavior, &cshim_daChScene_c_Behavior>, returns<Render, 1>, Pending::ReturnsZero,
              DTORS(&cshim_daChScene_c_Dtor));
}

void seat_Fish() { own_words(actor_base_template(g_Fish), OWN_MAIN(Fish, kFish), Pending::ReturnsZero, DTORS(&cshim_Fish_Dtor)); }

void seat_daMcFlag_c() {
    own_words(actor_base_template(g_daMcFlag_c), OWN_MAIN(daMcFlag_c, kFlag), Pending::Empty,
              DTORS(&cshim_daMcFlag_c_Dtor));
}

void seat_CirropBro() {
    own_words(actor_base_template(g_CirropBro), OWN_MAIN(CirropBro, kCirropBro), Pending::ReturnsZero,
              DTORS(&cshim_CirropBro_Dtor));
}

void seat_daObjMc_Metalnet_c() {
    seat_shared_actor_base_tables();
    BgActorSeat& t = actor_base_template(g_daObjMc_Metalnet_c);
    own_words(t, OWN_MAIN(daObjMc_Metalnet_c, kMetalNet), Pending::ReturnsZero, DTORS(&dbgactor_destroy));
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
}

void seat_da1up_c() {
    mushroom_type_mount();
    ActorSeat& t = actor_base_template(g_da1up_c);
    own_words(t, OWN_MAIN(da1up_c, kOneUp), Pending::ReturnsZero, DTORS(&cshim_da1up_c_Dtor));
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &cshim_da1up_c_OnDinnetTryEat>);
    t.put<OnTurnIntoEgg>(entry<OnTurnIntoEgg, &cshim_da1up_c_OnTurnIntoEgg>);
}

void seat_AmarelPainting() {
    own_words(actor_base_template(g_AmarelPainting), OWN_MAIN(AmarelPainting, kAmarelPainting), Pending::Empty,
              DTORS(&cshim_AmarelPainting_Dtor));
}

void seat_QuestionBlock() {
    BgActorSeat& t = actor_base_template(g_QuestionBlock);
    own_words(t, entry<InitResources, &cshim_QuestionBlock_InitResources>,
              entry<CleanupResources, &cshim_QuestionBlock_CleanupResources>,
              entry<Behavior, &cshim_QuestionBlock_Behavior>, &question_block_render, Pending::Empty,
              DTORS(&cshim_QuestionBlock_Dtor));
    t.put<OnGroundPounded>(entry<OnGroundPounded, &cshim_QuestionBlock_OnHit>);
    t.put<OnAttacked1>(entry<OnAttacked1, &cshim_QuestionBlock_OnHit>);
    t.put<OnKicked>(entry<OnKicked, &cshim_QuestionBlock_OnHit>);
    t.put<OnHitByMegaChar>(entry<OnHitByMegaChar, &cshim_QuestionBlock_OnHitByMegaChar>);
    t.put<OnHitFromUnderneath>(entry<OnHitFromUnderneath, &cshim_QuestionBlock_OnHitFromUnderneath>);
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
}

void seat_RabbitKey() {
    own_words(actor_base_template(g_RabbitKey), OWN_MAIN(RabbitKey, kRabbitKey), Pending::ReturnsZero,
              DTORS(&cshim_RabbitKey_Dtor));
}

void seat_daHopsel_c() {
    ActorSeat& t = actor_base_template(g_daHopsel_c);
    own_words(t, OWN_MAIN(daHopsel_c, kRabbit), Pending::ReturnsZero, DTORS(&cshim_daHopsel_c_Dtor));
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &cshim_daHopsel_c_OnDinnetTryEat>);
}

void seat_SignPost() {
    signpost_state_mount();
    seat_shared_actor_base_tables();
    BgActorSeat& t = actor_base_template(g_SignPost);
    own_words(t, OWN_MAIN(SignPost, kSignPost), Pending::Empty, DTORS(&cshim_SignPost_Dtor));
    t.put<OnGroundPounded>(entry<OnGroundPounded, &cshim_SignPost_OnGroundPounded>);
    t.put<OnAttacked1>(entry<OnAttacked1, &cshim_SignPost_OnAttacked1>);
    t.put<OnHitByMegaChar>(entry<OnHitByMegaChar, &cshim_SignPost_OnHitByMegaChar>);
    t.put<BgActorSlot31>(entry<BgActorSlot31, &cshim_SignPost_Virtual31>);
}

void seat_daStarGate_c() {
    own_words(actor_base_template(g_daStarGate_c), OWN_MAIN(daStarGate_c, kStarDoor), Pending::ReturnsZero,
              DTORS(&cshim_daStarGate_c_Dtor));
}

void seat_StarMarker() {
    ActorSeat& t = actor_base_template(g_StarMarker);
    own_words(t, OWN_MAIN(StarMarker, kStarMarker), Pending::Empty, DTORS(&cshim_StarMarker_Dtor));
    t.put<OnPendingDestroy>(entry<OnPendingDestroy, &cshim_StarMarker_OnPendingDestroy>);
}

void seat_LightBeam() {
    seat_shared_actor_base_tables();
    own_words(actor_base_template(g_LightBeam), OWN_MAIN(LightBeam, kLightBeam), Pending::Empty,
              DTORS(&light_beam_destroy));
}

void seat_daTree_c() {
    ActorSeat& t = actor_base_template(g_daTree_c);
    own_words(t, entry<InitResources, &cshim_daTree_c_InitResources>,
              entry<CleanupResources, &cshim_daTree_c_CleanupResources>, entry<Behavior, &cshim_daTree_c_Behavior>,
              entry<Render, &tree_render_probe>, Pending::ReturnsZero, DTORS(&cshim_daTree_c_Dtor));
    seat_pos_hit_cylinder_table();
}

void seat_UnchainedGnarl() {
    ActorSeat& t = actor_base_template(g_UnchainedGnarl);
    own_words(t, OWN_MAIN(UnchainedGnarl, kUnchainedGnarl), Pending::ReturnsZero, DTORS(&cshim_UnchainedGnarl_Dtor));
    t.put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &cshim_UnchainedGnarl_OnAimedAtWithEgg>);
}

void seat_daObjWaterfall_c() {
    ActorSeat& t = actor_base_template(g_daObjWaterfall_c);
    own_words(t, entry<InitResources, &cshim_daObjWaterfall_c_InitResources>, returns<CleanupResources, 1>,
              entry<Behavior, &cshim_daObjWaterfall_c_Behavior>, returns<Render, 1>, Pending::Empty,
              DTORS(&cshim_daObjWaterfall_c_Dtor));
}

void seat_daObjPushblock_c() { base_tables_init(); }

ActorSeat& daSetSE_c_seat() { return g_daSetSE_c; }
ActorSeat& Bird_seat() { return g_Bird; }
BgActorSeat& BlackBrickBlock_seat() { return g_BlackBrickBlock; }
BgActorSeat& daObjBC_Switch_c_seat() { return g_daObjBC_Switch_c; }
ActorSeat& Butterfly_seat() { return g_Butterfly; }
ActorSeat& Cannon_seat() { return g_Cannon; }
BgActorSeat& daObjMcWater_c_seat() { return g_daObjMcWater_c; }
ActorSeat& Door_seat() { return g_Door; }
ActorSeat& daChScene_c_seat() { return g_daChScene_c; }
ActorSeat& Fish_seat() { return g_Fish; }
ActorSeat& daMcFlag_c_seat() { return g_daMcFlag_c; }
ActorSeat& CirropBro_seat() { return g_CirropBro; }
BgActorSeat& daObjMc_Metalnet_c_seat() { return g_daObjMc_Metalnet_c; }
ActorSeat& da1up_c_seat() { return g_da1up_c; }
ActorSeat& AmarelPainting_seat() { return g_AmarelPainting; }
BgActorSeat& QuestionBlock_seat() { return g_QuestionBlock; }
ActorSeat& RabbitKey_seat() { return g_RabbitKey; }
ActorSeat& daHopsel_c_seat() { return g_daHopsel_c; }
BgActorSeat& SignPost_seat() { return g_SignPost; }
ActorSeat& daStarGate_c_seat() { return g_daStarGate_c; }
ActorSeat& StarMarker_seat() { return g_StarMarker; }
ActorSeat& LightBeam_seat() { return g_LightBeam; }
ActorSeat& daTree_c_seat() { return g_daTree_c; }
ActorSeat& UnchainedGnarl_seat() { return g_UnchainedGnarl; }
ActorSeat& daObjWaterfall_c_seat() { return g_daObjWaterfall_c; }

#undef OWN_MAIN
#undef DTORS
