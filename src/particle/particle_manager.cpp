// The particle manager: its construction, the engine's set-up over one pool,
// the emitter keeper with its hash buckets, the slot keepers and the callback
// classes, the game-facing spawns and the drawing.

#include "src/particle/particle_manager.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/image_band.h"
#include "hosting/seats/image_seat.h"
#include "hosting/seats/seat_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/heap.h"
#include "src/g3d/g3.h"
#include "src/particle/particle_manager_services.h"
#include "hosting/romdata/game_data.h"

namespace dPa_c {

namespace {

// The particle manager and the image allocator's compressed-image cursor and
// palette cursors: the world's, so they travel with the image.
struct ParticleWords {
    TextureCursors cursors;
    P32<level_c> manager;
};
VX_IMAGE_BAND_OBJECT(ParticleWords, vx_particle_words, 32);
u32& g_image_cursor = vx_particle_words.cursors.image;
u32& g_palette_low = vx_particle_words.cursors.paletteLow;
u32& g_palette_high = vx_particle_words.cursors.paletteHigh;

// Null until Construct stores a manager and again after Destroy, so the entry points below test it
// and do nothing without one.
level_c* mgr() { return vx_particle_words.manager.get(); }
ParticleEngine* engine() { return mgr() ? mgr()->engine.get() : nullptr; }

// World coordinates become the engine's units, one eighth the size: 0x3000 becomes 0x600. The low
// three bits are lost. height_of and the ripple code multiply by 8 to come back.
Vec3 to_particle(fx32 x, fx32 y, fx32 z) { return Vec3{x >> 3, y >> 3, z >> 3}; }

// The record belongs to the effect, not to one emitter. The const is cast away because callers
// change its flags, rate and emitterLife, and such a change shows to everything that reads the
// same effect. An id at or past effectCount gives null.
EffectBase* effect_base(u32 effect) {
    ParticleEngine* e = engine();
    if (!e || effect >= e->effectCount) return nullptr;
    return const_cast<EffectBase*>(e->effects.get()[effect].base.get());
}

// The pool allocator: consecutive pieces from the pool's start. A request past
// the pool's end stops the game (the engine would otherwise write past it).
void* pool_alloc(u32 size) {
    // Needs Construct to have published the manager and Init to have set poolSize and poolUsed.
    // Pieces are not given back singly; they go with the whole pool in release_pool. Sizes are not
    // rounded, so a piece's alignment depends on the sizes asked for before it.
    level_c* m = mgr();
    // The sum is taken in 64 bits, so a huge size cannot wrap round and pass the test.
    if (!m || m->poolUsed + static_cast<u64>(size) > m->poolSize) {
        std::fprintf(stderr, "[particles] the particle pool of %u bytes cannot hold %u more bytes\n",
                     m ? m->poolSize : 0, size);
        Crash();
    }
    void* p = m->pool.get() + m->poolUsed;
    m->poolUsed += size;
    return p;
}

// Format 5 takes space upwards from the image cursor, which starts at area A's low mark; the other
// formats go to TexVram::AllocTop and leave the cursor alone. The cursor's growth is what
// particle_cached_words_refresh later measures.
u32 image_alloc(u32 size, u32 format) {
    if (format == 5) {
        const u32 at = g_image_cursor;
        g_image_cursor += size;
        return at;
    }
    return TexVram::AllocTop(size);
}
// The two cursors move towards each other. Format 2 returns the old low cursor and then raises it;
// the rest lower the high cursor first and return the new value, the start of the piece. For 20
// bytes the low cursor rises by 24 (rounded to 8) and the high one falls by 32 (rounded to 16).
u32 palette_alloc(u32 size, u32 format) {
    if (format == 2) {
        const u32 at = g_palette_low;
        g_palette_low += (size + 7) & ~7u;
        return at;
    }
    g_palette_high -= (size + 15) & ~15u;
    return g_palette_high;
}

// ---- Particles of an emitter ----

template <class F> void each_particle(ParticleEmitter* e, F f) {
    // The next link is read after f returns, so f may change a particle but must not unlink it or
    // reuse its record. The cast needs the link to sit at the very start of Particle.
    for (ParticleLink* l = e->particles.first.get(); l; l = l->next.get()) f(reinterpret_cast<Particle*>(l));
}
bool has_particles(const ParticleEmitter* e) { return e->particles.count != 0; }
// The particle stays in the list with its age at the limit, which keeps the walk in each_particle
// valid.
void expire(Particle* p) { p->age = p->life; }
// Back in world units, so the result compares directly with water() and with ground heights.
s32 height_of(const Particle* p) { return (p->origin.y + p->offset.y) * 8; }
s32 water() { return water_height(); }
// All ripples share the manager's one slot for effect 265. Several particles that cross in one
// frame move that emitter in turn, and each move emits at its own spot through simple_apply.
void make_ripple(const Particle* p) {
    KeepRippleEmitter((p->origin.x + p->offset.x) * 8, water() + 0x3000, (p->origin.z + p->offset.z) * 8);
}
void pause(ParticleEmitter* e, bool on) {
    if (on)
        e->state |= kEmitterPaused;
    else
        e->state &= ~kEmitterPaused;
}

// ---- Callback bodies ----

void base_apply(callback_c*, ParticleEmitter*) {}

// The emitter is paused so that it emits here, once for each start or move, and not by its own
// running. The fraction saved by simple_keep is put back first, so what was carried over goes on
// even into a new emitter under the same callback.
void simple_apply(callback_c* c, ParticleEmitter* e) {
    pause(e, true);
    e->fraction = static_cast<simpleCallback_c*>(c)->fraction;
    if (ParticleEngine* en = engine()) ParticleEngine::EmitNow(en, e);
}
// The constant 1 counts as a touch in Tick, so an emitter under this Keep lives on without callers
// until EndAll. Between calls it stays paused.
u32 simple_keep(callback_c* c, ParticleEmitter* e, u32) {
    static_cast<simpleCallback_c*>(c)->fraction = e->fraction;
    return 1;
}
// Only particles moving down count, so one thrown up from below the surface is left alone until it
// falls back.
u32 splash_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    each_particle(e, [](Particle* p) {
        if (p->velocity.y < 0 && height_of(p) < water()) {
            expire(p);
            make_ripple(p);
        }
    });
    return simple_keep(c, e, touched);
}
// The reverse of splash_keep: the particle ends as it rises above the surface, whatever its
// velocity.
u32 bubble_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    each_particle(e, [](Particle* p) {
        if (height_of(p) > water()) {
            expire(p);
            make_ripple(p);
        }
    });
    return simple_keep(c, e, touched);
}
u32 fit_water_simple_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    // Only the offset changes, chosen so that origin plus offset lands on the surface. With water
    // at 0x8000 and origin.y at 0x400, the offset is 0x1000 - 0x400 = 0xC00, and height_of gives
    // 0x8000 again.
    each_particle(e, [](Particle* p) { p->offset.y = (water() >> 3) - p->origin.y; });
    return simple_keep(c, e, touched);
}
void scale_apply(callback_c* c, ParticleEmitter* e) {
    auto* s = static_cast<scaleCallback_c*>(c);
    // Scale and speed must be set before simple_apply, which emits at once and would otherwise use
    // the old values.
    e->scale = s->scale;
    e->speedAlong = s->speed;
    simple_apply(c, e);
    s->countdown = 16;
}
u32 scale_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    simple_keep(c, e, touched);
    // simple_keep is called for the fraction it saves; its 1 is dropped. The countdown, set again
    // to 16 by each apply, decides instead, so the emitter outlives its last caller for a while
    // and then ends.
    return DecIfAbove0_Byte(&static_cast<scaleCallback_c*>(c)->countdown) != 0;
}
u32 yogan_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    // Once untouched, the emitter stays just until its last particle is gone; then 0 lets Tick end
    // it.
    if (touched || has_particles(e)) return simple_keep(c, e, touched);
    return 0;
}
void yogan_apply(callback_c* c, ParticleEmitter* e) {
    simple_apply(c, e);
    // Runs after simple_apply so that the particles just emitted are placed too. It runs on a
    // start or move, not on each Tick.
    each_particle(e, [](Particle* p) {
        dBgCh_Gnd checker;
        const Vec3 from{(p->origin.x + p->offset.x) * 8, height_of(p) + 0x12C000, (p->origin.z + p->offset.z) * 8};
        dBgCh_Gnd::SetPos(&checker, &from, nullptr);
        // The ground is sought from 0x12C000 above the particle. A hit whose five-bit field at bit
        // 19 is 1 puts the particle 0x7000 above that ground; any other ground, or none, ends it.
        if (dBgCh_Gnd::Check(&checker) && ((checker.info.clps.low >> 19) & 0x1F) == 1)
            p->offset.y = ((checker.height + 0x7000) >> 3) - p->origin.y;
        else
            expire(p);
    });
}
void kira_apply(callback_c* c, ParticleEmitter* e) {
    auto* k = static_cast<edStarKiraCallback_c*>(c);
    // The rate goes into the effect's shared record, so it holds for every emitter that reads it.
    // It is set, like the speed, ahead of the emission in simple_apply.
    if (EffectBase* b = const_cast<EffectBase*>(e->effect->base.get())) b->rate = k->rate;
    e->speedAway = k->speed;
    simple_apply(c, e);
}
// Mirrors the emitter's live particles into the callback's fixed slots. A particle keeps its slot
// from Tick to Tick, a new one takes the first free slot, and slots whose particle was not met in
// this walk are freed at the end.
u32 kira_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    auto* k = static_cast<edStarKiraCallback_c*>(c);
    each_particle(e, [k](Particle* p) {
        edStarKiraSlot* slot = nullptr;
        for (auto& s : k->slots)
            if (s.particle.get() == p) slot = &s;
        if (!slot)
            for (auto& s : k->slots)
                if (!s.particle.get()) {
                    slot = &s;
                    break;
                }
        // With all slots taken the particle still lives in the engine; it just has no mirror until
        // a slot comes free.
        if (!slot) return;
        // True only for a newly taken slot: the low two flag bits left by its former particle are
        // cleared, while a particle already tracked keeps them.
        if (slot->particle.get() != p) {
            slot->particle = p;
            slot->flags = static_cast<u8>(slot->flags & ~3u);
        }
        // Nine bits here plus the three already dropped by to_particle make twelve, so this is the
        // whole part of the world coordinate: 0x5000 in the world is 0xA00 here and gives 5.
        slot->x = static_cast<s16>((p->origin.x + p->offset.x) >> 9);
        slot->y = static_cast<s16>((p->origin.y + p->offset.y) >> 9);
        // Age over life in 12-bit fixed point; a life of 0 counts as just born, which avoids
        // dividing by zero.
        const s32 f = p->life ? (static_cast<s32>(p->age) << 12) / p->life : 0;
        // Falls from 4095 at birth to 0 at the end of life, rounded. With age 10 of 40, f is 1024
        // and the fade is 3071.
        slot->fade = static_cast<s16>((4095 * (4096 - f) + 2048) >> 12);
        // Bit 4 marks the slot as seen in this walk. The loop below frees slots without it and
        // clears it for the next Tick.
        slot->flags |= 4;
    });
    for (auto& s : k->slots) {
        // A pointer left here could match a later particle that gets the same record, which would
        // then inherit the old slot's flags.
        if (!(s.flags & 4)) s.particle = nullptr;
        s.flags &= static_cast<u8>(~4u);
    }
    return simple_keep(c, e, touched);
}
// The water family's gate: touched -> pause off; untouched -> pause on, and
// end when the emitter has no particles.
bool water_gate(ParticleEmitter* e, u32 touched) {
    pause(e, !touched);
    return touched || has_particles(e);
}
u32 fit_water_keep(callback_c* c, ParticleEmitter* e, u32 touched) {
    if (!water_gate(e, touched)) return 0;
    // Two callbacks share this body and differ just in this value: Construct gives 0x3000 to
    // fitWater and 0x4B000 to fitWaterHigh.
    const s32 offset = static_cast<fitWaterCallback_c*>(c)->surfaceOffset;
    each_particle(e, [offset](Particle* p) { p->offset.y = ((water() + offset) >> 3) - p->origin.y; });
    return 1;
}
u32 check_water_keep(callback_c*, ParticleEmitter* e, u32 touched) {
    if (!water_gate(e, touched)) return 0;
    each_particle(e, [](Particle* p) {
        // No ripple here, unlike bubble_keep.
        if (height_of(p) > water()) expire(p);
    });
    return 1;
}
// The crossing test is that of splash_keep, but emission is left to the engine while callers touch
// the emitter, so there is no fraction to save.
u32 check_water_ripple_keep(callback_c*, ParticleEmitter* e, u32 touched) {
    if (!water_gate(e, touched)) return 0;
    each_particle(e, [](Particle* p) {
        if (p->velocity.y < 0 && height_of(p) < water()) {
            expire(p);
            make_ripple(p);
        }
    });
    return 1;
}
// Off, it empties the emitter yet returns 1, so the handle stays valid and the effect can be
// switched on again. On, it moves far particles back near the camera, so that a limited number of
// them can follow the view. The caller's touch plays no part.
u32 clip_keep(callback_c* c, ParticleEmitter* e, u32) {
    if (!static_cast<clipCallback_c*>(c)->on) {
        pause(e, true);
        each_particle(e, expire);
        return 1;
    }
    pause(e, false);
    const auto* view = reinterpret_cast<const Matrix4x3*>(game_camera_matrix());
    const auto* inverse = reinterpret_cast<const Matrix4x3*>(game_camera_matrix_inverse());
    each_particle(e, [view, inverse](Particle* p) {
        const Vec3 world{(p->origin.x + p->offset.x) * 8, (p->origin.y + p->offset.y) * 8,
                         (p->origin.z + p->offset.z) * 8};
        // Particles no deeper than this limit stay as they are; only those beyond it are ended or
        // moved.
        if (Clipper::ViewDepth(view, &world, 0x8000) <= 0x100000) return;
        Vec3 v;
        Vec3::MulMtx43(&world, view, &v);
        // From here on the position is in camera space. Height is judged first: too low ends the
        // particle, too high drops it by 0x50000, so 0x45000 becomes -0xB000. At a height in
        // between, the sign of z picks the move: to the opposite side in x, or back by 0x80000 in
        // z.
        if (v.y < -0x40000) {
            expire(p);
            return;
        }
        if (v.y > 0x40000) {
            v.y -= 0x50000;
        } else if (v.z <= 0) {
            v.x = v.x < 0 ? 0x20000 : -0x20000;
        } else {
            v.z -= 0x80000;
        }
        Vec3 back;
        Vec3::MulMtx43(&v, inverse, &back);
        // Only the difference between the new and old world positions is added, brought to the
        // engine's units. The origin stays as the engine has it.
        p->offset.x += (back.x - world.x) >> 3;
        p->offset.y += (back.y - world.y) >> 3;
        p->offset.z += (back.z - world.z) >> 3;
    });
    return 1;
}
u32 clean_keep(callback_c*, ParticleEmitter* e, u32 touched) {
    if (touched) return 1;
    if (has_particles(e)) {
        expire(reinterpret_cast<Particle*>(e->particles.first.get()));
        return 0;
    }
    return 1;
}

