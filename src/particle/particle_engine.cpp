// The particle engine: loading, emission, simulation and drawing.
#include "src/particle/particle_engine.h"

#include <cstdio>
#include <cstring>

#include "hal/cartridge/fs_catalogue.h"
#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "src/framework/heap.h"
#include "src/particle/particle_services.h"
#include "src/twod/twod_game.h"

namespace {

// ---- Geometry ports ----

constexpr u32 kGxFifo = 0x04000400;
// Ports of the DS geometry engine. A port takes one parameter per write, so a command with three
// parameters, such as the matrix scale, is written three times in a row.
constexpr u32 kMtxMode = 0x04000440, kMtxIdentity = 0x04000454, kMtxScale = 0x0400046C;
constexpr u32 kColor = 0x04000480, kTexcoord = 0x04000488, kVtx10 = 0x04000490;
constexpr u32 kPolygonAttr = 0x040004A4, kTeximageParam = 0x040004A8, kPlttBase = 0x040004AC;
constexpr u32 kBeginVtxs = 0x04000500, kEndVtxs = 0x04000504;
constexpr u32 kDisp3dcnt = 0x04000060;

void port(u32 address, u32 value) { io_write(address, value, 4); }

// The console's 32-bit arithmetic wraps; so does the engine's.
s32 wrap(s64 v) { return static_cast<s32>(static_cast<u32>(static_cast<u64>(v))); }
s32 add32(s64 a, s64 b) { return wrap(a + b); }
// Multiplies two numbers with 12 fraction bits and rounds to nearest by adding half a unit first:
// 2048 times 1 gives (2048 + 2048) >> 12 = 1.
s32 mul12(s64 a, s64 b) { return wrap((a * b + 2048) >> 12); }

// Quotient with the game's guards: by 0 gives `guard`.
s32 div_or(s64 a, s64 b, s64 guard) { return static_cast<s32>(b == 0 ? guard : a / b); }
// A divisor of 0 gives 0, which the callers read as being due. An emitter interval or jitter
// period of 0 therefore acts on each step.
s32 rem_or0(s64 a, s64 b) { return static_cast<s32>(b == 0 ? 0 : a % b); }

// ---- Lists ----

void list_push(ParticleListHead* head, ParticleLink* link) {
    // Links at the front. The link must not be in another list, since both its pointers are
    // overwritten. The code casts links back to Particle or ParticleEmitter, which needs the link
    // to be their first member.
    ParticleLink* first = head->first.get();
    link->next = first;
    link->prev = nullptr;
    if (first) first->prev = link;
    head->first = link;
    ++head->count;
}

// Null means the list is empty, which for the free lists means that the pool is used up.
ParticleLink* list_pop(ParticleListHead* head) {
    ParticleLink* first = head->first.get();
    if (!first) return nullptr;
    head->first = first->next.get();
    if (ParticleLink* next = first->next.get()) next->prev = nullptr;
    --head->count;
    first->next = nullptr;
    first->prev = nullptr;
    return first;
}

// The head must be that of the list holding the link. Nothing checks it, and a wrong head would
// get a wrong count and perhaps a wrong first entry. The link's pointers are cleared, so a loop
// must fetch the next link before it calls this.
void list_remove(ParticleListHead* head, ParticleLink* link) {
    ParticleLink* next = link->next.get();
    ParticleLink* prev = link->prev.get();
    if (prev)
        prev->next = next;
    else
        head->first = next;
    if (next) next->prev = prev;
    --head->count;
    link->next = nullptr;
    link->prev = nullptr;
}

// ---- Random numbers ----

s32 rand_coord() { return static_cast<s32>(particle_random()) >> 8; }
u32 rand_byte() { return particle_random() >> 24; }
u32 rand_fraction() { return particle_random() >> 20; }
// The top nine bits, 0 to 511, shifted down to the range -256 to 255.
s32 rand_signed9() { return static_cast<s32>(particle_random() >> 23) - 256; }
// A random factor in steps of 16 from -4096 to 4080, which is about -1.0 to 1.0 with 12 fraction
// bits.
s32 rand_factor() { return (static_cast<s32>((particle_random() >> 11) & 0x1FF000) - 0xFFF01) >> 8; }

// A zero vector has no direction and is returned as it is, without reaching Normalize.
Vec3 normalized(Vec3 v) {
    if (v.x == 0 && v.y == 0 && v.z == 0) return v;
    Vec3 out;
    Vec3::Normalize(&v, &out);
    return out;
}

// Each draw advances the generator's shared state, so the order of the statements decides which
// number becomes which coordinate.
Vec3 random_direction() {
    Vec3 v;
    v.x = rand_coord();
    v.y = rand_coord();
    v.z = rand_coord();
    return normalized(v);
}

Vec3 random_flat_direction() {
    Vec3 v;
    v.x = rand_coord();
    v.y = rand_coord();
    v.z = 0;
    return normalized(v);
}

// ---- Effect helpers ----

const EffectBase& base_of(const ParticleEmitter* e) { return *e->effect->base; }
// misc is a packed word: the loop period is in bits 0 to 7, the stretch used by draw_particle in
// bits 8 to 23 and the texture repeat shifts read by draw_emitter in bits 24 to 27.
u32 loop_period(const EffectBase& b) { return b.misc & 0xFF; }

// Blends three 5-bit channels one by one, so that none carries into its neighbour. From 0 to 31 at
// t 5 between 0 and 10, a channel becomes 31 * 5 / 10 = 15.
u16 lerp_colour(u16 a, u16 b, s32 t, s32 from, s32 to) {
    u16 out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const s32 ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        const s32 c = ca + div_or(s64{cb - ca} * (t - from), to - from, s64{cb - ca} * (t - from));
        out = static_cast<u16>(out | ((c & 31) << shift));
    }
    return out;
}

// ---- Animations ----

s16 animate_scale(const ScaleAnim& a, s32 t) {
    // Runs from start to middle until in, holds middle until out, then runs to end at t 255. The
    // last part counts back from 255: with middle 4096, end 0 and out 155, t 205 gives -50 * -4096
    // / 100 = 2048. If out is 255, the guard yields end itself.
    s32 v;
    if (t < a.in)
        v = add32(a.start, div_or(s64{a.middle - a.start} * t, a.in, 0));
    else if (t < a.out)
        v = a.middle;
    else
        v = add32(a.end, div_or(s64{t - 255} * (a.end - a.middle), 255 - a.out, 0));
    return static_cast<s16>(v);
}

u16 animate_colour(const ColourAnim& a, u16 base, s32 t) {
    // Without interpolation the blend gets the end of its interval as its time, which yields the
    // target colour at once. The colour then steps from start to base at t1 and to end at t2.
    const bool interpolate = (a.flags & 4) != 0;
    if (t < a.t1) return a.start;
    if (t < a.t2) return lerp_colour(a.start, base, interpolate ? t : a.t2, a.t1, a.t2);
    if (t < a.t3) return lerp_colour(base, a.end, interpolate ? t : a.t3, a.t2, a.t3);
    return a.end;
}

