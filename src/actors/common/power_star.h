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
#include "src/save/save_data.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/hosting_row.h"

struct Player;

inline constexpr u16 kProfileStarCamera = 177, kProfileStar = 178, kProfileSilverStarActor = 179, kProfileStarMarker = 180;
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
    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnTurnIntoEgg(Player* eater);
    // The collection by a player or an eater: 1 when it started, 0 when the
    // player refused the pick-up (the star stays in row 10 and asks again).
    s32 Collect(Player* collector);
    // The pick-up pose's kind (0-3) and whether the level's course is one of
    // the special courses (15-20 and 29).
    u8 PickupKind() const;
    bool IsSpecialCourse() const;
    // Ends a collection once the collect animation stands on its last frame
    // (0 until then): the jingle, the entry, the freeze and event bits 29-30.
    s32 FinishCollect();
    // A collection still under way when its star goes (the level ends under
    // it: a star other than a course's first stays in its presentation until
    // then) ends with it: the freeze and event bits 29-30 are released, so the
    // next level does not start frozen.
    void EndCollectWithStar();
    // The jingle: a SOUND_OBJECT playing the star's tune at the given music
    // volume (false when one is linked already or none could be made), and
    // its stop or removal by jingleMode.
    bool SpawnJingle(s32 volume);
    void ReleaseJingle();
    void StepPickedUp();
    // The held animation on the normal model (the water form under water).
    void StartHeldLook(bool in_water);
    // The glow and sparkles at the number point until the collect animation
    // ends.
    void UpdateSparkles();
    // The vanish animation's effects at the number point: the glow (47) while
    // the animation runs from frame 2 on and the model data has its height
    // word, else one burst (48) as it passes frame 117.
    void UpdateVanishEffects();
    // The star camera's step of this frame (by cameraStep, while the world
    // is frozen): the shot taken, held and given back.
    void StepCamera();
    // The eye of the shot: the first STAR_CAMERA of the star's number (1), or
    // the first of 20 spots around the star that it can see.
    s32 UseStarCamera();
    void PlaceCameraEye();
    void AttachToIceBlock();
    // The point on the model where numbers and effects appear, computed once
    // a frame (numberPoint; the zero vector until then).
    const Vec3* GetNumberPoint();
    void UpdateMatrices();
    void UpdateShadow();

    // Vertical acceleration -1.375 and terminal speed -32.0.
    void SetFallParams();
    // Speed, vertical speed, acceleration and terminal speed 0.
    static void StopMotion(dActor_c* actor);
    // A ballistic hop of 50 frames to the target through an apex h above the
    // higher end.
    void JumpTo(const Vec3* target, fx32 h);
    // The linked marker, or the first STAR_MARKER of the star's number (and of
    // a mode fitting the home row), linked both ways; null when none.
    dActor_c* FindMarker();
    dActor_c* LiveMarker();
    // Out of the world: the steps of ReturnHome.
    void CheckOutOfBounds();
    bool InBounds() const;
    void ReturnHome();
    void ReturnToMarker(dActor_c* marker);
    void SetCylinderOn(bool on);
    // The star's freeze: its own flag and the run mask.
    void SetFreeze();
    static void ClearFreeze();
    static bool Frozen();
    // The ground 50.0 above the star, searched 1000.0 down.
    void ProbeGround();
    void ArmFlightSound() { flightSoundLatch = kFlightSoundArmed; }
    void SpawnFlightSound();
    void TakeTrackSlot();
    void UpdateGlow();
    void UpdateTrail();

    // A loose star: its landing and bounce, and its water state.
    void Land();
    void CheckWater();
    // The touch of a player (the collection rows) and the versus star's
    // grow-and-shrink rule.
    void CheckTouched();
    void StepVersusStar();
    // The routine of row `state` through the row's state table (seated first
    // when no seat builder ran yet); a state past the table quarantines the
    // star with its one line. Its result.
    s32 RunRow();
    // The rows of this unit.
    s32 StateAppear();
    s32 StateRise();
    s32 StateFlyToMarker();
    s32 StateSettle();
    s32 StateIdle();
    s32 StateLoose();
    s32 StateWaitMarker();
    s32 StatePickedUp();
    s32 StateRaise();
    s32 StatePresent();
    s32 StateCollectPending();
    s32 StateAfterCollect();
    s32 StateSilverPull();
    // Row 12: the vanish animation runs with its effects; the star goes at its
    // last frame.
    s32 StateVanishAnim();
};
static_assert(sizeof(PowerStar) <= kPowerStarFactorySize);