// The bodies of the 13 callback classes, in the order of their tables in the
// game's image. The base class's Keep is the bodies' default: it keeps
// nothing past the frame's touch.
u32 base_keep(callback_c*, ParticleEmitter*, u32) { return 0; }
const CallbackTable kBodies[kCallbackClasses] = {
    {base_apply, base_keep},                // callback_c
    {simple_apply, simple_keep},            // simpleCallback_c
    {simple_apply, splash_keep},            // splashCallback_c
    {simple_apply, bubble_keep},            // bubbleCallback_c
    {simple_apply, fit_water_simple_keep},  // fitWaterSimpleCallback_c
    {scale_apply, scale_keep},              // scaleCallback_c
    {yogan_apply, yogan_keep},              // checkYoganCallback_c
    {kira_apply, kira_keep},                // edStarKiraCallback_c
    {base_apply, fit_water_keep},           // fitWaterCallback_c
    {base_apply, check_water_keep},         // checkWaterCallback_c
    {base_apply, check_water_ripple_keep},  // checkWaterRippleCallback_c
    {base_apply, clip_keep},                // clipCallback_c
    {base_apply, clean_keep},               // cleanParticleCallback_c
};

CallbackTableRun& image_run() { return image_seat<CallbackTableRun>("seats.particle_callbacks"); }
// A class's seated table (seated first, so no object points at an empty one).
const CallbackTable* seated(CallbackClass c) {
    seat_particle_callback_tables();
    return &image_run().table(c);
}