void animate_alpha(const AlphaAnim& a, Particle* p, s32 t) {
    // Three 5-bit values share the word: start, middle and end, from the low bits up.
    const s32 start = a.alphas & 31, middle = (a.alphas >> 5) & 31, end = (a.alphas >> 10) & 31;
    s32 e = t < a.in ? start + div_or(s64{middle - start} * t, a.in, 0) : middle;
    if (t >= a.out) e = end + div_or(s64{end - middle} * (t - 255), 255 - a.out, 0);
    // A number is drawn even when flicker is 0, so the generator advances either way. The factor
    // is then 255/256, which turns 31 into 7905 >> 8 = 30.
    const s32 flick = static_cast<s32>((rand_byte() * a.flicker) >> 8);
    const s32 animated = (((255 - flick) * e) >> 8) & 31;
    // Replaces only bits 5 to 9. The low five bits hold the alpha given at emission, and
    // draw_particle multiplies the two parts.
    p->alphas = static_cast<u16>((p->alphas & 0x1F) | animated << 5);
}

// Picks the first entry whose time slot is not over yet: with step 32, t 70 falls in entry 2,
// which ends at 96. Past the last slot the particle keeps the texture it has.
void animate_texture(const TextureAnim& a, Particle* p, s32 t) {
    const u32 count = a.count > 8 ? 8 : a.count;
    for (u32 i = 0; i < count; ++i) {
        if (t < static_cast<s32>((i + 1) * a.step)) {
            p->texture = a.textures[i];
            return;
        }
    }
}

void run_behaviours(ParticleEngine* engine, ParticleEmitter* e, Particle* p, Vec3* accel) {
    const EffectEntry& fx = *e->effect;
    const BehaviourPair* pairs = fx.behaviours.get();
    // Runs in the order LoadArchive stored, which is the order of the flag bits. All of them share
    // one acceleration, which move applies afterwards; some also change the particle directly, so
    // the order affects the result.
    for (u32 i = 0; i < fx.behaviourCount; ++i) pairs[i].function(engine, e, p, pairs[i].data.get(), accel);
}

// Scales the velocity by (airResistance + 384) / 512 and adds the acceleration, then moves the
// particle by the new velocity. A value of 128 keeps the speed and 0 leaves three quarters of it.
// The emitter's drift shifts the position without building up in the velocity.
void move(const EffectBase& b, const ParticleEmitter* e, Particle* p, const Vec3& accel) {
    const s64 air = b.airResistance + 384;
    p->velocity.x = add32((p->velocity.x * air) >> 9, accel.x);
    p->velocity.y = add32((p->velocity.y * air) >> 9, accel.y);
    p->velocity.z = add32((p->velocity.z * air) >> 9, accel.z);
    p->offset.x = wrap(s64{p->offset.x} + p->velocity.x + e->drift.x);
    p->offset.y = wrap(s64{p->offset.y} + p->velocity.y + e->drift.y);
    p->offset.z = wrap(s64{p->offset.z} + p->velocity.z + e->drift.z);
}

// ---- Behaviours ----

template <class T> T field(const u8* data, u32 at) {
    // Copies the bytes, since a block inside the archive is only a byte pointer here and its
    // alignment is not assumed.
    T v;
    std::memcpy(&v, data + at, sizeof v);
    return v;
}

void behaviour_gravity(ParticleEngine*, ParticleEmitter*, Particle*, const u8* d, Vec3* accel) {
    accel->x = add32(accel->x, field<s16>(d, 0));
    accel->y = add32(accel->y, field<s16>(d, 2));
    accel->z = add32(accel->z, field<s16>(d, 4));
}

// Acts on steps where the age is a multiple of the half-word at byte 6. The random factor runs
// from -256 to 255 over 256, so the push on an axis stays within the strength stored for it.
void behaviour_jitter(ParticleEngine*, ParticleEmitter*, Particle* p, const u8* d, Vec3* accel) {
    if (rem_or0(p->age, field<u16>(d, 6)) != 0) return;
    accel->x = add32(accel->x, (field<s16>(d, 0) * rand_signed9()) >> 8);
    accel->y = add32(accel->y, (field<s16>(d, 2) * rand_signed9()) >> 8);
    accel->z = add32(accel->z, (field<s16>(d, 4) * rand_signed9()) >> 8);
}

// Aims at a point relative to the particle's origin and allows for the velocity it already has.
// With target 1000, offset 0, velocity 200 and strength 2048, the push is 800 / 2 = 400.
void behaviour_magnet(ParticleEngine*, ParticleEmitter*, Particle* p, const u8* d, Vec3* accel) {
    const s64 strength = field<s16>(d, 12);
    accel->x = add32(accel->x, wrap(s64{field<s32>(d, 0)} - p->offset.x - p->velocity.x) * strength >> 12);
    accel->y = add32(accel->y, wrap(s64{field<s32>(d, 4)} - p->offset.y - p->velocity.y) * strength >> 12);
    accel->z = add32(accel->z, wrap(s64{field<s32>(d, 8)} - p->offset.z - p->velocity.z) * strength >> 12);
}

void behaviour_spin(ParticleEngine*, ParticleEmitter*, Particle* p, const u8* d, Vec3*) {
    const u16 angle = field<u16>(d, 0);
    const s32 s = sin_of(angle), c = cos_of(angle);
    // Both new coordinates need the old pair, so the offset is copied before the first is
    // overwritten. Only the offset turns; the velocity keeps its direction.
    const Vec3 o = p->offset;
    switch (field<u16>(d, 2)) {
        case 0:
            p->offset.y = add32(mul12(o.y, c), -s64{mul12(o.z, s)});
            p->offset.z = add32(mul12(o.y, s), mul12(o.z, c));
            break;
        case 1:
            p->offset.x = add32(mul12(o.x, c), mul12(o.z, s));
            p->offset.z = add32(-s64{mul12(o.x, s)}, mul12(o.z, c));
            break;
        case 2:
            p->offset.x = add32(mul12(o.x, c), -s64{mul12(o.y, s)});
            p->offset.y = add32(mul12(o.x, s), mul12(o.y, c));
            break;
        default: break;
    }
}

// Acts once the particle is on the other side of the height from its origin; an origin exactly at
// the height never triggers it. Mode 0 sets the age to the full life, so that the increment in the
// same step expires the particle. Mode 1 puts it back on the plane and reverses its vertical
// speed, scaled by the factor at byte 4, where 4096 keeps all of it.
void behaviour_plane(ParticleEngine*, ParticleEmitter*, Particle* p, const u8* d, Vec3*) {
    const s32 height = field<s32>(d, 0);
    const s64 o = p->origin.y, w = s64{p->origin.y} + p->offset.y;
    const bool opposite = (o < height && w > height) || (o > height && w < height);
    if (!opposite) return;
    const u16 mode = field<u16>(d, 6);
    if (mode == 0) {
        p->age = p->life;
    } else if (mode == 1) {
        p->offset.y = wrap(s64{height} - p->origin.y);
        p->velocity.y = wrap(-s64{mul12(field<s16>(d, 4), p->velocity.y)});
    }
}

