// The title engine's screen changes: one reusable effect fader drives a
// screen effect of the 2D engines (mosaic, alpha blend, alpha cross-fade or
// brightness) from a start value to an end value along a curve, then switches
// it off, holds it, runs it again or runs it back, and calls a callback. The
// title transition sits on top: nine presets, optionally with a 3D wipe model
// that grows in front of the camera.
//
// Start: Transition::New at the engine's init. Stop: Transition::Delete.
// State: the transition record pointer lives in an image band; the records in
// the engine's heap. Registers: BGnCNT, MOSAIC, BLDCNT, BLDALPHA and BLDY of
// both engines. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct ModelInstance;
struct TitleCamera;

struct EffectFader {
    enum : u32 { kMosaic = 1, kAlpha = 2, kCrossFade = 3, kBrightness = 4 };
    enum : u32 { kIdle = 0, kRunning = 1, kHolding = 3 };
    enum : u32 { kOff = 0, kHold = 1, kAgain = 2, kBack = 3 };
    enum : u32 { kLinear = 0, kTriangle = 1, kSquared = 2 };
    using Callback = void(EffectFader* fader);

    u32 kind;
    u32 screens;  // bit 0 main engine, bit 1 sub engine
    u32 state;
    u32 end_action;
    u32 curve;
    s32 t;  // 0..4096
    s32 step;
    u32 reverse;
    u32 pending;  // 1 apply the start values, 2 switch off
    Fn32<Callback> callback;
    u32 planes;   // first target: bits 0-3 BG0-BG3, bit 4 OBJ, bit 5 backdrop
    u32 value_a;  // brightness start, second-target planes, or mosaic start and end sizes
    u32 value_b;  // brightness end, or the four alpha weights

    static EffectFader* New();
    void StartReverse(u32 screens);
    void StartForward(u32 screens);
    void Apply();
    void Off();
    void Step();
    // The curve's value at the fader's t (before the reverse).
    static s32 Curve(u32 curve, s32 t);
};
static_assert(sizeof(EffectFader) == 52);

struct Transition {
    enum : u32 { kWipe = 1, kForward = 2, kMainOnly = 4, kSubOnly = 8, kClearMain = 16 };
    static constexpr u32 kPresets = 9;
    static constexpr u32 kWipeSlot = 36;

    P32<EffectFader> fader;
    P32<ModelInstance> wipe;
    u32 preset;  // 0: none pending
    Fn32<EffectFader::Callback> callback;
    u32 flags;

    // The engine's transition (null before New and after Delete).
    static Transition* Get();
    static Transition* New();
    static void Delete();
    static void Request(u32 preset, u32 flags, EffectFader::Callback* callback);
    static void Step();
    static void StepModel(const TitleCamera* camera);
    static void PlaceModel(const TitleCamera* camera);
};
static_assert(sizeof(Transition) == 20);

// A preset's fader fields.
struct TransitionPreset {
    u32 kind;
    u32 planes;
    s32 step;
    u32 value_a;
    u32 value_b;
    u32 end_action;
};
const TransitionPreset& transition_preset(u32 preset);

}  // namespace title