// There is no test for null here or in keep: callers check the callback first, and its table must
// have been set by a constructor.
void apply(callback_c* c, ParticleEmitter* e) { c->table->apply.get()(c, e); }
u32 keep(callback_c* c, ParticleEmitter* e, u32 touched) { return c->table->keep.get()(c, e, touched); }

}  // namespace

// ---- The keeper ----

KeptEmitter* EmitterKeeper::Find(EmitterKeeper& k, u32 handle) {
    // 0 means no emitter; Start never hands it out. The low four bits pick the bucket and the
    // whole handle is compared, so a handle whose emitter has ended finds nothing even when its
    // entry is in use again.
    if (handle == 0) return nullptr;
    for (KeptEmitter* e = k.buckets[handle & 15].get(); e; e = e->next.get())
        if (e->handle == handle) return e;
    return nullptr;
}

namespace {

// The bucket is worked out from the handle, so the handle must still be intact. The head is
// replaced only if it really is this entry, so an entry outside the buckets does no harm to them.
void unlink(EmitterKeeper& k, KeptEmitter* e) {
    if (e->prev.get())
        e->prev->next = e->next;
    else if (k.buckets[e->handle & 15].get() == e)
        k.buckets[e->handle & 15] = e->next;
    if (e->next.get()) e->next->prev = e->prev;
    e->prev = nullptr;
    e->next = nullptr;
}

}  // namespace

