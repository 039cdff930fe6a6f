// The seats of the common and castle-hub actor classes: host seats in the host's
// zero-initialised storage, one filler per registry class, each the seat
// builder of the class's hosting row (hosting/units, the rows in
// src/framework/common_actor_seats.cpp). The actor registry
// runs a class's filler for every row that names it (several rows may name one
// filler; it writes the same words each time); the class's host factory stores
// the seat's address (<Class>_seat()) in each new object after the base
// constructor and before the members.
//
// Every filler writes the actor template and the class's own words 0, 3, 6, 9
// (a render thunk that reports to the actor probe with the class's label and
// model member, then renders), 12, 16 (the census wrapper over the class's
// destruction routine), 17 (that routine, then the free), and the class's own
// slots. Rows (id): AMBIENT_SOUND (350), BIRD (343), BLACK_BRICK_BLOCK (17; also
// BRICK_BLOCK and BIG_BRICK_BLOCK, whose objects share its seat), BLUE_COIN_SWITCH
// (10), BUTTERFLY (336), CANNON (207), CASTLE_WATER (338), DOOR (353), EXIT (349),
// FISH (344), FLAG (342), CIRROP_BRO (235), METAL_NET (339), ONE_UP_MUSHROOM
// (276), AMAREL_PAINTING (38), QUESTION_BLOCK (20), EXCLAMATION_BLOCK_VS (22),
// CAP_BLOCK_PELLO (23), CAP_BLOCK_BRUSK (24), CAP_BLOCK_GARRO (25), RABBIT_KEY
// (229), RABBIT (187), SIGN_POST (184), STAR_DOOR (354), STAR_MARKER (180),
// LIGHT_BEAM (37), TREE (286), UNCHAINED_GNARL (337), WATERFALL_MIST (197),
// PUSHABLE_BLOCK (192, an image seat built by base_tables_init).
#pragma once

#include "hosting/seats/slots.h"

// AMBIENT_SOUND: slots 3 and 9 return 1; no probe.
void seat_daSetSE_c();
ActorSeat& daSetSE_c_seat();
void seat_Bird();
ActorSeat& Bird_seat();
// BLACK_BRICK_BLOCK, after the shared base table: own 21, 22, 23, 24, 27, 31.
void seat_BlackBrickBlock();
BgActorSeat& BlackBrickBlock_seat();
// After the shared base table; 31 the dBgActor_c slot-31 entry.
void seat_daObjBC_Switch_c();
BgActorSeat& daObjBC_Switch_c_seat();
void seat_Butterfly();
ActorSeat& Butterfly_seat();
void seat_daBmb_c();
void seat_Cannon();
ActorSeat& Cannon_seat();
// After the shared base table; 31 the dBgActor_c slot-31 entry.
void seat_daObjMcWater_c();
BgActorSeat& daObjMcWater_c_seat();
void seat_Door();
ActorSeat& Door_seat();
// EXIT: slots 3 and 9 return 1; no probe.
void seat_daChScene_c();
ActorSeat& daChScene_c_seat();
void seat_Fish();
ActorSeat& Fish_seat();
void seat_daMcFlag_c();
ActorSeat& daMcFlag_c_seat();
void seat_CirropBro();
ActorSeat& CirropBro_seat();
// After the shared base table; 31 the dBgActor_c slot-31 entry.
void seat_daObjMc_Metalnet_c();
BgActorSeat& daObjMc_Metalnet_c_seat();
// After the mushroom-type mount: own 18 and 19.
void seat_da1up_c();
ActorSeat& da1up_c_seat();
void seat_AmarelPainting();
ActorSeat& AmarelPainting_seat();
// The five block rows: own 21, 22 and 24 (one body), 27, 28, 31 the dBgActor_c
// slot-31 entry; the probe gets the later model member for id 20.
void seat_QuestionBlock();
BgActorSeat& QuestionBlock_seat();
void seat_RabbitKey();
ActorSeat& RabbitKey_seat();
// RABBIT: own 18.
void seat_daHopsel_c();
ActorSeat& daHopsel_c_seat();
// After the sign-post state mount and the shared base table: own 21, 22, 27, 31.
void seat_SignPost();
BgActorSeat& SignPost_seat();
void seat_daStarGate_c();
ActorSeat& daStarGate_c_seat();
// Slot 12 the class's own.
void seat_StarMarker();
ActorSeat& StarMarker_seat();
// After the shared base table; probe label "TRAP"; slot 16 destroys as a
// LightBeam for profile id 37, else as a plain dActor_c.
void seat_LightBeam();
ActorSeat& LightBeam_seat();
// Render through the tree probe; also seats the dCcPos_c hit-cylinder table.
void seat_daTree_c();
ActorSeat& daTree_c_seat();
// Own 29.
void seat_UnchainedGnarl();
ActorSeat& UnchainedGnarl_seat();
// WATERFALL_MIST: slots 3 and 9 return 1; no probe.
void seat_daObjWaterfall_c();
ActorSeat& daObjWaterfall_c_seat();
// PUSHABLE_BLOCK: base_tables_init, which seats the class's image table.
void seat_daObjPushblock_c();
