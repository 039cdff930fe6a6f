// The Player's small record types and the constants its record and its users
// name: the state object, the characters, the missing height, the load,
// contact, death-kind and state-flag bits, the effect slots. Included by
// src/player/player.h.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

// One state object: Init, Main and Cleanup cells (a function word of 0 is an
// empty cell; every adjustment is 0).
struct PlayerState {
    StateMemberFn init;
    StateMemberFn main;
    StateMemberFn cleanup;
};
static_assert(sizeof(PlayerState) == 24);

// Characters, as every per-character table of the Player orders its columns.
inline constexpr u8 kPello = 0, kGarro = 1, kBrusk = 2, kDinnet = 3;
inline constexpr int kPlayerCharacters = 4;
inline constexpr u16 kPlayerProfileId = 191;
inline constexpr u32 kPlayerBlockBytes = 2048;  // the host's direct construction

// The missing height (no floor, no water, no harmful volume).
inline constexpr s32 kNoHeight = static_cast<s32>(0x80000000u);

// `mLoadFlags`: what resource loading took.
inline constexpr u8 kLoadSharedBlockModels = 0x01, kLoadCapModel0 = 0x02, kLoadCapModel1 = 0x04,
                    kLoadCapModel2 = 0x08, kLoadKeyModels = 0x10, kLoadExtraBody = 0x20, kLoadHatAnim = 0x40;

// `mBgContacts`: the contacts of the frame's background check.
inline constexpr u8 kBgGround = 0x1, kBgWall = 0x2, kBgCeiling = 0x4, kBgCeilingHang = 0x8;
// The kinds of death (`mStep` of ST_DEAD_PIT).
inline constexpr u8 kDeathFell = 1, kDeathSand = 3, kDeathHarm = 5, kDeathEaten = 6, kDeathAir = 7;

// `mStateFlags` bits named by the state machine.
inline constexpr u16 kStateFlagVersusAnim = 0x80, kStateFlagJump = 0x200, kStateFlagLeaveSpecial = 0x400,
                     kStateFlagSwallow = 0x1000;

// A climbing node (a pole or a tree), the actor-side record the climb holds.
struct ClimbNode;

// One effect slot record (the first is Dinnet's trail point).
struct PlayerEffectSlot {
    Vec3 point;
};
static_assert(sizeof(PlayerEffectSlot) == 12);
inline constexpr int kPlayerEffectSlots = 50, kPlayerScratchBytes = 50, kPlayerMouthSlots = 5;
