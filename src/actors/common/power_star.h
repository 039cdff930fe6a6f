// The power star (PowerStar, actors 178 "POWER_STAR" and 179 "SILVER_STAR"):
// the star that ends a course. It comes out when a task is done, flies to its
// marker, floats there spinning and is collected by a touch; a dropped star
// falls, bounces and finds its way home. It runs one of 14 state rows.
//
// This unit holds its data, its movement (the hop to a target, the fall, the
// return home), its link to its STAR_MARKER and the rows that bring a star out
// and to its place. The freeze it sets while it comes out is bit 0x4000000 of
// the actors' run mask (only actors whose own flags carry the bit run).
//
// Start: InitResources. Stop: CleanupResources. State: the actor's own fields
// and the run mask. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"

struct Player;

inline constexpr u16 kProfileStar = 178, kProfileSilverStarActor = 179, kProfileStarMarker = 180;
inline constexpr u32 kPowerStarFactorySize = 1220;
inline constexpr u32 kStarFreeze = 0x4000000;  // run-mask bit and the star's own actor flag
inline constexpr u16 kStarCameraIdle = 0xFFFF;
inline constexpr u8 kStarNoTrackSlot = 0xFF;
inline constexpr u8 kFlightSoundArmed = 0xFF, kFlightSoundSpawned = 120;

// The state rows.
enum PowerStarRow : u32 {
    kStarAppear = 0,
    kStarRise = 1,
    kStarFlyToMarker = 2,
    kStarSettle = 3,
    kStarIdle = 4,
    kStarPickedUp = 5,
    kStarRaise = 6,
    kStarPresent = 7,
    kStarLoose = 8,
    kStarWaitMarker = 9,
    kStarCollectPending = 10,
    kStarAfterCollect = 11,
    kStarVanishAnim = 12,
    kStarSilverPull = 13,
    kStarRows = 14,
};

// starFlags bits.
inline constexpr u16 kStarCarried = 0x1, kStarVisible = 0x2, kStarCollectedBefore = 0x4, kStarNotYet = 0x8,
                     kStarWaterMask = 0x30, kStarBackToMarker = 0x40, kStarFromMarker = 0x80, kStarVsKept = 0x100,
                     kStarGrown = 0x200, kStarRedCoin = 0x1000;

struct PowerStar : dEnemyBase_c {
    dCcAcPos_c cylinder;
    dBgCh_Actr checker;
    ModelAnim modelNormal;
    ModelAnim modelCollected;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    s32 groundY;  // 0x7FFFFFFF: no ground found
    u32 jingleId;
    u32 markerId;
    P32<Player> collector;
    u32 kind;
    u32 state;
    u32 homeState;
    Vec3 safePos;
    Vec3 spawnPos;
    Vec3 savedCamTarget;
    Vec3 savedCamEye;
    Vec3 startPos;
    s32 killY;
    s32 waterY;
    s32 jingleSound;
    u16 frameCount;
    u16 scaleTimer;
    u16 trailTimer;
    u16 cameraStep;
    u8 trackSlot;
    u8 homeArea;
    u8 lookMode;
    u8 afterStep;
    u8 jingleMode;
    u8 starId;
    u8 flightSoundLatch;
    u8 inIce;
    u8 iceChecked;
    u8 musicFadeCount;
    u16 starFlags;
    Vec3 numberPoint;
    u32 glowFx, sparkleFx, trailFx, silverFx;

    // The slots.
    static s32 InitResources(PowerStar* star);
    static s32 CleanupResources(PowerStar* star);
    static s32 Behavior(PowerStar* star);
    static s32 Render(PowerStar* star);
    static s32 OnTurnIntoEgg(PowerStar* star, Player* eater);
    // The collection by a player or an eater, and the star camera's step of
    // this frame.
    static void Collect(PowerStar* star, Player* collector);
    static void StepCamera(PowerStar* star);
    static void AttachToIceBlock(PowerStar* star);
    // The point on the model where numbers and effects appear, computed once
    // a frame (numberPoint; the zero vector until then).
    static const Vec3* GetNumberPoint(PowerStar* star);
    static void UpdateMatrices(PowerStar* star);
    static void UpdateShadow(PowerStar* star);

    // Vertical acceleration -1.375 and terminal speed -32.0.
    static void SetFallParams(PowerStar* star);
    // Speed, vertical speed, acceleration and terminal speed 0.
    static void StopMotion(dActor_c* actor);
    // A ballistic hop of 50 frames to the target through an apex h above the
    // higher end.
    static void JumpTo(PowerStar* star, const Vec3* target, fx32 h);
    // The linked marker, or the first STAR_MARKER of the star's number (and of
    // a mode fitting the home row), linked both ways; null when none.
    static dActor_c* FindMarker(PowerStar* star);
    static dActor_c* LiveMarker(PowerStar* star);
    // Out of the world: the steps of ReturnHome.
    static void CheckOutOfBounds(PowerStar* star);
    static bool InBounds(const PowerStar* star);
    static void ReturnHome(PowerStar* star);
    static void ReturnToMarker(PowerStar* star, dActor_c* marker);
    // The star's freeze: its own flag and the run mask.
    static void SetFreeze(PowerStar* star);
    static void ClearFreeze();
    static bool Frozen();
    // The ground 50.0 above the star, searched 1000.0 down.
    static void ProbeGround(PowerStar* star);
    static void ArmFlightSound(PowerStar* star) { star->flightSoundLatch = kFlightSoundArmed; }
    static void SpawnFlightSound(PowerStar* star);
    static void TakeTrackSlot(PowerStar* star);
    static void UpdateGlow(PowerStar* star);
    static void UpdateTrail(PowerStar* star);

    // A loose star: its landing and bounce, and its water state.
    static void Land(PowerStar* star);
    static void CheckWater(PowerStar* star);
    // The touch of a player (the collection rows) and the versus star's
    // grow-and-shrink rule.
    static void CheckTouched(PowerStar* star);
    static void StepVersusStar(PowerStar* star);
    // The routine of row `state` (the rows not built yet do nothing); 1.
    static s32 RunRow(PowerStar* star);
    // The rows of this unit.
    static s32 StateAppear(PowerStar* star);
    static s32 StateRise(PowerStar* star);
    static s32 StateFlyToMarker(PowerStar* star);
    static s32 StateSettle(PowerStar* star);
    static s32 StateIdle(PowerStar* star);
    static s32 StateLoose(PowerStar* star);
    static s32 StateWaitMarker(PowerStar* star);
};
static_assert(sizeof(PowerStar) <= kPowerStarFactorySize);

// The C entries of the class's slots, its factory (the row's, 1220 bytes) and
// its seat builder for the registry (both ids).
s32 cshim_PowerStar_InitResources(PowerStar* self);
s32 cshim_PowerStar_CleanupResources(PowerStar* self);
s32 cshim_PowerStar_Behavior(PowerStar* self);
s32 cshim_PowerStar_OnTurnIntoEgg(PowerStar* self, Player* eater);
void cshim_PowerStar_Dtor(PowerStar* self);
Model* model_member(PowerStar* self);
struct fBase_c;
fBase_c* PowerStar_Create();
void seat_PowerStar();
