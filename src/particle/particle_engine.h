// src/particle: the particle engine of one level: a fixed pool of emitters and
// particles, the effect definitions and particle textures parsed from the
// particle archive, the per-frame simulation of every emitter and particle,
// and the drawing of particles as textured quads through the geometry ports
// (io_write), which the 3D engine executes. The particle manager owns the
// engine; it has no notion of game objects. Calls the fixed-point maths, the
// register layer, the 2D helpers' texture loaders (src/twod), the texture
// cache and, through particle_services.h, the game data it reads.
//
// Start and stop: ParticleEngine::Create builds the engine from a pool
// allocator when a level starts; the whole pool is freed with the level, never
// piecemeal. State: every record lives in the manager's pool (32-bit fields);
// the random state word is the game's (particle_services.h). Registers: the
// geometry FIFO and command ports, DISP3DCNT. Game thread.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct ParticleEngine;
struct ParticleEmitter;
struct Particle;

// ---- The archive's records ----

struct EffectBase {
    u32 flags;
    s32 rate;       // particles per frame, 4.12
    s32 radius;
    s16 axis[3];
    u16 colour;
    s32 speedAway;
    s32 speedAlong;
    s32 scale;      // 4.12
    s16 aspect;     // 4.12
    u16 unused34;
    s16 minSpin;
    s16 maxSpin;
    u16 emitterLife;
    u16 particleLife;
    u8 scaleRandom;
    u8 lifeRandom;
    u8 speedRandom;
    u8 unused47;
    u8 interval;
    u8 alpha;
    u8 airResistance;
    u8 texture;
    u32 misc;  // loop period, stretch factor, texture repeat shifts
};
static_assert(sizeof(EffectBase) == 56);
static_assert(offsetof(EffectBase, colour) == 18 && offsetof(EffectBase, aspect) == 32 &&
              offsetof(EffectBase, emitterLife) == 40 && offsetof(EffectBase, interval) == 48 &&
              offsetof(EffectBase, misc) == 52);

struct ScaleAnim {
    s16 start, middle, end;
    u8 in, out;
    u16 flags;
    u16 unused;
};
struct ColourAnim {
    u16 start, end;
    u8 t1, t2, t3, unused;
    u16 flags;
    u16 unused2;
};
struct AlphaAnim {
    u16 alphas;
    u8 flicker;
    u8 flags;
    u8 in, out;
    u16 unused;
};
struct TextureAnim {
    u8 textures[8];
    u8 count;
    u8 step;
    u8 flags;
    u8 unused;
};
struct ChildBlock {
    u16 flags;
    s16 speedRandom;
    s16 endScale;
    u16 life;
    u8 velocityInherit;
    u8 scaleRatio;
    u16 colour;
    u8 perEmission;
    u8 startFraction;
    u8 interval;
    u8 texture;
    u32 repeat;
};
static_assert(sizeof(ScaleAnim) == 12 && sizeof(ColourAnim) == 12 && sizeof(AlphaAnim) == 8 &&
              sizeof(TextureAnim) == 12 && sizeof(ChildBlock) == 20);

// A field behaviour: run on one particle with its data block; adds to accel.
using ParticleBehaviour = void(ParticleEngine* engine, ParticleEmitter* emitter, Particle* p, const u8* data,
                               Vec3* accel);
struct BehaviourPair {
    Fn32<ParticleBehaviour> function;
    P32<const u8> data;
};
static_assert(sizeof(BehaviourPair) == 8);

struct EffectEntry {
    P32<const EffectBase> base;
    P32<const ScaleAnim> scale;
    P32<const ColourAnim> colour;
    P32<const AlphaAnim> alpha;
    P32<const TextureAnim> texture;
    P32<const ChildBlock> child;
    P32<BehaviourPair> behaviours;
    u16 behaviourCount;
    u16 pad;
};
static_assert(sizeof(EffectEntry) == 32);

struct ParticleTexture {
    P32<const u8> block;
    u32 imageOffset;
    u32 paletteOffset;  // 0 when none
    u32 params;
    u16 width, height;
};
static_assert(sizeof(ParticleTexture) == 20);

// ---- Runtime records ----

struct ParticleLink {
    P32<ParticleLink> next;
    P32<ParticleLink> prev;
};
struct ParticleListHead {
    P32<ParticleLink> first;
    u32 count;
};

