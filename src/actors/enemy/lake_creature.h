// The cave lake's ridable creature (`Plesko`, "PLESKO", actor 168) and the cap
// it may wear (`daPuwakCap_c`, "PLESKO_CAP", actor 169), of the cave object
// module (ov065), and their hosting rows. Calls the framework, the Player's
// special-state entries, the collision code and the hosting toolkit below it.
//
// The creature swims a ring around its home point; players stand on its seven
// moving meshes, and one standing on it steers it. Bumped on the head it dips;
// dipped, a player on its neck mesh near its head may climb on. Its cap
// follows its head; a player touching the cap while it shows gets it back.
//
// Start: the rows' seat builders first run the cave module's preparation,
// then the creature's static initialiser (its live step table, once).
// InitResources takes the model, the animations and the seven mesh files.
// Stop: CleanupResources takes the meshes out of the collision world and
// gives every file back. State: the actors' own fields; the live step table
// and its latch in a band of the console memory image. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "src/actors/common/cap_icon.h"
#include "src/actors/common/shared_bodies.h"
#include "src/actors/enemy/lake_creature_states.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/course_cast_rows.h"
#include "src/models/model.h"

struct Player;
struct daPuwakCap_c;

inline constexpr u32 kPleskoMeshes = 7;
inline constexpr u32 kPleskoSteps = 3;
inline constexpr u8 kPleskoSwim = 0, kPleskoDip = 1, kPleskoRise = 2;
inline constexpr u8 kPleskoLowering = 0, kPleskoRaising = 1, kPleskoDipDone = 2;
inline constexpr u8 kPleskoNoRider = 0, kPleskoOnBack = 1, kPleskoOnNeck = 2;
// The files: the body model, its three animations and the seven meshes.
inline constexpr u16 kPleskoModelFile = 745, kPleskoDipFile = 750, kPleskoRiseFile = 751, kPleskoSwimFile = 755;
inline constexpr u16 kPleskoMeshFiles[kPleskoMeshes] = {746, 747, 748, 749, 752, 753, 754};

struct Plesko : dActor_c {
    ModelAnim body;
    dBgW_KcMbg meshes[kPleskoMeshes];
    Matrix4x3 meshMatrices[kPleskoMeshes];
    dBgCh_Actr checker;
    dCcAc_c head;
    dCcAcPos_c neck;
    Vec3 home;
    Vec3 headPoint;  // the riding point above the neck (joint 2), where the cap sits
    Vec3 neckPoint;  // the point ahead of the neck
    fx32 distance;   // to home, this frame
    fx32 speed;
    fx32 dipDepth;
    fx32 riderSink;
    P32<Player> rider;
    P32<Player> climber;
    P32<daPuwakCap_c> cap;
    u32 bumps;
    u32 clearedWord;
    u16 yawToHome;
    s16 turnStep;
    u16 heading;
    u16 frameCounter;
    u16 capCooldown;
    u8 step;
    u8 dipPhase;
    u8 riderByte;
    u8 wearsCap;
    u8 riseDone;     // the rise animation has ended: waiting for the climber
    u16 filesHeld;   // host bookkeeping: bit 0 the model, bits 1-3 the animations, bits 4-10 the meshes

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 Swim();
    s32 Dip();
    s32 Rise();

    // The ring the creature keeps to: its inner and outer distance from home
    // for the relative angle `d` (yaw to home minus heading) and the bulge `h`.
    static void RingBounds(u16 d, fx32 h, fx32* inner, fx32* outer);
    // The heading it swims toward without a rider: along the ring's tangent,
    // bent inward or outward by the distance from the ring's middle.
    static u16 SwimTarget(u16 heading, u16 yaw_to_home, fx32 distance);
};

struct daPuwakCap_c : dActor_c {
    dCapIcon_c icon;
    Model model;
    dCcAc_c cylinder;
    P32<Plesko> wearer;
    u8 modelHeld;  // host bookkeeping

    s32 InitResources();
    s32 Behavior();
    s32 Render();
    // The handing-over test: true when a player took the cap back.
    bool HandOver();
};

// The creature's live step table (swim, dip, rise): one routine a row, the
// cells the module's check seats, run by the step number.
inline constexpr char kPleskoStepTable[] = "Plesko";
inline constexpr StateEntry* kPleskoStepCells[kPleskoSteps] = {&Plesko_SwimStep, &Plesko_DipStep, &Plesko_RiseStep};

struct Plesko_row : CavActorRow<kPlesko> {
    using cls = Plesko;
    static constexpr UnitId ids[] = {{kPlesko, "PLESKO", true}};
    using base = ActorRoot;
    using members = Members<&Plesko::body, &Plesko::meshes, &Plesko::checker, &Plesko::head, &Plesko::neck>;
    using prelude = Calls<&course_cast_prepare_cav>;
    using states = States<OneFunction<&Plesko::step>, StateMemberFn, kPleskoSteps, kPleskoStepTable,
                          HostCells<kPleskoStepCells>>;
    static constexpr char probe_name[] = "PLESKO";
    static constexpr auto probe_model = &Plesko::body;
    using own = OwnSlots<CourseCastTraps, MainSlots<Plesko>, ProbedRender<&Plesko::Render>>;
};
struct daPuwakCap_c_row : CavActorRow<kPleskoCap> {
    using cls = daPuwakCap_c;
    static constexpr UnitId ids[] = {{kPleskoCap, "PLESKO_CAP", true}};
    using base = ActorRoot;
    using members = Members<&daPuwakCap_c::icon, &daPuwakCap_c::model, &daPuwakCap_c::cylinder>;
    using prelude = Calls<&course_cast_prepare_cav, &course_cast_puwak_cap_extra_words>;
    static constexpr char probe_name[] = "PLESKO_CAP";
    static constexpr auto probe_model = &daPuwakCap_c::model;
    using own = OwnSlots<CourseCastTraps, Own<slot::InitResources, &daPuwakCap_c::InitResources>,
                         Own<slot::Behavior, &daPuwakCap_c::Behavior>, ProbedRender<&daPuwakCap_c::Render>,
                         Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>>;
};