// Covers a fixed share of the remaining way per step and leaves the velocity alone. With factor
// 1024 and target 4000, an offset of 0 becomes 1000 and then 1750.
void behaviour_converge(ParticleEngine*, ParticleEmitter*, Particle* p, const u8* d, Vec3*) {
    const s64 factor = field<s16>(d, 12);
    p->offset.x = add32(p->offset.x, mul12(wrap(s64{field<s32>(d, 0)} - p->offset.x), factor));
    p->offset.y = add32(p->offset.y, mul12(wrap(s64{field<s32>(d, 4)} - p->offset.y), factor));
    p->offset.z = add32(p->offset.z, mul12(wrap(s64{field<s32>(d, 8)} - p->offset.z), factor));
}

// Entry k belongs to bit 24 + k of an effect's flags, and the sizes below use the same index. A
// new behaviour needs an entry in both tables and a larger limit in LoadArchive's loops.
constexpr ParticleBehaviour* kBehaviours[6] = {&behaviour_gravity, &behaviour_jitter, &behaviour_magnet,
                                               &behaviour_spin,    &behaviour_plane,  &behaviour_converge};
constexpr u32 kBehaviourBytes[6] = {8, 8, 16, 4, 8, 16};
// Flag bits that announce the optional blocks, in stored order, with their sizes below.
// LoadArchive's first pass reads these tables while its second pass has the same bits and sizes
// written out, so both must change together.
constexpr u32 kOptionalBits[5] = {8, 9, 10, 11, 16};
constexpr u32 kOptionalBytes[5] = {12, 12, 8, 12, 20};

// ---- Emission ----

Vec3 flat_point(const ParticleEmitter* e, u32 plane, s32 a, s32 b) {
    // Places two coordinates in a plane: 0 is xy, 1 is zx and 2 is yz. Plane 3 uses the emitter's
    // own cross axes, which emit computes before it asks for a point.
    switch (plane) {
        case 0: return {a, b, 0};
        case 1: return {b, 0, a};
        case 2: return {0, a, b};
        default:
            return {add32(mul12(a, e->crossU[0]), mul12(b, e->crossV[0])),
                    add32(mul12(a, e->crossU[1]), mul12(b, e->crossV[1])),
                    add32(mul12(a, e->crossU[2]), mul12(b, e->crossV[2]))};
    }
}

void compute_cross_axes(ParticleEmitter* e) {
    Vec3 a{e->axis[0], e->axis[1], e->axis[2]};
    a = normalized(a);
    const Vec3s as{static_cast<s16>(a.x), static_cast<s16>(a.y), static_cast<s16>(a.z)};
    a = {as.x, as.y, as.z};
    Vec3 r = particle_reference_axis();
    // Crossing a vector with itself gives zero, so an axis equal to the reference is crossed with
    // x instead.
    if (r.x == a.x && r.y == a.y && r.z == a.z) r = {4096, 0, 0};
    Vec3 u, v;
    Vec3::Cross(&a, &r, &u);
    Vec3::Cross(&a, &u, &v);
    e->crossU[0] = static_cast<s16>(u.x);
    e->crossU[1] = static_cast<s16>(u.y);
    e->crossU[2] = static_cast<s16>(u.z);
    e->crossV[0] = static_cast<s16>(v.x);
    e->crossV[1] = static_cast<s16>(v.y);
    e->crossV[2] = static_cast<s16>(v.z);
}

// Gives the starting offset from the emitter. Volume 1 is a sphere's surface, 2 a random point on
// a circle, 3 evenly spaced points on a circle, 4 the inside of the sphere and 5 the inside of the
// circle. Other values give the centre.
Vec3 volume_point(const ParticleEmitter* e, u32 volume, u32 plane, u32 i, u32 n) {
    const s32 radius = e->radius;
    switch (volume) {
        case 1: {
            const Vec3 d = random_direction();
            return {mul12(d.x, radius), mul12(d.y, radius), mul12(d.z, radius)};
        }
        case 2: {
            const Vec3 d = random_flat_direction();
            return flat_point(e, plane, mul12(d.x, radius), mul12(d.y, radius));
        }
        case 3: {
            // A full turn is 65536, so a batch of 4 gets 0, 0x4000, 0x8000 and 0xC000. The spacing
            // depends on the size of this batch, not on particles already alive.
            const u16 angle = static_cast<u16>(div_or(s64{i} * 65536, n, s64{i} * 65536));
            return flat_point(e, plane, mul12(sin_of(angle), radius), mul12(cos_of(angle), radius));
        }
        case 4: {
            const Vec3 d = random_direction();
            const s32 fx = rand_factor(), fy = rand_factor(), fz = rand_factor();
            return {mul12(mul12(d.x, radius), fx), mul12(mul12(d.y, radius), fy), mul12(mul12(d.z, radius), fz)};
        }
        case 5: {
            const Vec3 d = random_flat_direction();
            const s32 fa = rand_factor(), fb = rand_factor();
            return flat_point(e, plane, mul12(mul12(d.x, radius), fa), mul12(mul12(d.y, radius), fb));
        }
        default: return {0, 0, 0};
    }
}

// Scales a value by (s - byte * s / 128 + 255) / 256. With randomness 128 the factor runs from
// 383/256 down to 128/256, about 1.5 to 0.5. With 0 it is always 255/256, so 4096 becomes 4080.
s32 randomised(u32 randomness, s32 value) {
    const s32 s = static_cast<s32>(randomness);
    return static_cast<s32>((s64{s - static_cast<s32>(rand_byte()) * s / 128 + 255} * value) >> 8);
}

