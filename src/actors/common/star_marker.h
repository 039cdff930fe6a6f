// The star marker (StarMarker, actor 180 "STAR_MARKER"): the placeholder of a
// power star. A plain marker is a slowly spinning outline where a star will
// appear; the other forms hold a hidden star and release it when touched or
// when the versus star order reaches it, or spawn the star themselves.
//
// Parameter word: bits 0-3 the star number, bits 4-7 the kind (6 spawns the
// star and leaves no marker; 4 a flight target; 5 a start-state holder; odd
// kinds versus markers; even kinds plain markers).
//
// Start: InitResources. Stop: CleanupResources. State: the actor's own
// fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct Player;
struct fBase_c;

inline constexpr u32 kStarMarkerFactorySize = 476;
inline constexpr u16 kMarkerVsDelay = 42;

enum StarMarkerMode : u8 { kMarkerPlain = 0, kMarkerVersus = 1, kMarkerFlightTarget = 2, kMarkerStartState = 3 };
// flags bits (bits 0 and 1 are the star's signals, star_services.h).
inline constexpr u8 kMarkerRedCoinSpawned = 0x4, kMarkerOrderCheck = 0x8;

struct StarMarker : dActor_c {
    dCcAcPos_c cylinder;
    Model model;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    Vec3 home;
    s32 groundY;  // 0 when no floor was found
    u32 linkedStar;
    P32<Player> collector;
    u16 delayTimer;
    s16 linkedStarSlot;  // -1 none
    u8 mode;
    u8 starNumber;
    u8 startState;
    u8 flags;
    u8 filesHeld;  // bit 0 the plain model, bit 1 the star model, bit 2 its companion file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    bool OnPendingDestroy();
    // Touched: hidden, the release flag set, the sound and the sparkles.
    void Collect();
};
static_assert(sizeof(StarMarker) <= kStarMarkerFactorySize);


struct StarMarker_row : UnitRow {
    using cls = StarMarker;
    static constexpr auto probe_model = &StarMarker::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{180, "STAR_MARKER", true}};
    static constexpr u32 size = 476;
    using base = ActorRoot;
    using members = Members<&StarMarker::cylinder, &StarMarker::model, &StarMarker::shadow>;
    static constexpr char probe_name[] = "STAR_MARKER";
    using own = OwnSlots<OwnSlots<MainSlots<StarMarker>, ProbedRender<&StarMarker::Render>>,
                         Own<slot::OnPendingDestroy, &StarMarker::OnPendingDestroy>>;
};
