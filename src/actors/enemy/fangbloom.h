// The biting plant (FANG_BLOOM, 250): the part of its record its shrink and
// regrow states read and write, and those two state steps. The plant's other
// states, its slots and its hosting come with the rest of its course module;
// its Behavior counts the frames of the current state (the count starts at 0
// on every change of state) and runs the state's step.
//
// Start: none. Stop: none. State: the plant's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"

inline constexpr u16 kProfileFangbloom = 250;
inline constexpr u32 kFangbloomGone = 7, kFangbloomRest = 0;
inline constexpr fx32 kFangbloomRegrowFrom = 1310, kFangbloomRegrowStep = 82;
inline constexpr fx32 kFangbloomShrinkStep = 163;
inline constexpr u32 kFangbloomPopSound = 287;
inline constexpr u32 kFangbloomPopEffects[2] = {252, 253};
inline constexpr fx32 kFangbloomPopRise = 0x1E000;
inline constexpr fx32 kFangbloomCoinRise = 0x78000;

struct Fangbloom : dEnemyBase_c {
    u32 state;           // 0-8
    u32 stateFrames;     // frames in the current state (0 on its first)
    u8 carriesBlueCoin;  // the reward byte: a blue coin comes out when it pops
    u32 popEmitters[2];  // persistent effects 252 and 253

    // Regrow (state 8): the three scale words start at 0.32 on the state's
    // first frame and grow by 82 a frame; past 4095 they are 1.0 and the
    // plant rests (state 0).
    s32 StateRegrow();
    // Pop (state 6): sound 287 and full scale on its first frame; the two
    // emitters kept 30.0 above the plant; the scale shrinks by 163 a frame and
    // at 0 a carried blue coin comes out 120.0 above (once) and the plant is
    // gone (state 7).
    s32 StatePop();
};