void emit(ParticleEngine* engine, ParticleEmitter* e) {
    const EffectEntry& fx = *e->effect;
    const EffectBase& b = *fx.base;
    // The rate has 12 fraction bits and the remainder is carried to the next emission. A rate of
    // 6144, or 1.5, gives 1 particle with 2048 left over and then 2 with nothing left.
    const u32 acc = u32{e->fraction} + static_cast<u32>(b.rate);
    e->fraction = static_cast<u16>(acc & 0xFFF);
    const u32 n = acc >> 12;
    const u32 volume = b.flags & 0xF, plane = (b.flags >> 6) & 3;
    const bool flat = volume == 2 || volume == 3 || volume == 5;
    if (flat && plane == 3) compute_cross_axes(e);
    for (u32 i = 0; i < n; ++i) {
        ParticleLink* link = list_pop(&engine->freeParticles);
        // With the pool used up, the rest of the batch is dropped, not made up for later.
        if (!link) break;
        auto* p = reinterpret_cast<Particle*>(link);
        list_push(&e->particles, link);
        p->offset = volume_point(e, volume, plane, i, n);
        const s32 g = randomised(b.speedRandom, e->speedAway);
        const s32 m = randomised(b.speedRandom, e->speedAlong);
        // The direction away from the centre; a particle born exactly there has none and gets a
        // random one.
        const Vec3 dir = (p->offset.x | p->offset.y | p->offset.z) != 0 ? normalized(p->offset) : random_direction();
        p->velocity.x = wrap((s64{m} * e->axis[0] + s64{g} * dir.x) >> 12);
        p->velocity.y = wrap((s64{m} * e->axis[1] + s64{g} * dir.y) >> 12);
        p->velocity.z = wrap((s64{m} * e->axis[2] + s64{g} * dir.z) >> 12);
        p->origin = e->position;
        p->scale = randomised(b.scaleRandom, e->scale);
        p->scaleFactor = 4096;
        // Bit 0 makes the colour block a random choice at birth. update_emitter tests the same bit
        // and then does not animate the colour; the texture block below works alike.
        if (fx.colour && (fx.colour->flags & 1)) {
            const u16 choices[3] = {fx.colour->start, b.colour, fx.colour->end};
            p->colour = choices[rand_fraction() % 3];
        } else {
            p->colour = b.colour;
        }
        // The low five bits take the emitter's alpha. The upper five, the animated part, start at
        // their full value of 31.
        p->alphas = static_cast<u16>((e->alpha & 31) | 31 << 5);
        p->angle = (b.flags & (1u << 13)) ? static_cast<s16>(particle_random() & 0xFFFF) : 0;
        // Picks a value between the two limits by a fraction of 4096: limits 100 and 300 with
        // fraction 2048 give 200.
        p->spin = (b.flags & (1u << 12))
                      ? static_cast<s16>((s64{b.maxSpin - b.minSpin} * rand_fraction() + s64{b.minSpin} * 4096) >> 12)
                      : 0;
        const s32 d = b.lifeRandom;
        // The added 1 keeps the life above zero and makes up for the 255/256 factor: with no
        // randomness, 60 gives 59 + 1 = 60.
        p->life = static_cast<u16>((((255 - static_cast<s32>(rand_byte()) * d / 256) * s64{e->particleLife}) >> 8) + 1);
        p->age = 0;
        if (fx.texture) {
            const u32 count = fx.texture->count > 8 ? 8 : fx.texture->count;
            const u32 k = (fx.texture->flags & 1) ? static_cast<u32>(rem_or0(rand_fraction(), count)) : 0;
            p->texture = fx.texture->textures[k];
        } else {
            p->texture = b.texture;
        }
        // Reciprocals turn the age into a time of 0 to 255 without a division per step. A life of
        // 60 stores 1092, so age 30 gives 32760 >> 8 = 127.
        p->loopReciprocal = static_cast<u16>(div_or(65535, loop_period(b), 65535));
        p->lifeReciprocal = static_cast<u16>(div_or(65535, p->life, 65535));
    }
}

// Takes children from the same free list as ordinary particles and starts them where the parent is
// now. They go into the emitter's children list, which has its own loop in update_emitter, and
// stop coming when the pool is empty.
void emit_children(ParticleEngine* engine, ParticleEmitter* e, const Particle* parent) {
    const ChildBlock& c = *e->effect->child;
    for (u32 i = 0; i < c.perEmission; ++i) {
        ParticleLink* link = list_pop(&engine->freeParticles);
        if (!link) break;
        auto* p = reinterpret_cast<Particle*>(link);
        list_push(&e->children, link);
        p->origin = parent->origin;
        p->offset = parent->offset;
        // The added 1 lets a stored 255 pass on the whole velocity, since 256 / 256 is 1.
        const s32 inherit = c.velocityInherit + 1;
        p->velocity.x = add32((c.speedRandom * rand_signed9()) >> 8, (s64{inherit} * parent->velocity.x) >> 8);
        p->velocity.y = add32((c.speedRandom * rand_signed9()) >> 8, (s64{inherit} * parent->velocity.y) >> 8);
        p->velocity.z = add32((c.speedRandom * rand_signed9()) >> 8, (s64{inherit} * parent->velocity.z) >> 8);
        p->scaleFactor = 4096;
        // Starts from the parent's present, animated size. The ratio counts in 64ths after adding
        // 1, so 63 copies the size.
        p->scale = static_cast<s32>((s64{c.scaleRatio + 1} * ((s64{parent->scale} * parent->scaleFactor) >> 12)) >> 6);
        p->colour = (c.flags & (1u << 6)) ? c.colour : parent->colour;
        // Folds the parent's two alpha parts into one base value for the child: animated 15 and
        // base 20 give (16 * 20) >> 5 = 10. The child's own animated part then starts full.
        const u32 animated = (parent->alphas >> 5) & 31, base = parent->alphas & 31;
        p->alphas = static_cast<u16>((((animated + 1) * base) >> 5) | 31u << 5);
        // Value 0 passes on nothing, 1 and 3 the angle, and 2 both angle and spin.
        const u32 inheritance = (c.flags >> 3) & 3;
        p->angle = inheritance >= 1 ? parent->angle : 0;
        p->spin = inheritance == 2 ? parent->spin : 0;
        // The life reciprocals are not set, because the children's loop divides by the life
        // itself.
        p->life = c.life;
        p->age = 0;
        p->texture = c.texture;
    }
}

// Advances one emitter by a step: emission first, then particles, children, the emitter's age and
// the callback. New particles therefore already move in the step that creates them.
void update_emitter(ParticleEngine* engine, ParticleEmitter* e) {
    const EffectEntry& fx = *e->effect;
    const EffectBase& b = *fx.base;
    // An emitterLife of 0 sets no limit. Terminated and paused emitters stop emitting, but the
    // particles they already have go on through the loops below.
    if ((b.emitterLife == 0 || e->age < b.emitterLife) && rem_or0(e->age, e->interval) == 0 &&
        !(e->state & (kEmitterTerminate | kEmitterPaused)))
        emit(engine, e);

    const ScaleAnim* scale = fx.scale.get();
    const ColourAnim* colour = fx.colour && !(fx.colour->flags & 1) ? fx.colour.get() : nullptr;
    const AlphaAnim* alpha = fx.alpha.get();
    const TextureAnim* texture = fx.texture && !(fx.texture->flags & 1) ? fx.texture.get() : nullptr;
    const ChildBlock* child = fx.child.get();

    for (ParticleLink* link = e->particles.first.get(); link;) {
        // Fetched now, because list_remove and list_push overwrite the link when the particle
        // expires.
        ParticleLink* next = link->next.get();
        auto* p = reinterpret_cast<Particle*>(link);
        const s32 life_t = static_cast<s32>(((u32{p->age} * p->lifeReciprocal) >> 8) & 0xFF);
        const s32 loop_t = static_cast<s32>(((u32{p->age} * p->loopReciprocal) >> 8) & 0xFF);
        if (scale) p->scaleFactor = animate_scale(*scale, (scale->flags & 1) ? loop_t : life_t);
        if (colour) p->colour = animate_colour(*colour, b.colour, (colour->flags & 2) ? loop_t : life_t);
        if (alpha) animate_alpha(*alpha, p, (alpha->flags & 1) ? loop_t : life_t);
        if (texture) animate_texture(*texture, p, (texture->flags & 2) ? loop_t : life_t);
        Vec3 accel{0, 0, 0};
        // With this flag the particle follows the emitter; otherwise it keeps the origin it was
        // born with.
        if (b.flags & (1u << 15)) p->origin = e->position;
        run_behaviours(engine, e, p, &accel);
        p->angle = static_cast<s16>(p->angle + p->spin);
        move(b, e, p, accel);
        if (child && p->age != 0) {
            // Children begin once (startFraction + 1) / 256 of the life has passed and then come
            // every interval steps. With startFraction 127 and life 60, the difference reaches 0
            // at age 30.
            const s64 u = s64{4096} * p->age - s64{16} * (child->startFraction + 1) * p->life;
            if (u >= 0 && rem_or0(u >> 12, child->interval) == 0) emit_children(engine, e, p);
        }
        ++p->age;
        // The test is greater than, so a particle gets one update more than its life: life 1 is
        // updated at ages 0 and 1.
        if (p->age > p->life) {
            list_remove(&e->particles, link);
            list_push(&engine->freeParticles, link);
        }
        link = next;
    }

    // Comes after the particles' loop, so children born above get their first update in this same
    // step.
    if (child) {
        for (ParticleLink* link = e->children.first.get(); link;) {
            ParticleLink* next = link->next.get();
            auto* p = reinterpret_cast<Particle*>(link);
            const s32 t = div_or(s64{p->age} << 8, p->life, s64{p->age} << 8) & 0xFF;
            // Runs from 4096 at t 0 to endScale at t 255; with endScale 0, t 51 gives 204 * 4096 /
            // 255 = 3276.
            if (child->flags & 2)
                p->scaleFactor = static_cast<s16>(child->endScale + (t - 255) * (child->endScale - 4096) / 255);
            // 7905 is 31 * 255, so the animated alpha falls from 31 at t 0 to 0 at t 255.
            if (child->flags & 4) p->alphas = static_cast<u16>((p->alphas & 0x1F) | (((7905 - 31 * t) / 255) & 31) << 5);
            Vec3 accel{0, 0, 0};
            if (child->flags & (1u << 5)) p->origin = e->position;
            // The effect's behaviours reach children only with this flag, while the drag and drift
            // in move apply to them regardless.
            if (child->flags & 1) run_behaviours(engine, e, p, &accel);
            p->angle = static_cast<s16>(p->angle + p->spin);
            move(b, e, p, accel);
            ++p->age;
            if (p->age > p->life) {
                list_remove(&e->children, link);
                list_push(&engine->freeParticles, link);
            }
            link = next;
        }
    }

    ++e->age;
    // Runs last, so a terminate flag set by the callback is seen by UpdateAll's test in the same
    // pass. UpdateAll still reads the emitter after it returns.
    if (e->perFrame) e->perFrame(e);
}

