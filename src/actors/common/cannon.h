// The cannon (Cannon, actor 207 "CANNON"): by its parameter either an
// automatic cannon that turns to random directions and fires water bombs at
// players within range, the player cannon that rises out of its pit when a
// player climbs in, lets the player aim and sinks back after the shot, or a
// static one that only stands at 45 degrees. Beside it, the small helpers of
// its code module other objects call: the camera shake near a point and the
// hit of the actor that owns a wall a checker touched.
//
// Parameter word: bits 0-1 the kind (0 and 3 automatic, 1 static, 2 the
// player cannon).
//
// Start: the factory (the hosting row's, 408 bytes) and InitResources. Stop:
// CleanupResources gives back the cannon's and the water bomb's files. State:
// the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include <iterator>

#include "hosting/states/actor_state_ex.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct dBgCh_Actr;
struct fBase_c;
struct Player;

inline constexpr u16 kProfileCannon = 207;
inline constexpr u32 kCannonFactorySize = 408;

// The modes (the module's four-entry mode table).
enum CannonMode : s32 { kCannonAim = 0, kCannonFire = 1, kCannonWaitPlayer = 2, kCannonCarry = 3 };
inline constexpr u32 kCannonModes = 4;

struct Cannon : dActor_c {
    Model model;
    dCcAc_c cylinder;
    Vec3 placed;
    fx32 baseHeight;  // placed y - 80.0
    fx32 barrelOffset;
    fx32 recoil;
    fx32 recoilSpeed;
    P32<Player> player;
    s32 counter;
    u16 pitchTarget;
    u16 yawTarget;
    u16 restYaw;
    u16 pad;
    s32 mode;  // CannonMode
    u8 kind;
    u8 sequence;  // the player cannon's carry sequence 0-4
    u8 filesHeld;  // host bookkeeping: bit 0 the cannon, 1 and 2 the water bomb's two
    u8 pad2;
    u32 muzzleEffects[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The modes.
    void ModeAim();
    void ModeFire();
    void ModeWaitPlayer();
    void ModeCarry();
    // A new random aim: pitch 22.5 to 45 degrees, yaw within 45 degrees of
    // the rest yaw and not within 11.25 degrees of the current one.
    void PickAim();
    void UpdateBarrel();
};
static_assert(sizeof(Cannon) <= kCannonFactorySize);


// Raises the current camera's shake (up to 0xC000) when the point is nearer
// to its eye than the radius: (radius / distance) x 9.
void ShakeCameraNear(dActor_c* actor, const Vec3* point, fx32 radius);
// Points the current camera at an object: its focus at the object, its yaw
// the object's yaw turned back, the fixed focus state, camera flag 0x10.
void Camera_FocusOnObject(dActor_c* object);
// Gives a model the shared shadow file (nothing when there is none); 1 when
// it was set.
s32 InitModelFromSharedFile(Model* model);
// When the checker touched a wall of a live actor's mesh, that actor's slot 22
// (OnAttacked1) runs with the caller; 1 when it did.
s32 BgCheck_HitTouchedActor(dBgCh_Actr* checker, dActor_c* caller);

// The four modes in cell order (one routine each). The cannon runs them from
// the host's rows; the overlay's mount proves the image's four pairs against
// the cartridge's words and gives them the same routines.
inline constexpr char kCannonStateTable[] = "Cannon";
inline constexpr StateEntry* kCannonStateCells[] = {state_routine<&Cannon::ModeAim>, state_routine<&Cannon::ModeFire>,
                                                    state_routine<&Cannon::ModeWaitPlayer>,
                                                    state_routine<&Cannon::ModeCarry>};
static_assert(std::size(kCannonStateCells) == kCannonModes);

struct Cannon_row : UnitRow {
    using cls = Cannon;
    static constexpr auto probe_model = &Cannon::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCannon, "CANNON", true}};
    static constexpr u32 size = 408;
    using base = ActorRoot;
    using members = Members<&Cannon::model, &Cannon::cylinder>;
    using states = States<OneFunction<&Cannon::mode>, StateMemberFn, kCannonModes, kCannonStateTable,
                          HostCells<kCannonStateCells>>;
    static constexpr char probe_name[] = "CANNON";
    using own = OwnSlots<OwnSlots<MainSlots<Cannon>, ProbedRender<&Cannon::Render>>,
                         Empty<slot::OnPendingDestroy>>;
};
