// The title engine's mass-spring kit: particles with an inverse mass, springs
// of four kinds, open and closed chains of particles joined by springs, and
// rectangular grids whose row and column chains share their particles. All in
// 20.12 fixed point, stepped with a time step of 2^-shift (the caller picks the
// shift to sub-step). The kit's users decide when forces are applied and when
// particles are integrated.
//
// Spring kinds (k stiffness, c damping):
//   0 length spring   -k (L - rest length) n along the spring, damping along it;
//                     a spring whose ends coincide has no direction and applies
//                     no force
//   1 offset spring   -k ((A - B) - rest vector) on all three axes
//   2 planar spring   the same on x and y only
//   3 depth spring    the same on z only
//
// Records come from the engine's hooks; a constructor that cannot have all its
// memory gives back what it took and returns null.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct Particle {
    P32<Vec3> position;  // owned by someone else; null: never moved
    Vec3 velocity;
    Vec3 force;
    s16 inverse_mass;  // 20.12; 4096 = mass 1
    u16 pad;
    u32 flags;  // bit 0: pinned

    static Particle* New(Vec3* position, fx32 mass);
    void StepXY(fx32 damping, u32 shift);
    void StepZ(fx32 damping, u32 shift);
    void Step(fx32 damping, u32 shift);
};
static_assert(sizeof(Particle) == 36);
static_assert(offsetof(Particle, inverse_mass) == 28);

struct Spring {
    P32<Particle> a;
    P32<Particle> b;
    fx32 rest_length;
    Vec3 rest;  // A's position minus B's at link time

    static Spring* New();
    void Link(Particle* a, Particle* b);
    void ApplyLength(fx32 k, fx32 c);
    void ApplyOffset(fx32 k, fx32 c);
    void ApplyPlanar(fx32 k, fx32 c);
    void ApplyDepth(fx32 k, fx32 c);
};
static_assert(sizeof(Spring) == 24);

struct Chain {
    enum : u32 { kOwnsParticles = 1, kClosed = 2 };
    P32<P32<Particle>> particles;
    u32 count;
    P32<P32<Spring>> springs;
    u32 flags;
    u32 kind;  // 0..3

    static Chain* New(u32 kind, u32 count, fx32 mass, u32 flags);
    u32 SpringCount() const;
    void Link();
    void Rest();
    void RestFrom(const Vec3* points);
    void ApplyForces(fx32 k, fx32 c);
    void Step(fx32 damping, u32 shift);
    static void Delete(Chain* chain);
};
static_assert(sizeof(Chain) == 20);

struct Grid {
    u32 columns;
    u32 rows;
    P32<P32<Chain>> row_chains;     // one per row, owning its particles
    P32<P32<Chain>> column_chains;  // one per column, sharing them

    static Grid* New(u32 kind, u32 columns, u32 rows, fx32 mass);
    Particle* At(u32 column, u32 row) const;
    void ApplyForces(fx32 k, fx32 c);
    void Link();
    void StepZ(fx32 damping, u32 shift);
    static void Delete(Grid* grid);
};
static_assert(sizeof(Grid) == 16);

}  // namespace title