// ---- Drawing ----

void bind_texture(const ParticleEngine* engine, u32 k) {
    if (k >= engine->textureCount) return;  // an effect naming a texture the archive does not hold
    const ParticleTexture& t = engine->textures.get()[k];
    const u32 p = t.params;
    // The image address counts in 8-byte units, so offset 0x800 is written as 0x100. The size
    // fields hold exponents: 0 is 8 texels and 3 is 64.
    port(kTeximageParam, (t.imageOffset >> 3) | ((p >> 12) & 0xF) << 16 | ((p >> 4) & 7) << 20 | ((p >> 8) & 7) << 23 |
                             (p & 7) << 26 | ((p >> 16) & 1) << 29 | 1u << 30);
    port(kPlttBase, (p & 7) == 2 ? t.paletteOffset >> 3 : t.paletteOffset >> 4);
    // Scales the texture matrix by the picture's size, so that quad can give coordinates as
    // multiples of the whole picture. Matrix mode 1 must be restored, because draw_particle loads
    // its position matrix without setting the mode.
    port(kMtxMode, 3);
    port(kMtxIdentity, 0);
    port(kMtxScale, u32{t.width} << 12);
    port(kMtxScale, u32{t.height} << 12);
    port(kMtxScale, 0);
    port(kMtxMode, 1);
}

void quad(u32 shift_s, u32 shift_t, bool xz) {
    // Texture coordinates have 4 fraction bits, so 16 is one whole picture and a shift of 2
    // repeats it four times. The packed corners lie at -1.0 and 1.0, which makes the sizes in the
    // matrix half extents.
    const u32 s = 16u << shift_s, t = 16u << shift_t;
    const u32 tex[4] = {0, s, t << 16 | s, t << 16};
    const u32 xy[4] = {0x000103C0, 0x00010040, 0x000F0040, 0x000F03C0};
    const u32 xzv[4] = {0x040003C0, 0x04000040, 0x3C000040, 0x3C0003C0};
    port(kBeginVtxs, 1);
    for (int i = 0; i < 4; ++i) {
        port(kTexcoord, tex[i]);
        port(kVtx10, xz ? xzv[i] : xy[i]);
    }
    port(kEndVtxs, 0);
}

// Builds a matrix for row vectors: the first two rows are the quad's sides, the third is the unit
// z row and the fourth the position.
void load_matrix_rows(Matrix4x3* m, const s32 r0[3], const s32 r1[3], const Vec3& t) {
    for (int k = 0; k < 3; ++k) {
        m->m[0][k] = r0[k];
        m->m[1][k] = r1[k];
        m->m[2][k] = k == 2 ? 4096 : 0;
    }
    m->m[3][0] = t.x;
    m->m[3][1] = t.y;
    m->m[3][2] = t.z;
}

// Type 0 faces the camera, type 1 is drawn out along the velocity, type 2 keeps its orientation in
// the world and type 3 is not drawn. spinAxis and xz matter only for type 2.
struct DrawStyle {
    u32 type;
    u32 spinAxis;
    bool xz;
    u32 shiftS, shiftT;
};