// The emitter is only flagged for termination; taking it down is left to the engine. The
// emitterLife that Start zeroed is put back into the effect's record.
void KeptEmitter::End(EmitterKeeper& k, KeptEmitter* e) {
    unlink(k, e);
    if (EffectBase* b = effect_base(e->effect)) b->emitterLife = e->savedLife;
    if (ParticleEmitter* em = e->emitter.get()) em->state |= kEmitterTerminate;
    // Last, because unlink needs the handle; 0 is also what marks the entry as free.
    e->handle = 0;
}

// The entry is written only once the emitter exists, so a failure leaves it free. Linking into a
// bucket is the caller's part.
bool KeptEmitter::Start(KeptEmitter* entry, u32 handle, u32 effect, const Vec3& position, const s16* axis,
                 callback_c* callback) {
    ParticleEngine* en = engine();
    EffectBase* b = effect_base(effect);
    if (!en || !b) return false;
    // Clears the bit that SetSelfTerminating sets: a kept emitter must last until the keeper ends
    // it, since the entry holds a pointer to it.
    b->flags &= ~(1u << 14);
    ParticleEmitter* em = ParticleEngine::CreateEmitter(en, effect, &position);
    if (!em) return false;
    if (effect == 80 || effect == 82) {
        // Three six-bit ids are packed here. When the first is at most 5 and the second at least
        // 5, the third becomes 5: ids 3 and 9 (0x243) give 0x5243.
        const u32 ids = em->polygonIds;
        if ((ids & 0x3F) <= 5 && ((ids >> 6) & 0x3F) >= 5) em->polygonIds = (ids & ~(0x3Fu << 12)) | (5u << 12);
    }
    entry->savedLife = b->emitterLife;
    b->emitterLife = 0;
    if (axis) std::memcpy(em->axis, axis, sizeof em->axis);
    entry->emitter = em;
    // The entry's handle is still 0 at this point, so an apply body must not start a kept emitter:
    // the keeper's cursor would offer it this same entry.
    if (callback) apply(callback, em);
    entry->callback = callback;
    entry->handle = handle;
    entry->effect = effect;
    // Counts as touched from birth, or the first Tick could end it before its caller comes back.
    entry->touched = 1;
    entry->prev = nullptr;
    entry->next = nullptr;
    return true;
}