struct Particle {
    ParticleLink link;
    Vec3 origin;
    Vec3 offset;
    Vec3 velocity;
    u16 life;
    u16 age;
    s32 scale;
    s16 scaleFactor;
    s16 angle;
    s16 spin;
    u16 colour;
    u16 loopReciprocal;
    u16 lifeReciprocal;
    u16 alphas;  // bits 0-4 base, 5-9 animated
    u8 texture;
    u8 pad;
};
static_assert(sizeof(Particle) == 68);

inline constexpr u32 kEmitterTerminate = 1, kEmitterPaused = 2, kEmitterFrozen = 4, kEmitterHidden = 8;

struct ParticleEmitter {
    ParticleLink link;
    ParticleListHead particles;
    ParticleListHead children;
    P32<const EffectEntry> effect;
    u32 state;
    Vec3 position;
    Vec3 drift;
    u16 age;
    u16 fraction;
    s16 axis[3];
    s16 axisSpare;
    s32 radius;
    s32 speedAway;
    s32 speedAlong;
    s32 scale;
    u16 particleLife;
    u16 pad1;
    u8 interval;
    u8 alpha;
    u16 pad2;
    s16 crossU[3];
    s16 crossV[3];
    Fn32<void(ParticleEmitter*)> perFrame;
    u32 spare[2];
    u32 polygonIds;  // bits 0-5 lowest, 6-11 highest, 12-17 current
};
static_assert(sizeof(ParticleEmitter) == 120);
static_assert(offsetof(ParticleEmitter, position) == 32 && offsetof(ParticleEmitter, age) == 56 &&
              offsetof(ParticleEmitter, radius) == 68 && offsetof(ParticleEmitter, particleLife) == 84 &&
              offsetof(ParticleEmitter, crossU) == 92 && offsetof(ParticleEmitter, perFrame) == 104);

using ParticleAlloc = void*(u32 size);

struct ParticleEngine {
    Fn32<ParticleAlloc> alloc;
    ParticleListHead active;
    ParticleListHead freeEmitters;
    ParticleListHead freeParticles;
    P32<EffectEntry> effects;
    P32<ParticleTexture> textures;
    u16 effectCount;
    u16 textureCount;
    u16 emitterCapacity;
    u16 particleCapacity;
    u16 lowestId;
    u16 highestId;
    u32 polygonAttr;
    P32<ParticleEmitter> drawing;
    P32<const Matrix4x3> camera;

    static ParticleEngine* Create(ParticleAlloc* alloc, u32 emitters, u32 particles, u16 lowest_id, u16 highest_id);
    // Parses the archive (`size` bytes): false, with a line naming what is
    // wrong, when a count, offset or length in it does not fit.
    static bool LoadArchive(ParticleEngine* engine, const u8* archive, u32 size);
    using ImageAllocator = u32(u32 size, u32 format);
    static void LoadTextures(ParticleEngine* engine, ImageAllocator* allocator);
    static void LoadPalettes(ParticleEngine* engine, ImageAllocator* allocator);
    static ParticleEmitter* CreateEmitter(ParticleEngine* engine, u32 effect, const Vec3* position);
    static void UpdateAll(ParticleEngine* engine);
    static void DrawAll(ParticleEngine* engine, const Matrix4x3* view);
    static void EmitNow(ParticleEngine* engine, ParticleEmitter* emitter);
    static void KillEmitter(ParticleEngine* engine, ParticleEmitter* emitter);
};
static_assert(sizeof(ParticleEngine) == 60);

// The particle archive image as the manager finds it: used in place, or
// decompressed into a new block of the default heap when its first word is
// the compression tag. Returns the archive and its size; null (with a line)
// when the packed image is damaged.
const u8* particle_archive_open(const u8* image, u32 image_size, u32* size);
// After the textures are loaded: an archive that particle_archive_open
// decompressed (not the image itself) keeps only its resident bytes (the word
// at 24) in its block of the default heap; the texture blocks beyond are given
// back. A resident size of 0 or past the archive keeps the block whole, with a
// line. Returns the block's size afterwards.
u32 particle_archive_shrink(const u8* archive, u32 size, const u8* image);

// The particle random step.
u32 particle_random();

namespace G3 {
void MultMtx43(const Matrix4x3* m);
}  // namespace G3
