// The particle manager of a level (dPa_c::level_c): the level's particle
// engine, the keeper of persistent emitters that game objects hold by handle
// from frame to frame, twelve handle slots for effects kept level-wide, and the
// callback objects that tie kept emitters to the level (water, lava, camera,
// fire jets). Game code reaches it through the dPa_c functions.
//
// Start: dPa_c::level_c::Construct publishes the manager, Init builds the
// engine when the level scene starts. Stop: Destroy ends every kept emitter,
// frees the pool and the archive and clears the manager pointer. State: the
// manager is a member of the level scene; the manager pointer is a host
// static. Registers: none of its own (the engine draws). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/particle/particle_engine.h"

namespace dPa_c {

struct callback_c;
// A callback class's table: Apply(emitter) and Keep(emitter, touched) -> keep.
struct CallbackTable {
    Fn32<void(callback_c*, ParticleEmitter*)> apply;
    Fn32<u32(callback_c*, ParticleEmitter*, u32)> keep;
};
struct callback_c {
    P32<const CallbackTable> table;
};
// The 13 callback classes by the place of their tables in the game's image.
enum CallbackClass : int {
    kBaseClass,
    kSimpleClass,
    kSplashClass,
    kBubbleClass,
    kFitWaterSimpleClass,
    kScaleClass,
    kYoganClass,
    kStarKiraClass,
    kFitWaterClass,
    kCheckWaterClass,
    kCheckWaterRippleClass,
    kClipClass,
    kCleanClass,
    kCallbackClasses
};
// The run of the callback classes' tables in the game's image (an image seat):
// table c at byte 16 c, two words each, the last one ending the run.
struct CallbackTableRun {
    u32 words[4 * (kCallbackClasses - 1) + 2];
    CallbackTable& table(int c) { return *reinterpret_cast<CallbackTable*>(&words[4 * c]); }
    const CallbackTable& table(int c) const { return *reinterpret_cast<const CallbackTable*>(&words[4 * c]); }
};
static_assert(sizeof(CallbackTable) == 8 && sizeof(CallbackTableRun) == 200);
struct simpleCallback_c : callback_c {
    u16 fraction;
    u16 pad;
};
struct splashCallback_c : simpleCallback_c {};
struct bubbleCallback_c : simpleCallback_c {};
struct fitWaterSimpleCallback_c : simpleCallback_c {};
struct checkYoganCallback_c : simpleCallback_c {};
struct scaleCallback_c : simpleCallback_c {
    s16 scale;
    s16 speed;
    u8 countdown;
    u8 pad2[3];
};
struct fitWaterCallback_c : callback_c {
    s32 surfaceOffset;
};
struct checkWaterCallback_c : callback_c {};
struct checkWaterRippleCallback_c : callback_c {};
struct clipCallback_c : callback_c {
    u8 on;
    u8 pad[3];
};
struct cleanParticleCallback_c : callback_c {};
struct edStarKiraSlot {
    s16 x, y, fade;
    u8 flags;  // bits 0-1 kind, bit 2 seen this frame
    u8 pad;
    P32<Particle> particle;
};
struct edStarKiraCallback_c : simpleCallback_c {
    edStarKiraSlot slots[64];
    s32 rate;
    s32 speed;
};
static_assert(sizeof(simpleCallback_c) == 8 && sizeof(scaleCallback_c) == 16 && sizeof(fitWaterCallback_c) == 8);
static_assert(sizeof(edStarKiraCallback_c) == 8 + 64 * 12 + 8);

struct EmitterKeeper;

struct KeptEmitter {
    u32 handle;  // 0 = free
    u32 effect;
    u16 savedLife;
    u8 touched;
    u8 pad;
    P32<ParticleEmitter> emitter;
    P32<callback_c> callback;
    P32<KeptEmitter> prev;
    P32<KeptEmitter> next;

    // Starts the entry's emitter (the effect's life saved and lifted, the axis
    // and callback applied); false when no emitter could be created.
    static bool Start(KeptEmitter* entry, u32 handle, u32 effect, const Vec3& position, const s16* axis,
                      callback_c* callback);
    // Unlinks the entry, gives the effect its life back, lets the emitter
    // terminate and frees the entry.
    static void End(EmitterKeeper& keeper, KeptEmitter* entry);
};
static_assert(sizeof(KeptEmitter) == 28);

struct EmitterKeeper {
    u32 lastHandle;
    u8 cursor;
    u8 pad[3];
    KeptEmitter entries[64];
    P32<KeptEmitter> buckets[16];