// Looks at up to 64 entries from the cursor on and takes the first free one. Returns 0 when all
// are in use or the emitter cannot be made. The cursor stays on the entry just filled, and the
// next call steps past it.
u32 EmitterKeeper::Start(EmitterKeeper& k, u32 effect, const Vec3& position, const s16* axis, callback_c* callback) {
    for (int probe = 0; probe < 64; ++probe) {
        KeptEmitter* entry = &k.entries[k.cursor];
        if (entry->handle != 0) {
            k.cursor = static_cast<u8>((k.cursor + 1) % 64);
            continue;
        }
        // Handles wrap from 0xFFFFFFFF to 1 and skip 0, the value for none. A failed start uses up
        // its number too.
        k.lastHandle = k.lastHandle == 0xFFFFFFFFu ? 1 : k.lastHandle + 1;
        const u32 handle = k.lastHandle;
        if (!KeptEmitter::Start(entry, handle, effect, position, axis, callback)) return 0;
        // Pushed in at the head of its bucket; handle 35 goes to bucket 3.
        entry->next = k.buckets[handle & 15];
        if (entry->next.get()) entry->next->prev = entry;
        k.buckets[handle & 15] = entry;
        return handle;
    }
    return 0;
}

// An emitter lives on if a caller touched it since the last Tick or its callback's Keep returns
// nonzero. The touch is then used up, so it has to be earned again for the next Tick.
void EmitterKeeper::Tick(EmitterKeeper& k) {
    for (int i = 0; i < 64; ++i) {
        KeptEmitter* e = &k.entries[i];
        if (e->handle == 0) continue;
        if (callback_c* c = e->callback.get())
            if (keep(c, e->emitter.get(), e->touched)) e->touched = 1;
        if (e->touched == 1) {
            e->touched = 0;
        } else {
            KeptEmitter::End(k, e);
            // Points the next Start at an entry known to be free, which saves it the search.
            k.cursor = static_cast<u8>(i);
        }
    }
}

// Ends every kept emitter without asking the callbacks, some of which would keep theirs for good.
void EmitterKeeper::EndAll(EmitterKeeper& k) {
    for (int i = 0; i < 64; ++i) {
        KeptEmitter* e = &k.entries[i];
        if (e->handle == 0) continue;
        e->touched = 0;
        KeptEmitter::End(k, e);
        k.cursor = static_cast<u8>(i);
    }
}

namespace {

template <class C> u32 keep_slot(HandleSlot<C>& slot, u32 effect, fx32 x, fx32 y, fx32 z) {
    // The result replaces the slot's handle, so a stale handle is renewed by itself, and a failed
    // start leaves 0 and is tried again at the next call.
    slot.handle = SpawnOrMove(slot.handle, effect, x, y, z, nullptr, &slot.callback);
    return slot.handle;
}

}  // namespace

// Copies the same bodies each time, so it may run again at any point, as Construct and seated do.
void seat_particle_callback_tables() {
    CallbackTableRun& run = image_run();
    for (int c = 0; c < kCallbackClasses; ++c) run.table(c) = kBodies[c];
}

const CallbackTable* simple_table() { return seated(kSimpleClass); }
const CallbackTable* scale_table() { return seated(kScaleClass); }
const CallbackTable* ed_star_kira_table() { return seated(kStarKiraClass); }

void edStarKiraCallback_Construct(edStarKiraCallback_c* c) {
    std::memset(c, 0, sizeof *c);
    c->table = ed_star_kira_table();
    c->rate = 4096;
    c->speed = 512;
}

level_c* manager() { return mgr(); }
TextureCursors& texture_cursors() { return vx_particle_words.cursors; }

