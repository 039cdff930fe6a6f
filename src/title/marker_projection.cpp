// The marker projection: the particles of the figure's trail matched to the
// marker records that follow them, each placed through the caller's
// projection and scaled down as it ages.
#include "src/particle/particle_engine.h"
#include "src/title/markers.h"

namespace title {

namespace {

constexpr u16 kSeen = 4;
constexpr u32 kPriorityInherit = 4;
// The walk stops here even if a damaged list would run on.
constexpr u32 kMostParticles = 4096;

// 4095 x (1 - age / lifetime), rounded; 0 for a particle past its life.
u16 age_scale(const Particle& p) {
    if (p.life == 0 || p.age >= p.life) return 0;
    const u32 a = (u32{p.age} * 4096) / p.life;
    return static_cast<u16>((4095u * (4096 - a) + 2048) / 4096);
}

Vec3 particle_world(const Particle& p) {
    auto add = [](s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); };
    return Vec3{add(p.origin.x, p.offset.x), add(p.origin.y, p.offset.y), add(p.origin.z, p.offset.z)};
}

// The record that follows `p`; else, while the priority lets a particle take
// one, the first free record (given the priority); else null.
MarkerRecord* record_for(MarkerRecord* records, u32 count, const Particle* p, u32 priority) {
    for (u32 i = 0; i < count; ++i)
        if (records[i].particle.get() == p) return &records[i];
    if (priority >= kPriorityInherit) return nullptr;
    for (u32 i = 0; i < count; ++i) {
        if (records[i].particle) continue;
        records[i] = MarkerRecord{};
        records[i].particle = const_cast<Particle*>(p);
        records[i].flags = static_cast<u16>(priority & 3);
        return &records[i];
    }
    return nullptr;
}

}  // namespace

void Markers::ProjectAll(const ParticleEmitter* source, MarkerRecord* records, u32 count, u32 priority,
                         Projection* project) {
    if (!records) return;
    for (u32 i = 0; i < count; ++i) records[i].flags = static_cast<u16>(records[i].flags & ~kSeen);
    u32 walked = 0;
    for (const ParticleLink* link = source ? source->particles.first.get() : nullptr; link && walked < kMostParticles;
         link = link->next.get(), ++walked) {
        const auto* p = reinterpret_cast<const Particle*>(link);
        MarkerRecord* r = record_for(records, count, p, priority);
        if (!r) continue;
        r->flags = static_cast<u16>(r->flags | kSeen);
        const Vec3 world = particle_world(*p);
        s16 x = 0, y = 0;
        if (project) project(&world, &x, &y);
        r->x = x;
        r->y = y;
        r->scale = age_scale(*p);
    }
    for (u32 i = 0; i < count; ++i)
        if (!(records[i].flags & kSeen)) records[i] = MarkerRecord{};
}

}  // namespace title