// The star band: one signed byte for each of players 0-3 (a versus match's
// star counts, outside versus the silver stars). A player of a higher number
// has no byte: null, a count of 0, and nothing is added.
inline constexpr u8 kStarBandPlayers = 4;
s8* star_band_byte(const Player* player);
s8 star_band_count(const Player* player);
void star_band_add(const Player* player, int delta);
// 1 when player 1's band byte lies right after player 0's; otherwise the line
// on standard output and 0. The versus entry scene asks before its set-up.
int check_vs_star_band();
int check_vs_star_band_at(const void* player0, const void* player1);

// The start-up check of the state table (the seat builder's, once): each of
// the 14 rows must hold its cartridge routine with no adjustment, or the
// program stops with its "FATAL:" line; then every row holds the host's and
// the row's table is bound to them. port_powerstar_state_seat runs the row's
// whole state column (the enemy death states first).
inline constexpr char kPowerStarStateTable[] = "PowerStar";
void power_star_state_seat(StateTable<StateMemberFn>& table);
void port_powerstar_state_seat();
// The cartridge routine row `row` holds before the check (0 past the table).
u32 power_star_state_row_address(u32 row);
// The 14 state rows: the game data's (power_star.state_rows, one pair a row),
// or, in a build whose data gives none, the host's own rows holding the host
// routines (nothing to check).
StateMemberFn* image_power_star_state_rows();
// The shared water-surface height, a word of the console image (0x80000000,
// no water found yet, from the start).
fx32& shared_water_surface();
// What a collection writes for the rest of the game, words of the console
// image: the last saved star collected, whether it was new, the after-star
// event byte (bits 0-1: 1 a message after the star, 2 only the music back;
// read once, cleared by every collection) and the pending coin record of each
// course that keeps one (courses 0-14, kCoinRecordCourses of the save record).
struct StarCollectWords {
    u8 lastStarId;
    u8 newStar;
    u8 afterStarEvent;
    u8 pendingCoinRecord[kCoinRecordCourses];
};
StarCollectWords& star_collect_words();
// STAR_CAMERA (id 177): a plain actor of 212 bytes whose parameter bits 0-3
// name the star it frames.
inline constexpr u32 kStarCameraFactorySize = 212;

// The power star: one class for the course and silver stars.
struct PowerStar_row : UnitRow {
    using cls = PowerStar;
    static constexpr auto probe_model = &PowerStar::modelNormal;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileStar, "POWER_STAR", true},
                                     {kProfileSilverStarActor, "SILVER_STAR", false}};
    static constexpr u32 size = 1220;
    using base = EnemyRoot;
    using members = Members<&PowerStar::cylinder, &PowerStar::checker, &PowerStar::modelNormal,
                            &PowerStar::modelCollected, &PowerStar::shadow>;
    // The enemy death states, then the star's own table, before its slots.
    using states = States<OneFunction<&PowerStar::state>, StateMemberFn, kStarRows, kPowerStarStateTable,
                          Also<&CheckEnemyDeathStates>, SeatWith<&power_star_state_seat>>;
    static constexpr char probe_name[] = "POWER_STAR";
    using own = OwnSlots<OwnSlots<MainSlots<PowerStar>, ProbedRender<&PowerStar::Render>>,
                         Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>,
                         Own<slot::OnTurnIntoEgg, &PowerStar::OnTurnIntoEgg>>;
};

// STAR_CAMERA: a plain actor that only marks the eye of a star's shot; every
// main slot traps, the rest are the actor's own bodies.
struct StarCamera_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileStarCamera, "STAR_CAMERA", true}};
    static constexpr u32 size = kStarCameraFactorySize;
    using base = ActorRoot;
    using own = OwnSlots<Trapped<slot::InitResources>, Trapped<slot::CleanupResources>, Trapped<slot::Behavior>,
                         Trapped<slot::Render>>;
};
