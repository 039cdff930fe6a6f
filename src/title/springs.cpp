// Particles, springs, chains and grids.
#include "src/title/springs.h"

#include <initializer_list>

#include "src/title/engine.h"

namespace title {

namespace {

// Adds through u32 so that a sum past the 32-bit range wraps round instead of being a signed
// overflow, which C++ leaves undefined.
fx32 wrap_add(fx32 a, fx32 b) { return static_cast<fx32>(static_cast<u32>(a) + static_cast<u32>(b)); }
fx32 wrap_sub(fx32 a, fx32 b) { return static_cast<fx32>(static_cast<u32>(a) - static_cast<u32>(b)); }
fx32& axis(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

bool has_positions(const Spring* s) { return s->a && s->b && s->a->position && s->b->position; }

void set_rest(Spring* s, const Vec3& a, const Vec3& b) {
    s->rest = Vec3{wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)};
    s->rest_length = Vec3::Len(&s->rest);
}

// One axis of a particle's step in the StepXY / StepZ form (rounded products).
void step_axis_rounded(Particle* p, int i, fx32 damping, u32 shift) {
    fx32& v = axis(p->velocity, i);
    const fx32 f = wrap_sub(axis(p->force, i), title_mul(damping, v));
    if (p->inverse_mass == 4096) {
        v = wrap_add(v, f >> shift);
    } else {
        // The shift is taken from the inverse mass before the product: 2048 (mass 2) at shift 2
        // becomes 512. A positive inverse mass below 1 << shift becomes 0, and forces then no
        // longer move the particle.
        v = wrap_add(v, title_mul(f, p->inverse_mass >> shift));
    }
    // Position moves by the velocity just updated, so this must follow the velocity step. At mass
    // 1 and shift 1, undamped, a resting particle under force 4096 gains velocity 2048 and moves
    // 1024.
    if (p->position) axis(*p->position, i) = wrap_add(axis(*p->position, i), v >> shift);
}

// The offset spring family on the axes [first, last].
void apply_offset_axes(Spring* s, fx32 k, fx32 c, int first, int last) {
    if (!has_positions(s)) return;
    Particle* a = s->a;
    Particle* b = s->b;
    for (int i = first; i <= last; ++i) {
        const fx32 e = wrap_sub(wrap_sub(axis(*a->position, i), axis(*b->position, i)), axis(s->rest, i));
        const fx32 g = title_mul(k, e);
        // With k = 4096, c = 0, A at 8192, B at 0 and a rest of 4096, g is 4096: A gets -4096 and
        // B +4096, which pulls them together. Damping uses each end's own velocity, so it also
        // slows a pair moving as one.
        axis(a->force, i) = wrap_sub(axis(a->force, i), wrap_add(title_mul(c, axis(a->velocity, i)), g));
        axis(b->force, i) = wrap_add(axis(b->force, i), wrap_sub(g, title_mul(c, axis(b->velocity, i))));
    }
}

void free_chains(P32<Chain>* chains, u32 count) {
    if (!chains) return;
    for (u32 i = 0; i < count; ++i) Chain::Delete(chains[i]);
    Engine::Free(chains);
}

}  // namespace

// ---- Particles ----

Particle* Particle::New(Vec3* position, fx32 mass) {
    auto* p = static_cast<Particle*>(Engine::AllocZeroed(sizeof(Particle)));
    if (!p) return nullptr;
    p->position = position;
    // Mass 1 is stored as exactly 4096, the value the step methods test for to skip a product. The
    // s16 field holds inverses below 8.0, so a mass has to be above 512 (1/8).
    p->inverse_mass = static_cast<s16>(mass == 4096 ? 4096 : Fix12::Reciprocal(mass));
    return p;
}

void Particle::StepXY(fx32 damping, u32 shift) {
    if (!(flags & 1)) {
        step_axis_rounded(this, 0, damping, shift);
        step_axis_rounded(this, 1, damping, shift);
    }
    // Cleared for a pinned particle too, or its springs' forces would pile up until its release.
    // The z force is left for StepZ.
    force.x = force.y = 0;
}

void Particle::StepZ(fx32 damping, u32 shift) {
    if (!(flags & 1)) step_axis_rounded(this, 2, damping, shift);
    force.z = 0;
}

void Particle::Step(fx32 damping, u32 shift) {
    if (!(flags & 1)) {
        for (int i = 0; i < 3; ++i) {
            fx32& f = axis(force, i);
            fx32& v = axis(velocity, i);
            // Unlike the StepXY and StepZ pair, this folds the damping into the stored force and
            // uses title_mul_trunc, so the two forms can differ in the last bits.
            f = wrap_add(f, title_mul_trunc(-damping, v));
            if (inverse_mass == 4096) {
                v = wrap_add(v, f >> shift);
            } else {
                v = wrap_add(v, title_mul_trunc(inverse_mass >> shift, f));
            }
            if (position) axis(*position, i) = wrap_add(axis(*position, i), v >> shift);
        }
    }
    force = Vec3{0, 0, 0};
}

// ---- Springs ----

Spring* Spring::New() { return static_cast<Spring*>(Engine::AllocZeroed(sizeof(Spring))); }

void Spring::Link(Particle* a, Particle* b) {
    this->a = a;
    this->b = b;
    // Without both positions the rest shape stays as it was and the Apply methods skip the spring;
    // Chain::Rest can record it once positions are set.
    if (has_positions(this)) set_rest(this, *a->position, *b->position);
}

void Spring::ApplyLength(fx32 k, fx32 c) {
    if (!has_positions(this)) return;
    Particle* a = this->a;
    Particle* b = this->b;
    Vec3 d{wrap_sub(a->position->x, b->position->x), wrap_sub(a->position->y, b->position->y),
                 wrap_sub(a->position->z, b->position->z)};
    // Squares of 20.12 values have 24 fraction bits. Each is at most 2^62, so the three fit u64
    // though not s64.
    const u64 S = static_cast<u64>(static_cast<s64>(d.x) * d.x) + static_cast<u64>(static_cast<s64>(d.y) * d.y) +
                  static_cast<u64>(static_cast<s64>(d.z) * d.z);
    // Coincident ends: no direction, so no force (the divide below has no divisor).
    if (S == 0) return;
    // The root of 4S is twice the length, and the spare bit lets the next line round to nearest.
    // For d = (12288, 16384, 0), that is (3, 4, 0), S is 419430400, e is 40960 and length is
    // 20480, or 5.0.
    const u64 e = sqrt_unit(S * 4);
    const fx32 length = static_cast<fx32>((e + 1) / 2);
    const u64 q = (u64{1} << 56) / S;
    Vec3 n;
    for (int i = 0; i < 3; ++i) {
        // This is d / sqrt(S) scaled by 2^57: the shift by 32 leaves 25 fraction bits, and adding
        // 4096 before the shift by 13 rounds to 12. In the same example x gives 2458, or 0.6.
        // Reading the u64 product back as s64 restores the sign of a negative d.
        const u64 product = static_cast<u64>(static_cast<s64>(axis(d, i))) * q * e;
        axis(n, i) = static_cast<fx32>(((static_cast<s64>(product) >> 32) + 4096) >> 13);
    }
    const fx32 stretch = title_mul(k, wrap_sub(length, rest_length));
    for (int i = 0; i < 3; ++i) {
        // n points from B to A, so a stretched spring pulls A against n and B along it; a
        // compressed one pushes them apart.
        axis(a->force, i) = wrap_add(axis(a->force, i), title_mul(-stretch, axis(n, i)));
        axis(b->force, i) = wrap_add(axis(b->force, i), title_mul(stretch, axis(n, i)));
    }
    // Only the velocity along n is damped, for each end on its own; motion across the spring is
    // left alone.
    for (Particle* end : {a, b}) {
        const s64 dot = (static_cast<s64>(n.x) * end->velocity.x + static_cast<s64>(n.y) * end->velocity.y +
                         static_cast<s64>(n.z) * end->velocity.z) >> 12;
        const fx32 along = title_mul(-c, static_cast<fx32>(dot));
        for (int i = 0; i < 3; ++i)
            axis(end->force, i) = wrap_add(axis(end->force, i), title_mul_trunc(along, axis(n, i)));
    }
}

void Spring::ApplyOffset(fx32 k, fx32 c) {
    if (!has_positions(this)) return;
    Particle* a = this->a;
    Particle* b = this->b;
    for (int i = 0; i < 3; ++i) {
        const fx32 e = wrap_sub(wrap_sub(axis(*a->position, i), axis(*b->position, i)), axis(rest, i));
        const fx32 t = title_mul(-k, e);
        axis(a->force, i) = wrap_add(axis(a->force, i), t);
        axis(b->force, i) = wrap_sub(axis(b->force, i), t);
    }
    for (Particle* end : {a, b})
        for (int i = 0; i < 3; ++i)
            axis(end->force, i) = wrap_add(axis(end->force, i), title_mul_trunc(-c, axis(end->velocity, i)));
}

void Spring::ApplyPlanar(fx32 k, fx32 c) { apply_offset_axes(this, k, c, 0, 1); }
void Spring::ApplyDepth(fx32 k, fx32 c) { apply_offset_axes(this, k, c, 2, 2); }

// ---- Chains ----

u32 Chain::SpringCount() const {
    // Guards count - 1 against wrapping at 0. Four particles take 3 springs open and 4 closed. New
    // and Delete both size the spring array by this, so count and kClosed must not change in
    // between.
    if (count < 2) return 0;
    return flags & kClosed ? count : count - 1;
}

Chain* Chain::New(u32 kind, u32 count, fx32 mass, u32 flags) {
    auto* chain = static_cast<Chain*>(Engine::AllocZeroed(sizeof(Chain)));
    if (!chain) return nullptr;
    chain->kind = kind;
    chain->flags = flags;
    chain->count = count;
    bool ok = true;
    if (count > 0) {
        chain->particles = static_cast<P32<Particle>*>(Engine::AllocZeroed(4 * count));
        ok = chain->particles != nullptr;
        for (u32 i = 0; ok && (flags & kOwnsParticles) && i < count; ++i)
            ok = (chain->particles[i] = Particle::New(nullptr, mass)) != nullptr;
    }
    const u32 springs = chain->SpringCount();
    if (ok && springs > 0) {
        chain->springs = static_cast<P32<Spring>*>(Engine::AllocZeroed(4 * springs));
        ok = chain->springs != nullptr;
        for (u32 i = 0; ok && i < springs; ++i) ok = (chain->springs[i] = Spring::New()) != nullptr;
    }
    if (!ok) {
        Delete(chain);
        return nullptr;
    }
    return chain;
}

// The modulo matters only for the last spring of a closed chain: with 4 particles, spring 3 joins
// particle 3 back to 0.
void Chain::Link() {
    const u32 springs = SpringCount();
    for (u32 i = 0; i < springs; ++i)
        this->springs[i]->Link(particles[i], particles[(i + 1) % count]);
}

void Chain::Rest() {
    const u32 springs = SpringCount();
    for (u32 i = 0; i < springs; ++i) {
        Spring* s = this->springs[i];
        if (has_positions(s)) set_rest(s, *s->a->position, *s->b->position);
    }
}

void Chain::RestFrom(const Vec3* points) {
    const u32 springs = SpringCount();
    for (u32 i = 0; i < springs; ++i) set_rest(this->springs[i], points[i], points[(i + 1) % count]);
}

// Forces add to what the particles already hold and a step clears them, so this goes before the
// step, once for each one.
void Chain::ApplyForces(fx32 k, fx32 c) {
    void (Spring::*apply)(fx32, fx32) = nullptr;
    switch (kind) {
    case 0: apply = &Spring::ApplyLength; break;
    case 1: apply = &Spring::ApplyOffset; break;
    case 2: apply = &Spring::ApplyPlanar; break;
    case 3: apply = &Spring::ApplyDepth; break;
    default: return;
    }
    const u32 springs = SpringCount();
    for (u32 i = 0; i < springs; ++i) (this->springs[i]->*apply)(k, c);
}

void Chain::Step(fx32 damping, u32 shift) {
    for (u32 i = 0; i < count; ++i)
        if (particles[i]) particles[i]->Step(damping, shift);
}

void Chain::Delete(Chain* chain) {
    if (!chain) return;
    if (chain->particles) {
        if (chain->flags & kOwnsParticles)
            for (u32 i = 0; i < chain->count; ++i) Engine::Free(chain->particles[i]);
        Engine::Free(chain->particles);
    }
    if (chain->springs) {
        const u32 springs = chain->SpringCount();
        for (u32 i = 0; i < springs; ++i) Engine::Free(chain->springs[i]);
        Engine::Free(chain->springs);
    }
    Engine::Free(chain);
}

// ---- Grids ----

Grid* Grid::New(u32 kind, u32 columns, u32 rows, fx32 mass) {
    auto* g = static_cast<Grid*>(Engine::AllocZeroed(sizeof(Grid)));
    if (!g) return nullptr;
    g->columns = columns;
    g->rows = rows;
    bool ok = rows > 0 && columns > 0;
    ok = ok && (g->row_chains = static_cast<P32<Chain>*>(Engine::AllocZeroed(4 * rows)));
    ok = ok && (g->column_chains = static_cast<P32<Chain>*>(Engine::AllocZeroed(4 * columns)));
    for (u32 j = 0; ok && j < rows; ++j)
        ok = (g->row_chains[j] = Chain::New(kind, columns, mass, Chain::kOwnsParticles)) != nullptr;
    for (u32 i = 0; ok && i < columns; ++i) {
        Chain* column = Chain::New(kind, rows, mass, 0);
        ok = (g->column_chains[i] = column) != nullptr;
        // Columns borrow the rows' particles: in a 3 by 2 grid, column 1's slot 0 is row 0's
        // particle 1. Positions are still null, so they must be set and Link called before forces
        // have any effect.
        for (u32 j = 0; ok && j < rows; ++j) column->particles[j] = g->row_chains[j]->particles[i];
    }
    if (!ok) {
        Delete(g);
        return nullptr;
    }
    return g;
}

Particle* Grid::At(u32 column, u32 row) const {
    if (column >= columns || row >= rows) return nullptr;
    return row_chains[row]->particles[column];
}

// An inner particle takes force and damping from four springs and a corner one from two, so the
// same c slows the middle more.
void Grid::ApplyForces(fx32 k, fx32 c) {
    for (u32 j = 0; j < rows; ++j) row_chains[j]->ApplyForces(k, c);
    for (u32 i = 0; i < columns; ++i) column_chains[i]->ApplyForces(k, c);
}

void Grid::Link() {
    for (u32 j = 0; j < rows; ++j) row_chains[j]->Link();
    for (u32 i = 0; i < columns; ++i) column_chains[i]->Link();
}

void Grid::StepZ(fx32 damping, u32 shift) {
    // Rows only: going through the columns as well would step each shared particle twice.
    for (u32 j = 0; j < rows; ++j) {
        Chain* row = row_chains[j];
        for (u32 i = 0; i < row->count; ++i) row->particles[i]->StepZ(damping, shift);
    }
}

void Grid::Delete(Grid* g) {
    if (!g) return;
    // Columns first: they only borrow the rows' particles.
    free_chains(g->column_chains, g->column_chains ? g->columns : 0);
    free_chains(g->row_chains, g->row_chains ? g->rows : 0);
    Engine::Free(g);
}

}  // namespace title