void level_c::Construct(level_c* m) {
    // The zeros matter to what follows: handles of 0 mark all entries free, and a null pool and
    // archive tell the first Init that there is nothing to give back.
    std::memset(m, 0, sizeof *m);
    seat_particle_callback_tables();
    const CallbackTableRun& run = image_run();
    for (auto* s : {&m->slot1.callback, &m->slot2.callback, &m->slot7.callback, &m->slot8.callback})
        s->table = &run.table(kSimpleClass);
    m->slot3.callback.table = &run.table(kSplashClass);
    m->slot4.callback.table = &run.table(kSplashClass);
    m->slot5.callback.table = &run.table(kBubbleClass);
    m->slot6.callback.table = &run.table(kFitWaterSimpleClass);
    for (auto* s : {&m->slot9.callback, &m->slot10.callback, &m->slot11.callback, &m->slot12.callback}) {
        s->table = &run.table(kScaleClass);
        s->scale = 0x1000;
    }
    m->checkWater.table = &run.table(kCheckWaterClass);
    m->checkWaterRipple.table = &run.table(kCheckWaterRippleClass);
    m->fitWater.table = &run.table(kFitWaterClass);
    m->fitWater.surfaceOffset = 0x3000;
    m->fitWaterHigh.table = &run.table(kFitWaterClass);
    m->fitWaterHigh.surfaceOffset = 0x4B000;
    m->checkYogan.table = &run.table(kYoganClass);
    m->clip.table = &run.table(kClipClass);
    m->clip.on = 1;
    m->cleanParticle.table = &run.table(kCleanClass);
    // Must come before Init: pool_alloc and the spawns reach the manager through this pointer.
    vx_particle_words.manager = m;
}

namespace {

// What Init took goes back: the kept emitters end, the pool (the game code's
// delete) and a decompressed archive.
void release_pool(level_c* m) {
    if (m->pool.get()) {
        // Comes before both releases: ending an emitter writes to it and to its effect's record,
        // which are gone once the pool and archive go back.
        EmitterKeeper::EndAll(m->keeper);
        Memory::operator_delete(m->pool.get());
        m->pool = nullptr;
        m->engine = nullptr;
    }
    // Only a separately allocated archive is freed; when the archive is the game's own image,
    // archiveOwned is 0 and it is left alone.
    if (m->archiveOwned && m->archive.get()) Memory::FreeDefault(const_cast<u8*>(m->archive.get()));
    m->archive = nullptr;
    m->archiveOwned = 0;
}

}  // namespace

void level_c::Init(level_c* m) {
    // The level boot's particle check initialises the Stage's manager and the
    // Stage's own set-up does again: the second Init gives back what the
    // first took, or every level would lose a pool.
    release_pool(m);
    const s8 level = game_current_level();
    const bool big = level == 36 || level == 38 || level == 40;
    // Cleared before anything can fail, so that a refresh after an early return writes no old
    // cursors to the marks.
    vx_particle_words.cursors.fresh = false;
    m->poolSize = big ? 43008 : 35840;
    const u32 emitters = big ? 64 : 40, particles = big ? 320 : 256;
    m->pool = static_cast<u8*>(Memory::AllocAligned4(m->poolSize));
    m->poolUsed = 0;
    // The engine stays null on this path, so the spawns and the drawing do nothing.
    if (!m->pool.get()) {
        std::fprintf(stderr, "[particles] the particle pool of %u bytes could not be allocated\n", m->poolSize);
        return;
    }
    const TexVramMarks marks = tex_vram_marks();
    // image and imageStart begin equal; their later difference is the space the compressed images
    // took. This has to precede LoadTextures and LoadPalettes, which allocate from these cursors.
    vx_particle_words.cursors = {marks.areaALow, marks.areaALow, marks.paletteLow, marks.paletteHigh, true};
    ParticleEngine* en = ParticleEngine::Create(pool_alloc, emitters, particles, 26, 62);
    en->polygonAttr = 0x8000;
    m->engine = en;
    u32 image_size = 0;
    const u8* image = particle_archive_image(&image_size);
    u32 size = 0;
    const u8* archive = image ? particle_archive_open(image, image_size, &size) : nullptr;
    m->archive = archive;
    // A pointer other than the image itself means that opening made a new buffer, which
    // release_pool must free.
    m->archiveOwned = archive && archive != image;
    if (!archive || !ParticleEngine::LoadArchive(en, archive, size)) {
        std::fprintf(stderr, "[particles] level %d: no particle archive loaded -- effects are off\n", level);
        // With no effects, effect_base returns null for every id and kept starts fail, while the
        // engine itself stays in place.
        en->effectCount = 0;
        return;
    }
    ParticleEngine::LoadTextures(en, image_alloc);
    ParticleEngine::LoadPalettes(en, palette_alloc);
}

void level_c::Update(level_c* m) {
    // The keeper goes first, so the ages and terminate flags it sets are there when the engine
    // updates in the same call.
    EmitterKeeper::Tick(m->keeper);
    if (ParticleEngine* en = m->engine.get()) ParticleEngine::UpdateAll(en);
}