void draw_particle(ParticleEngine* engine, ParticleEmitter* e, const Particle* p, const DrawStyle& style) {
    // Combines the animated and the base alpha into 0 to 31; an animated part of 31 leaves the
    // base unchanged.
    const u32 alpha = (((u32{p->alphas} >> 5 & 31) + 1) * (p->alphas & 31)) >> 5;
    const u32 lowest = e->polygonIds & 0x3F, highest = (e->polygonIds >> 6) & 0x3F;
    u32 current = (e->polygonIds >> 12) & 0x3F;
    port(kPolygonAttr, alpha << 16 | current << 24 | engine->polygonAttr | 0xC0);
    // Ids go round within the emitter's range: with 5 to 7 they run 5, 6, 7, 5. The hardware does
    // not blend a translucent polygon over another with the same id, so neighbours in the list
    // need different ones.
    current = current + 1 > highest ? lowest : current + 1;
    e->polygonIds = (e->polygonIds & ~(0x3Fu << 12)) | current << 12;
    // The hardware draws alpha 0 as a wireframe, so an invisible particle must not be sent. Its id
    // has been used up all the same.
    if (alpha == 0) return;

    const EffectBase& b = base_of(e);
    const s32 h = mul12(p->scale, p->scaleFactor);
    const s32 width = mul12(b.aspect, h);
    const Vec3 P{add32(p->origin.x, p->offset.x), add32(p->origin.y, p->offset.y), add32(p->origin.z, p->offset.z)};
    const s32 sn = sin_of(static_cast<u16>(p->angle)), cs = cos_of(static_cast<u16>(p->angle));
    const Matrix4x3* view = engine->camera.get();
    Matrix4x3 m;
    switch (style.type) {
        // Only the position goes through the camera matrix. The sides stay in view space, so the
        // quad faces the viewer and the angle turns it on the screen.
        case 0: {
            Vec3 v;
            Vec3::MulMtx43(&P, view, &v);
            const s32 r0[3] = {mul12(cs, width), mul12(sn, width), 0};
            const s32 r1[3] = {wrap(-s64{mul12(sn, h)}), mul12(cs, h), 0};
            load_matrix_rows(&m, r0, r1, v);
            port(kMtxIdentity, 0);
            G3::MultMtx43(&m);
            port(kColor, p->colour);
            quad(style.shiftS, style.shiftT, false);
            break;
        }
        case 1: {
            // The camera's depth axis in world space, taken from the third column of the view
            // matrix. Its cross product with the velocity gives the quad's short side. When that
            // is zero, as for a particle at rest, there is no side to build on and nothing is
            // drawn.
            const Vec3 D{view->m[0][2], view->m[1][2], view->m[2][2]};
            Vec3 S;
            Vec3::Cross(&p->velocity, &D, &S);
            if (S.x == 0 && S.y == 0 && S.z == 0) return;
            S = normalized(S);
            Matrix4x3 rot = *view;
            // The side is a direction, so the camera's translation must not be added to it.
            rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0;
            Vec3 Sv;
            Vec3::MulMtx43(&S, &rot, &Sv);
            Vec3 v;
            Vec3::MulMtx43(&P, view, &v);
            const Vec3 N = normalized(p->velocity);
            // The size of the cosine between velocity and view direction. The stretch grows as it
            // falls: with a stored factor of 4096, a particle crossing the view is twice as long,
            // and one flying along the view keeps its length.
            s64 c = -(s64{mul12(N.x, D.x)} + mul12(N.y, D.y) + mul12(N.z, D.z));
            if (c < 0) c = -c;
            const s32 stretch = add32(mul12(static_cast<s32>((b.misc >> 8) & 0xFFFF), 4096 - c), 4096);
            const s32 L = mul12(stretch, h);
            const s32 r0[3] = {mul12(Sv.x, width), mul12(Sv.y, width), 0};
            const s32 r1[3] = {wrap(-s64{mul12(Sv.y, L)}), mul12(Sv.x, L), 0};
            load_matrix_rows(&m, r0, r1, v);
            port(kMtxIdentity, 0);
            G3::MultMtx43(&m);
            port(kColor, p->colour);
            quad(style.shiftS, style.shiftT, false);
            break;
        }
        case 2: {
            Matrix4x3 r{};
            if (style.spinAxis == 0) {
                const s32 rows[3][3] = {{cs, 0, -sn}, {0, 4096, 0}, {sn, 0, cs}};
                for (int i = 0; i < 3; ++i)
                    for (int k = 0; k < 3; ++k) r.m[i][k] = rows[i][k];
            } else if (style.spinAxis == 1) {
                // A turn about the diagonal (1, 1, 1): 2365 / 4096 is 1 / sqrt(3) and 1365 / 4096
                // is a third. At angle 0 both terms vanish and the matrix is the identity.
                const s32 k = mul12(sn, 2365), d = mul12(4096 - cs, 1365);
                const s32 rows[3][3] = {{cs + d, d - k, k + d}, {k + d, cs + d, d - k}, {d - k, k + d, cs + d}};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j];
            } else {
                // Selectors 2 and 3 name no rotation: the quad keeps its plane.
                r.m[0][0] = r.m[1][1] = r.m[2][2] = 4096;
            }
            Matrix4x3 scale{};
            scale.m[0][0] = width;
            scale.m[1][1] = h;
            scale.m[2][2] = h;
            // The size applies before the rotation. The position is written in afterwards, so that
            // neither of them changes it.
            Mtx43::Multiply(&scale, &r, &m);
            m.m[3][0] = P.x;
            m.m[3][1] = P.y;
            m.m[3][2] = P.z;
            // Loads the camera matrix instead of the identity, because this quad's sides and
            // position are in world space.
            G3::LoadMtx43(view);
            G3::MultMtx43(&m);
            port(kColor, p->colour);
            quad(style.shiftS, style.shiftT, style.xz);
            break;
        }
        default: break;
    }
}

void draw_emitter(ParticleEngine* engine, ParticleEmitter* e) {
    const EffectEntry& fx = *e->effect;
    const EffectBase& b = *fx.base;
    engine->drawing = e;
    const DrawStyle parent{(b.flags >> 4) & 3, (b.flags >> 17) & 3, ((b.flags >> 19) & 1) != 0, (b.misc >> 24) & 3,
                           (b.misc >> 26) & 3};
    // Serves all the particles of an effect without a texture block. With such a block, the loop
    // binds again per particle.
    bind_texture(engine, b.texture);
    if (parent.type != 3) {
        for (ParticleLink* link = e->particles.first.get(); link; link = link->next.get()) {
            const auto* p = reinterpret_cast<const Particle*>(link);
            if (fx.texture) bind_texture(engine, p->texture);
            draw_particle(engine, e, p, parent);
        }
    }
    if (const ChildBlock* c = fx.child.get()) {
        bind_texture(engine, c->texture);
        const u32 type = static_cast<u32>((c->flags >> 7) & 3);
        // A child type of 3 means the parent's type. If that is 3 as well, no children are drawn.
        const DrawStyle child{type == 3 ? parent.type : type, static_cast<u32>((c->flags >> 9) & 3),
                              ((c->flags >> 11) & 1) != 0, c->repeat & 3, (c->repeat >> 2) & 3};
        if (child.type != 3)
            for (ParticleLink* link = e->children.first.get(); link; link = link->next.get())
                draw_particle(engine, e, reinterpret_cast<const Particle*>(link), child);
    }
}

bool refuse(const char* what, u32 value) {
    std::fprintf(stderr, "[particle] the particle archive is damaged (%s: 0x%x); it is not loaded\n", what, value);
    return false;
}

}  // namespace

// Steps a linear congruential generator modulo 2^32. The low bits of such a sequence repeat after
// short periods; the rand_ helpers above take the high ones.
u32 particle_random() {
    u32& x = particle_random_state();
    x = x * 0x5EEDF715u + 0x1B0CB173u;
    return x;
}

// Takes the engine, emitters and particles from alloc, which is kept for LoadArchive. Null is
// returned only when the engine itself does not fit. A pool that runs out later leaves shorter
// free lists, while the capacities still hold the numbers asked for.
ParticleEngine* ParticleEngine::Create(ParticleAlloc* alloc, u32 emitters, u32 particles, u16 lowest_id, u16 highest_id) {
    auto* engine = static_cast<ParticleEngine*>(alloc(sizeof(ParticleEngine)));
    if (!engine) return nullptr;
    std::memset(engine, 0, sizeof *engine);
    engine->alloc = alloc;
    engine->emitterCapacity = static_cast<u16>(emitters);
    engine->particleCapacity = static_cast<u16>(particles);
    engine->lowestId = lowest_id;
    engine->highestId = highest_id;
    for (u32 i = 0; i < emitters; ++i) {
        auto* e = static_cast<ParticleEmitter*>(alloc(sizeof(ParticleEmitter)));
        if (!e) break;
        std::memset(e, 0, sizeof *e);
        list_push(&engine->freeEmitters, &e->link);
    }
    for (u32 i = 0; i < particles; ++i) {
        auto* p = static_cast<Particle*>(alloc(sizeof(Particle)));
        if (!p) break;
        std::memset(p, 0, sizeof *p);
        list_push(&engine->freeParticles, &p->link);
    }
    return engine;
}

