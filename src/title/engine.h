// The title engine's foundations: the allocation hooks its host scene installs,
// the one-shot flags, the random range, and the three small records every
// animation of the engine runs on: the tween (a value or a vector moved toward
// a target), the frame cursor (a looping, clamping or ping-pong frame counter)
// and the state cursor (a state number that counts the frames since it last
// changed).
//
// The folder holds the title and file-select engine: these records, the input
// history, strokes, the mass-spring kit, the camera, the 2D layers and loaders
// and the message file. It calls the game framework's fixed-point maths and
// heaps, the 2D and 3D engine services and the console's copy routines.
//
// Start: the hooks allocate from and free into the default game heap until the
// engine's init sets them. Stop: never. State: the hooks and the flags are host
// statics. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

// ---- Products ----

// The engine's product of two 20.12 values: 64-bit, rounded (2048 added before
// the shift), and the truncating one where a routine names it.
inline fx32 title_mul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b + 0x800) >> 12); }
inline fx32 title_mul_trunc(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b) >> 12); }

// ---- Hooks, flags, random ----

namespace Engine {
using AllocHook = void*(u32 size);
using FreeHook = void(void* block);
using HeapCheckHook = u32();

void* Alloc(u32 size);
void Free(void* block);
// Allocates and clears: 32-bit stores for multiples of 4, 16-bit stores for a
// remainder of 2, bytes otherwise. Null when the hook gives none.
void* AllocZeroed(u32 size);
void SetAllocHook(AllocHook* hook);
void SetFreeHook(FreeHook* hook);
void SetHeapCheckHook(HeapCheckHook* hook);
// Calls the heap check hook when there is one.
void RunHeapCheck();
// The defaults: the default game heap's allocate and free, no heap check.
void ResetHooks();

// (n x the game's random step) / 32768, signed.
s32 RandomBelow(s32 n);

// One-shot flags; an index outside the array is ignored (reads 0).
inline constexpr s32 kFlagCount = 32;
void SetFlag(s32 i);
void ClearFlag(s32 i);
u32 GetFlag(s32 i);
}  // namespace Engine

// ---- Tween ----

// A value or a vector moved toward its end, in timed blends (mode 0, the blend
// factor stepping by `step`) or at a constant speed (mode 1).
struct Tween {
    enum : u32 { kIdle = 0, kRunning = 1, kArrived = 2, kFinished = 3 };
    enum : u32 { kBlend = 0, kSpeed = 1 };
    u32 state;
    u32 mode;
    union {
        s16 step;
        fx32 speed;
    };
    s16 t;
    u16 pad;
    P32<void> target;
    fx32 start[3];
    fx32 end[3];

    // Allocated zeroed with the target stored; null when the hook gives none.
    static Tween* NewVector(Vec3* target);
    static Tween* NewScalar(fx32* target);
    // Once a frame: false while idle or running, true on every step once
    // finished (from the step after arrival).
    bool StepVector();
    bool StepScalar();
};
static_assert(sizeof(Tween) == 44);
static_assert(offsetof(Tween, t) == 12);
static_assert(offsetof(Tween, target) == 16);
// The scalar form is the first 28 bytes: start[0] and, at +24, the end value.
inline constexpr u32 kScalarTweenBytes = 28;
inline fx32& scalar_end(Tween* t) { return t->start[1]; }

// ---- Frame cursor ----

struct FrameCursor {
    enum : u32 { kPlaying = 0, kPaused = 1, kStopped = 2 };
    enum : u32 { kStop = 0, kWrap = 1, kReverse = 2 };
    u32 state;
    u32 end_mode;
    u32 flags;  // bit 0: restart pending
    s16 index;
    s16 previous;
    s16 frame;
    s16 count;
    fx32 position;
    fx32 speed;

    static FrameCursor* New();
    void Init();
    void Start(s16 index, u32 end_mode, s16 count, s16 first, fx32 speed);
    void Step();
};
static_assert(sizeof(FrameCursor) == 28);

// ---- State cursor ----

struct StateCursor {
    s16 current;
    s16 requested;  // -1: none
    u32 user;
    s16 last_seen;
    s16 before;
    u32 frames;  // since the last change; stops at 0xFFFFFFFF

    static StateCursor* New(s16 initial);
    void Reset(s16 value);
    void Step();
};
static_assert(sizeof(StateCursor) == 16);

}  // namespace title