void level_c::Destroy(level_c* m) {
    release_pool(m);
    // Cleared only if it still points here; a manager constructed since then keeps its place.
    if (vx_particle_words.manager.get() == m) vx_particle_words.manager = nullptr;
}

void Render() {
    if (ParticleEngine* en = engine())
        ParticleEngine::DrawAll(en, reinterpret_cast<const Matrix4x3*>(game_camera_matrix()));
}

// Starts an emitter that the keeper does not track. Null does not always mean failure: for an
// effect marked by SetSelfTerminating the emitter runs, but no pointer is given out, as it may go
// away by itself.
ParticleEmitter* Spawn(u32 effect, fx32 x, fx32 y, fx32 z) {
    ParticleEngine* en = engine();
    if (!en) return nullptr;
    const Vec3 position = to_particle(x, y, z);
    ParticleEmitter* em = ParticleEngine::CreateEmitter(en, effect, &position);
    if (!em) return nullptr;
    const EffectBase* b = effect_base(effect);
    return b && (b->flags & (1u << 14)) ? nullptr : em;
}

// Meant to be called each frame with the handle it last returned. A live handle is moved and
// touched; a handle of 0, or one that has ended, starts a new emitter. The caller must store the
// result, since it can differ from what was passed, and 0 means none.
u32 SpawnOrMove(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis, callback_c* callback) {
    level_c* m = mgr();
    if (!m) return 0;
    const Vec3 position = to_particle(x, y, z);
    if (KeptEmitter* e = EmitterKeeper::Find(m->keeper, handle)) {
        e->touched = 1;
        ParticleEmitter* em = e->emitter.get();
        em->position = position;
        if (axis) std::memcpy(em->axis, axis, sizeof em->axis);
        // On a move the callback given at the start is used; the effect and callback arguments
        // count only for a new emitter.
        if (callback_c* c = e->callback.get()) apply(c, em);
        return handle;
    }
    return EmitterKeeper::Start(m->keeper, effect, position, axis, callback);
}

// The pointer holds only as long as the handle is kept, so ask again rather than store it.
ParticleEmitter* GetEmitter(u32 handle) {
    level_c* m = mgr();
    if (!m) return nullptr;
    KeptEmitter* e = EmitterKeeper::Find(m->keeper, handle);
    return e ? e->emitter.get() : nullptr;
}

// The mark stays on the effect for later spawns until a kept start of the same effect clears it.
EffectBase* SetSelfTerminating(u32 effect) {
    EffectBase* b = effect_base(effect);
    if (b) b->flags |= 1u << 14;
    return b;
}

namespace {
// A kept emitter of the manager's own slots; none (0) while the level has no
// manager.
template <class C> u32 keep_kept(HandleSlot<C> level_c::*member, u32 effect, fx32 x, fx32 y, fx32 z) {
    level_c* m = mgr();
    return m ? keep_slot(m->*member, effect, x, y, z) : 0;
}
}  // namespace

// Each of these functions owns one slot, so there is one emitter for each: a second call in the
// same frame moves it rather than adding another.
u32 KeepSimpleEmitter(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot1, 218, x, y, z); }
u32 KeepEmitter97(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot2, 97, x, y, z); }
u32 KeepSplashEmitter(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot3, 221, x, y, z); }
u32 KeepSplashEmitter223(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot4, 223, x, y, z); }
u32 KeepBubbleEmitter(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot5, 196, x, y, z); }
u32 KeepRippleEmitter(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot6, 265, x, y, z); }
u32 KeepEmitter280(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot7, 280, x, y, z); }
u32 KeepEmitter279(fx32 x, fx32 y, fx32 z) { return keep_kept(&level_c::slot8, 279, x, y, z); }

namespace {
u32 keep_scaled(HandleSlot<scaleCallback_c> level_c::*member, u32 effect, fx32 x, fx32 y, fx32 z, s16 scale,
                s16 speed) {
    level_c* m = mgr();
    if (!m) return 0;
    HandleSlot<scaleCallback_c>& slot = m->*member;
    // Set before keep_slot, because scale_apply copies both into the emitter during that call.
    slot.callback.scale = scale;
    slot.callback.speed = speed;
    return keep_slot(slot, effect, x, y, z);
}
}  // namespace
u32 KeepScaledEmitter81(fx32 x, fx32 y, fx32 z, s16 s, s16 v) { return keep_scaled(&level_c::slot9, 81, x, y, z, s, v); }
u32 KeepScaledEmitter82(fx32 x, fx32 y, fx32 z, s16 s, s16 v) { return keep_scaled(&level_c::slot10, 82, x, y, z, s, v); }
u32 KeepScaledEmitter79(fx32 x, fx32 y, fx32 z, s16 s, s16 v) { return keep_scaled(&level_c::slot11, 79, x, y, z, s, v); }
u32 KeepScaledEmitter80(fx32 x, fx32 y, fx32 z, s16 s, s16 v) { return keep_scaled(&level_c::slot12, 80, x, y, z, s, v); }

