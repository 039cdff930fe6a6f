// The wing feather (WingFeather, actor 345 "WING_FEATHER"): the feather a
// block lets out. It drifts down swinging from side to side and sets the
// flight flag of the player who touches it; outside versus mode only the
// first character may have it, so a feather near a player of another
// character goes at once.
//
// Start: the factory (the hosting row's, 904 bytes) and InitResources. Stop:
// CleanupResources gives back the feather's model file. State: the actor's
// own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileWingFeather = 345;
inline constexpr u32 kWingFeatherFactorySize = 904;

struct WingFeather : dActor_c {
    Model model;
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    fx32 swingAmplitude;
    u16 swingPhase;
    u32 sparkleFx;
    u16 lifetime;
    u8 fileHeld;  // host bookkeeping: the model file reference was taken

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Not on the odd frames of the last 44 of its life.
    bool IsDrawn() const;
    void UpdateMatrices();
};
static_assert(sizeof(WingFeather) <= kWingFeatherFactorySize);

// The feather's model file record, from the game data under
// wing_feather.model_file; null without it.
SharedFilePtr* wing_feather_model_file();

// A hub table of 31 slots with the generic traps: its four main slots.
struct WingFeather_row : UnitRow {
    using cls = WingFeather;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileWingFeather, "WING_FEATHER", true}};
    static constexpr u32 size = kWingFeatherFactorySize;
    using base = ActorRoot;
    using members = Members<&WingFeather::model, &WingFeather::cylinder, &WingFeather::checker, &WingFeather::shadow>;
    using own = OwnSlots<MainSlots<WingFeather>, Own<slot::Render, &WingFeather::Render>>;
};
