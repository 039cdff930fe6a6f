// The giant eye of the course modules (OCULON, 262, and BIG_OCULON, 263, one
// class): its record, in the class's field order, and its defeat sequence.
// The eye's slots and states come with the rest of its module (its hosting
// row is the module's, src/actors/enemy/spider_eye_unit.h); the defeat step is the course helpers' own routine, run once a frame by the
// eye's dying state.
//
// Start: none. Stop: none. State: the eye's own fields. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct Player;

inline constexpr u16 kProfileOculon = 262, kProfileBigOculon = 263;

struct Oculon : dActor_c {
    ModelAnim model;          // the eye, its death animation in `model.anim`
    TextureSequence eyelids;
    ShadowModel shadow;
    dCcAcPos_c body;          // the body cylinder; its radius shrinks with the eye
    P32<const void> stateRow;
    s32 mode;                 // 0 idle, 1 staring, 2 dying
    P32<Player> target;
    fx32 size;                // 1.0 (262) or 2.0 (263); the three scale words follow it
    s32 turnSum;
    s32 spinTravel;           // the dying spin's sum, kept below 131070
    s32 wobbleAmplitude;
    fx32 shadowDepth;
    u32 dustEmitter;          // persistent effect 314
    u32 sparkEmitter;         // persistent effect 315
    u16 lastYaw;
    s16 targetSpin;
    u16 wobblePhase;
    u8 blinkTimer;
    u8 blinkStep;
    u8 deathCounter;          // frames of the wobble
    u8 circlingGrace;
    u8 starSlot;              // BIG_OCULON's entry of the twelve-slot table
    u8 deathStep;             // 0 wobble, 1 animation, 2 shrink, 3 reward

    // Its main slots and state routines are not built yet (its row is marked
    // so): the defeat is (oculon_defeat.cpp).
    //
    // One frame of the eye's defeat: the spin toward its target (sound 281 at
    // every lap of the spin's sum), the two emitters following the eye while
    // both exist, then the step: the pitch wobble for the death counter's
    // frames, the death animation, the shrink to 0.04 (the body's radius 85
    // times the size), and the reward (a blue coin for 262, the power star of
    // kind 4 for 263) with sound 196 and the eye's removal. Returns 1.
    s32 StepDefeat();

    // The spin speed: the low half of the horizontal-speed word.
    s16 spinSpeed() const { return static_cast<s16>(horzSpeed); }
    void setSpinSpeed(s16 v) { horzSpeed = static_cast<fx32>((static_cast<u32>(horzSpeed) & 0xFFFF0000u) | u16(v)); }
};
static_assert(offsetof(Oculon, starSlot) == offsetof(Oculon, deathCounter) + 2);

inline constexpr s32 kOculonSpinStep = 300, kOculonSpinLap = 131070;
inline constexpr u32 kOculonSpinSound = 281, kOculonGoneSound = 196;
inline constexpr u32 kOculonDustEffect = 314, kOculonSparkEffect = 315;
inline constexpr s32 kOculonEmitterScale = 0x7FFF;
inline constexpr u16 kOculonWobbleStep = 0x2000;
inline constexpr s32 kOculonWobbleFade = 27;
inline constexpr fx32 kOculonLeastSize = 164, kOculonShrinkStep = 164;
inline constexpr s32 kOculonRadiusFactor = 85;
inline constexpr u32 kOculonCoinParam = 2;
inline constexpr fx32 kOculonCoinRise = 0x78000;
inline constexpr u32 kOculonStarKind = 4;
inline constexpr u32 kOculonStarEffects[3] = {292, 293, 294};
inline constexpr s8 kOculonReleaseLevel = 46;