namespace {
// A spawn or move under one of the manager's own callbacks; none (0) while the
// level has no manager.
template <class C>
u32 spawn_with(C level_c::*callback, u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    level_c* m = mgr();
    return m ? SpawnOrMove(h, effect, x, y, z, axis, &(m->*callback)) : 0;
}
}  // namespace

u32 SpawnOrMoveWaterChecked(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    return spawn_with(&level_c::checkWater, h, effect, x, y, z, axis);
}
u32 SpawnOrMoveRippleChecked(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    return spawn_with(&level_c::checkWaterRipple, h, effect, x, y, z, axis);
}
u32 SpawnOrMoveFitWater(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    return spawn_with(&level_c::fitWater, h, effect, x, y, z, axis);
}
u32 SpawnOrMoveFitWaterHigh(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    return spawn_with(&level_c::fitWaterHigh, h, effect, x, y, z, axis);
}
// All handles kept this way share the one checkYogan callback, and with it one saved fraction.
u32 SpawnOrMoveLavaChecked(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    return spawn_with(&level_c::checkYogan, h, effect, x, y, z, axis);
}
u32 SpawnOrMoveClipped(u32 h, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis, u8 on) {
    level_c* m = mgr();
    if (!m) return 0;
    // One switch for all clipped emitters: the last call decides for them all, and it takes effect
    // when clip_keep runs in the next Tick.
    m->clip.on = on;
    return SpawnOrMove(h, effect, x, y, z, axis, &m->clip);
}

// The caller's point itself is changed. With snap, ground at 0x10000 gives a final y of 0x88000;
// if no ground is found from 0x32000 above the point, the given y is used.
void SpawnEffect27AboveGround(Vec3* point, bool snap) {
    if (snap) {
        dBgCh_Gnd checker;
        const Vec3 from{point->x, point->y + 0x32000, point->z};
        dBgCh_Gnd::SetPos(&checker, &from, nullptr);
        if (dBgCh_Gnd::Check(&checker)) point->y = checker.height;
    }
    point->y += 0x78000;
    Spawn(27, point->x, point->y, point->z);
}

}  // namespace dPa_c

u32 SpawnParticles(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    dPa_c::level_c* m = dPa_c::manager();
    return m ? dPa_c::SpawnOrMove(handle, effect, x, y, z, axis, &m->cleanParticle) : 0;
}

// The three cursors become the marks again: area A's low mark takes the
// compressed-image cursor, area B's low mark grows by half of what the
// compressed images took (their index data), and the palette marks take the
// two palette cursors. Only cursors an Init copied are written, once: a second
// refresh, or one after an Init that stopped before copying them, leaves the
// marks as they are.
void particle_cached_words_refresh() {
    dPa_c::TextureCursors& c = dPa_c::texture_cursors();
    if (!c.fresh) return;
    c.fresh = false;
    // With a start of 0x1000 and a cursor of 0x1800, 0x800 was taken and area B's mark grows by
    // 0x400. A cursor below its start counts as nothing taken, so the subtraction cannot wrap.
    const u32 taken = c.image >= c.imageStart ? c.image - c.imageStart : 0;
    tex_vram_marks_write_back({c.image, c.paletteLow, c.paletteHigh}, taken / 2);
}

// Gives a class's entry as raw words, the apply body first and then keep. An index outside the
// table, or a table that is not bound, gives null.
u32* image_particle_table(int index) {
    using namespace dPa_c;
    CallbackTableRun* run = data_binding<CallbackTableRun>("seats.particle_callbacks");
    if (!run || index < 0 || index >= kCallbackClasses) return nullptr;
    return reinterpret_cast<u32*>(&run->table(index));
}

// The game's particle archive image: the object of the game's static data that start-up fills
// (data_02075f14), which every level's particle manager parses anew. Null, with size 0, when the
// game's data has no such object.
namespace {
constexpr const char* kArchiveObject = "data_02075f14";
}  // namespace

const u8* particle_archive_image(u32* size) {
    const GameDataObject* image = game_data_object(kArchiveObject);
    *size = image && image->home ? image->size : 0;
    return *size ? image->home : nullptr;
}

// The particle manager's entries for the host's particle bring-up (the particle tracker): Init and
// Update on the Stage's manager.
void dPa_level_c_Init(void* tracker) {
    if (tracker) dPa_c::level_c::Init(static_cast<dPa_c::level_c*>(tracker));
}

void dPa_level_c_Update(void* tracker) {
    if (tracker) dPa_c::level_c::Update(static_cast<dPa_c::level_c*>(tracker));
}

// The game's particle manager pointer, which the host's particle tracker checks compare the Stage's
// tracker with.
void* game_particle_tracker_global() { return dPa_c::manager(); }