    // The live entry of a handle (handle 0 is never live), through its bucket.
    static KeptEmitter* Find(EmitterKeeper& keeper, u32 handle);
    // A new kept emitter in the first free entry from the cursor on: its
    // handle, 0 when all 64 are used or the emitter could not be started.
    static u32 Start(EmitterKeeper& keeper, u32 effect, const Vec3& position, const s16* axis,
                     callback_c* callback);
    // Once a frame: entries neither touched nor kept by their callback end.
    static void Tick(EmitterKeeper& keeper);
    // Ends every live entry.
    static void EndAll(EmitterKeeper& keeper);
};
static_assert(sizeof(EmitterKeeper) == 1864);

template <class C> struct HandleSlot {
    u32 handle;
    C callback;
};

struct level_c {
    P32<const u8> archive;
    P32<ParticleEngine> engine;
    EmitterKeeper keeper;
    HandleSlot<simpleCallback_c> slot1;   // 218, the player's dust
    HandleSlot<simpleCallback_c> slot2;   // 97
    HandleSlot<splashCallback_c> slot3;   // 221
    HandleSlot<splashCallback_c> slot4;   // 223
    HandleSlot<bubbleCallback_c> slot5;   // 196
    HandleSlot<fitWaterSimpleCallback_c> slot6;  // 265, the ripple
    HandleSlot<simpleCallback_c> slot7;   // 280
    HandleSlot<simpleCallback_c> slot8;   // 279
    HandleSlot<scaleCallback_c> slot9;    // 81
    HandleSlot<scaleCallback_c> slot10;   // 82
    HandleSlot<scaleCallback_c> slot11;   // 79
    HandleSlot<scaleCallback_c> slot12;   // 80
    checkWaterCallback_c checkWater;
    checkWaterRippleCallback_c checkWaterRipple;
    fitWaterCallback_c fitWater;
    fitWaterCallback_c fitWaterHigh;
    checkYoganCallback_c checkYogan;
    clipCallback_c clip;
    cleanParticleCallback_c cleanParticle;
    // Host: the pool, its size and the bump cursor; whether the archive was decompressed.
    P32<u8> pool;
    u32 poolSize;
    u32 poolUsed;
    u8 archiveOwned;
    u8 pad[3];

    static void Construct(level_c* m);
    static void Init(level_c* m);
    static void Update(level_c* m);
    static void Destroy(level_c* m);
};

// The particle manager pointer (null when none).
level_c* manager();

// The texture cursors Init copied from the texture VRAM allocator's marks and
// the allocators advanced: the compressed-image cursor where Init started it
// and where it is now, the low and high palette cursors. `fresh` is set by an
// Init that copied them and cleared once they are written back.
struct TextureCursors {
    u32 imageStart, image, paletteLow, paletteHigh;
    bool fresh;
};
TextureCursors& texture_cursors();

void Render();
ParticleEmitter* Spawn(u32 effect, fx32 x, fx32 y, fx32 z);
u32 SpawnOrMove(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis, callback_c* callback);
ParticleEmitter* GetEmitter(u32 handle);
EffectBase* SetSelfTerminating(u32 effect);

u32 KeepSimpleEmitter(fx32 x, fx32 y, fx32 z);
u32 KeepEmitter97(fx32 x, fx32 y, fx32 z);
u32 KeepSplashEmitter(fx32 x, fx32 y, fx32 z);
u32 KeepSplashEmitter223(fx32 x, fx32 y, fx32 z);
u32 KeepBubbleEmitter(fx32 x, fx32 y, fx32 z);
u32 KeepRippleEmitter(fx32 x, fx32 y, fx32 z);
u32 KeepEmitter280(fx32 x, fx32 y, fx32 z);
u32 KeepEmitter279(fx32 x, fx32 y, fx32 z);
u32 KeepScaledEmitter81(fx32 x, fx32 y, fx32 z, s16 scale, s16 speed);
u32 KeepScaledEmitter82(fx32 x, fx32 y, fx32 z, s16 scale, s16 speed);
u32 KeepScaledEmitter79(fx32 x, fx32 y, fx32 z, s16 scale, s16 speed);
u32 KeepScaledEmitter80(fx32 x, fx32 y, fx32 z, s16 scale, s16 speed);

u32 SpawnOrMoveWaterChecked(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 SpawnOrMoveRippleChecked(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 SpawnOrMoveFitWater(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 SpawnOrMoveFitWaterHigh(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 SpawnOrMoveLavaChecked(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 SpawnOrMoveClipped(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis, u8 on);
void SpawnEffect27AboveGround(Vec3* point, bool snap);

// Writes the 13 callback classes' bodies into their tables in the game's image
// (the same words every time); the manager's construction runs it before its
// callbacks point at the tables.
void seat_particle_callback_tables();
// The callback classes' seated tables.
const CallbackTable* simple_table();
const CallbackTable* scale_table();
const CallbackTable* ed_star_kira_table();
void edStarKiraCallback_Construct(edStarKiraCallback_c* c);

}  // namespace dPa_c

u32 SpawnParticles(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