// Works in two passes: the first bounds the records without allocating, the second builds tables
// of pointers into the archive. The archive must therefore stay in place as long as its effects
// are used.
bool ParticleEngine::LoadArchive(ParticleEngine* engine, const u8* archive, u32 size) {
    if (size < 32) return refuse("size", size);
    u16 effect_count, texture_count;
    std::memcpy(&effect_count, archive + 8, 2);
    std::memcpy(&texture_count, archive + 10, 2);

    // Walk the records once to bound them before anything is taken from the pool.
    u32 at = 32;
    u32 behaviour_total = 0;
    for (u32 n = 0; n < effect_count; ++n) {
        // Compared in 64 bits so that a position near the top of the range cannot wrap past the
        // size.
        if (u64{at} + sizeof(EffectBase) > size) return refuse("effect record past the end", n);
        EffectBase base;
        std::memcpy(&base, archive + at, sizeof base);
        u64 next = u64{at} + sizeof(EffectBase);
        for (int k = 0; k < 5; ++k) {
            if (!(base.flags & (1u << kOptionalBits[k]))) continue;
            // Byte 8 of the texture animation is its count, and the list has room for eight
            // entries.
            if (k == 3 && next + 9 <= size && archive[next + 8] > 8) return refuse("texture animation count", n);
            next += kOptionalBytes[k];
        }
        for (int k = 0; k < 6; ++k)
            if (base.flags & (1u << (24 + k))) {
                next += kBehaviourBytes[k];
                ++behaviour_total;
            }
        if (next > size) return refuse("effect blocks past the end", n);
        at = static_cast<u32>(next);
    }
    u32 tex_at = at;
    for (u32 n = 0; n < texture_count; ++n) {
        if (u64{tex_at} + 32 > size) return refuse("texture block past the end", n);
        u32 params, image_size, palette_offset, palette_size, block_size;
        std::memcpy(&params, archive + tex_at + 4, 4);
        std::memcpy(&image_size, archive + tex_at + 8, 4);
        std::memcpy(&palette_offset, archive + tex_at + 12, 4);
        std::memcpy(&palette_size, archive + tex_at + 16, 4);
        std::memcpy(&block_size, archive + tex_at + 28, 4);
        if (block_size < 32 || u64{tex_at} + block_size > size) return refuse("texture block size", n);
        // The image follows the block's 32-byte header, so both must fit in the block.
        if (u64{image_size} + 32 > block_size) return refuse("texture image size", n);
        if (palette_size != 0 && u64{palette_offset} + palette_size > block_size) return refuse("texture palette", n);
        (void)params;
        tex_at += block_size;
    }
    (void)behaviour_total;

    auto* entries = static_cast<EffectEntry*>(engine->alloc(effect_count * sizeof(EffectEntry)));
    auto* textures = static_cast<ParticleTexture*>(texture_count ? engine->alloc(texture_count * sizeof(ParticleTexture))
                                                                  : nullptr);
    if ((effect_count && !entries) || (texture_count && !textures)) return refuse("pool exhausted", effect_count);
    engine->effects = entries;
    engine->textures = textures;
    engine->effectCount = effect_count;
    engine->textureCount = texture_count;

    at = 32;
    for (u32 n = 0; n < effect_count; ++n) {
        EffectEntry& e = entries[n];
        std::memset(&e, 0, sizeof e);
        const auto* base = reinterpret_cast<const EffectBase*>(archive + at);
        e.base = base;
        u32 next = at + sizeof(EffectBase);
        const u32 flags = base->flags;
        // The blocks follow the base record in this fixed order without gaps for absent ones, so
        // next may advance only for a flag that is set.
        if (flags & (1u << 8)) { e.scale = reinterpret_cast<const ScaleAnim*>(archive + next); next += 12; }
        if (flags & (1u << 9)) { e.colour = reinterpret_cast<const ColourAnim*>(archive + next); next += 12; }
        if (flags & (1u << 10)) { e.alpha = reinterpret_cast<const AlphaAnim*>(archive + next); next += 8; }
        if (flags & (1u << 11)) { e.texture = reinterpret_cast<const TextureAnim*>(archive + next); next += 12; }
        if (flags & (1u << 16)) { e.child = reinterpret_cast<const ChildBlock*>(archive + next); next += 20; }
        u32 count = 0;
        for (int k = 0; k < 6; ++k) count += (flags >> (24 + k)) & 1;
        if (count) {
            auto* pairs = static_cast<BehaviourPair*>(engine->alloc(count * sizeof(BehaviourPair)));
            if (!pairs) return refuse("pool exhausted", n);
            u32 i = 0;
            // Pairs are packed without gaps while k still names the flag bit: with only bits 24
            // and 27 set, gravity is pair 0 and spin pair 1.
            for (int k = 0; k < 6; ++k) {
                if (!(flags & (1u << (24 + k)))) continue;
                pairs[i].function = kBehaviours[k];
                pairs[i].data = archive + next;
                next += kBehaviourBytes[k];
                ++i;
            }
            e.behaviours = pairs;
            e.behaviourCount = static_cast<u16>(count);
        }
        at = next;
    }
    for (u32 n = 0; n < texture_count; ++n) {
        ParticleTexture& t = textures[n];
        t.block = archive + at;
        std::memcpy(&t.params, archive + at + 4, 4);
        // Both offsets stay 0 until LoadTextures and LoadPalettes have run, which must happen
        // before drawing.
        t.imageOffset = 0;
        t.paletteOffset = 0;
        t.width = static_cast<u16>(1u << (((t.params >> 4) & 0xF) + 3));
        t.height = static_cast<u16>(1u << (((t.params >> 8) & 0xF) + 3));
        u32 block_size;
        std::memcpy(&block_size, archive + at + 28, 4);
        at += block_size;
    }
    return true;
}

// Needs LoadArchive first. It copies pictures out of the archive's blocks, so those must still be
// in memory.
void ParticleEngine::LoadTextures(ParticleEngine* engine, ImageAllocator* allocator) {
    for (u32 n = 0; n < engine->textureCount; ++n) {
        ParticleTexture& t = engine->textures.get()[n];
        u32 image_size;
        std::memcpy(&image_size, t.block.get() + 8, 4);
        t.imageOffset = allocator(image_size, 5);
        GX::LoadTex(t.block.get() + 32, t.imageOffset, image_size);
    }
    texcache_flush();
}

void ParticleEngine::LoadPalettes(ParticleEngine* engine, ImageAllocator* allocator) {
    for (u32 n = 0; n < engine->textureCount; ++n) {
        ParticleTexture& t = engine->textures.get()[n];
        u32 palette_offset, palette_size;
        std::memcpy(&palette_offset, t.block.get() + 12, 4);
        std::memcpy(&palette_size, t.block.get() + 16, 4);
        // A texture without a palette asks nothing of the allocator.
        if (palette_size == 0) {
            t.paletteOffset = 0;
            continue;
        }
        t.paletteOffset = allocator(palette_size, 2);
        GX::LoadTexPalette(t.block.get() + palette_offset, t.paletteOffset, palette_size);
    }
    texcache_flush();
}

// Null does not always mean failure: an effect with bit 14 set ends by itself, so its emitter is
// started but not handed out. Null also comes back for an unknown effect or an empty pool.
ParticleEmitter* ParticleEngine::CreateEmitter(ParticleEngine* engine, u32 effect, const Vec3* position) {
    if (effect >= engine->effectCount) return nullptr;  // an effect number the archive does not hold
    ParticleLink* link = list_pop(&engine->freeEmitters);
    if (!link) return nullptr;
    auto* e = reinterpret_cast<ParticleEmitter*>(link);
    const EffectEntry* fx = &engine->effects.get()[effect];
    const EffectBase& b = *fx->base;
    // The emitter may have been used before, so its lists and counters are reset. The effect's
    // values are copied, which lets a caller change one emitter without touching others of the
    // same effect.
    e->particles = {};
    e->children = {};
    e->effect = fx;
    e->state = 0;
    e->position = *position;
    e->drift = {0, 0, 0};
    e->age = 0;
    e->fraction = 0;
    e->axis[0] = b.axis[0];
    e->axis[1] = b.axis[1];
    e->axis[2] = b.axis[2];
    e->axisSpare = static_cast<s16>(b.colour);
    e->radius = b.radius;
    e->speedAway = b.speedAway;
    e->speedAlong = b.speedAlong;
    e->scale = b.scale;
    e->particleLife = b.particleLife;
    e->interval = b.interval;
    e->alpha = b.alpha;
    e->perFrame = nullptr;
    e->spare[0] = e->spare[1] = 0;
    // Packs three 6-bit ids: lowest, highest and the next one to use, which starts at the lowest.
    e->polygonIds = (engine->lowestId & 0x3Fu) | (engine->highestId & 0x3Fu) << 6 | (engine->lowestId & 0x3Fu) << 12;
    list_push(&engine->active, link);
    return (b.flags & (1u << 14)) ? nullptr : e;
}

void ParticleEngine::UpdateAll(ParticleEngine* engine) {
    for (ParticleLink* link = engine->active.first.get(); link;) {
        // Fetched first, because an ended emitter is moved to the free list below.
        ParticleLink* next = link->next.get();
        auto* e = reinterpret_cast<ParticleEmitter*>(link);
        if (!(e->state & kEmitterFrozen)) update_emitter(engine, e);
        const EffectBase& b = base_of(e);
        // An emitter ends when terminated or, with bit 14, once its age passes a nonzero life. It
        // is recycled only when its particles and children are gone too; without either condition
        // it stays active even when empty.
        const bool ended = (e->state & kEmitterTerminate) ||
                           ((b.flags & (1u << 14)) && b.emitterLife != 0 && b.emitterLife < e->age);
        if (e->particles.count == 0 && e->children.count == 0 && ended) {
            list_remove(&engine->active, link);
            list_push(&engine->freeEmitters, link);
        }
        link = next;
    }
}

void ParticleEngine::DrawAll(ParticleEngine* engine, const Matrix4x3* view) {
    const u32 d = static_cast<u32>(io_read(kDisp3dcnt, 2));
    // Switches on alpha blending. Bits 12 and 13 are error flags that writing 1 would clear, so
    // they are written as 0.
    io_write(kDisp3dcnt, (d & ~0x3000u) | 0x8, 2);
    // Only the pointer is kept, so the matrix must stay valid while the emitters are drawn.
    engine->camera = view;
    for (ParticleLink* link = engine->active.first.get(); link; link = link->next.get()) {
        auto* e = reinterpret_cast<ParticleEmitter*>(link);
        if (!(e->state & kEmitterHidden)) draw_emitter(engine, e);
    }
}

// Emits without looking at interval, life or state, but still by the effect's rate and its carried
// fraction, so one call may give no particle.
void ParticleEngine::EmitNow(ParticleEngine* engine, ParticleEmitter* emitter) { emit(engine, emitter); }

// Removes the emitter at once with everything it shows. It must be in the active list, and the
// caller's pointer must not be used afterwards, since CreateEmitter may hand the emitter out
// again.
void ParticleEngine::KillEmitter(ParticleEngine* engine, ParticleEmitter* emitter) {
    while (ParticleLink* p = list_pop(&emitter->particles)) list_push(&engine->freeParticles, p);
    while (ParticleLink* p = list_pop(&emitter->children)) list_push(&engine->freeParticles, p);
    list_remove(&engine->active, &emitter->link);
    list_push(&engine->freeEmitters, &emitter->link);
}

// Returns the image itself when it does not carry the tag, otherwise a new block from the default
// heap. On failure it returns null and leaves the size unwritten.
const u8* particle_archive_open(const u8* image, u32 image_size, u32* size) {
    const u8* tag = particle_compression_tag();
    if (image_size < 8 || tag == nullptr || std::memcmp(image, tag, 4) != 0) {
        *size = image_size;
        return image;
    }
    u32 header;
    std::memcpy(&header, image + 4, 4);
    // The upper 24 bits hold the unpacked size, so header 0x00123410 means 0x1234 bytes.
    const u32 unpacked = header >> 8;
    auto* block = static_cast<u8*>(Memory::AllocAligned4(unpacked));
    if (!block) {
        std::fprintf(stderr, "[particle] no room for the unpacked particle archive (%u bytes)\n", unpacked);
        return nullptr;
    }
    std::size_t written = 0;
    const char* error = nullptr;
    written = lz77_decode(image + 4, image_size - 4, block, unpacked, &error);
    // An output shorter than announced counts as damage even when the decoder reports no error.
    if (error != nullptr || written != unpacked) {
        std::fprintf(stderr, "[particle] the packed particle archive is damaged (%s); it is not loaded\n",
                     error ? error : "short");
        Memory::FreeDefault(block);
        return nullptr;
    }
    *size = unpacked;
    return block;
}

// Cuts the unpacked block down to the size stored at byte 24 and returns the size now held. An
// archive that is the image itself has no block of its own and is left alone. Nothing past the new
// end may be read later, so textures and palettes lying there must be loaded first.
u32 particle_archive_shrink(const u8* archive, u32 size, const u8* image) {
    if (archive == nullptr || archive == image) return size;
    u32 resident = 0;
    if (size >= 28) std::memcpy(&resident, archive + 24, 4);
    // A size of 0 or one larger than the archive cannot be right, so the block keeps its full
    // length.
    if (resident == 0 || resident > size) {
        std::fprintf(stderr, "[particle] the particle archive's resident size (%u of %u bytes) is damaged; its block is kept whole\n",
                     resident, size);
        return size;
    }
    Heap* heap = Memory::defaultHeapPtr().get();
    if (heap == nullptr) return size;
    const u32 kept = heap->ResizeBlock(const_cast<u8*>(archive), resident);
    // A result of 0 means the block was not resized, so the old size still holds.
    return kept != 0 ? kept : size;
}
