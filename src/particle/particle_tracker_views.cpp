// The particle engine's definitions, textures and live systems as the
// tracker's traces read them, and the view matrix the particles are drawn
// with.

#include <cstring>

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager_services.h"

namespace {

ParticleEngine* as_engine(void* engine) { return static_cast<ParticleEngine*>(engine); }

void copy_vec(s32 out[3], const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

ParticleDefinitionView particle_definition(void* engine, u32 id) {
    const ParticleEngine* e = as_engine(engine);
    if (!e || !e->effects || id >= e->effectCount) return {};
    const EffectEntry& entry = e->effects.get()[id];
    ParticleDefinitionView d{};
    d.entry = reinterpret_cast<const u8*>(&entry);
    const EffectBase* base = entry.base.get();
    if (!base) return d;
    d.record = reinterpret_cast<const u8*>(base);
    d.rate = base->rate;
    d.interval = base->interval;
    return d;
}

ParticleTextureView particle_texture(void* engine, u32 index) {
    const ParticleEngine* e = as_engine(engine);
    if (!e || !e->textures || index >= e->textureCount) return {};
    const ParticleTexture& t = e->textures.get()[index];
    ParticleTextureView v{};
    v.tex_addr = t.imageOffset;
    v.pal_addr = t.paletteOffset;
    v.format = (t.params >> 26) & 7;
    v.width = t.width;
    v.height = t.height;
    // The palette base register's value: 8-byte units for the four-colour
    // format, 16-byte units for the others.
    v.pltt = t.paletteOffset >> (v.format == 2 ? 3 : 4);
    // The first four colours as the texture's block holds them (the block's
    // palette offset and size were checked when the archive was parsed).
    const u8* block = t.block.get();
    if (block && t.paletteOffset) {
        u32 palette_offset = 0, palette_size = 0;
        std::memcpy(&palette_offset, block + 12, 4);
        std::memcpy(&palette_size, block + 16, 4);
        for (u32 c = 0; c < 4 && 2 * c + 2 <= palette_size; ++c)
            std::memcpy(&v.palette[c], block + palette_offset + 2 * c, 2);
    }
    return v;
}

int particle_systems(void* engine, ParticleSystemView* out, int capacity) {
    const ParticleEngine* e = as_engine(engine);
    if (!e || !out) return 0;
    int n = 0;
    for (const ParticleLink* link = e->active.first.get(); link && n < capacity; link = link->next.get(), ++n) {
        const auto* s = reinterpret_cast<const ParticleEmitter*>(link);
        ParticleSystemView& v = out[n];
        v = {};
        v.system = const_cast<ParticleEmitter*>(s);
        const EffectEntry* effect = s->effect.get();
        v.id = effect && e->effects ? static_cast<int>(effect - e->effects.get()) : -1;
        copy_vec(v.pos, s->position);
        v.primary = static_cast<int>(s->particles.count);
        v.secondary = static_cast<int>(s->children.count);
        v.counter = s->age;
        v.interval = s->interval;
        v.threshold = s->particleLife;
        v.flags1c = s->state;
        v.rate = effect && effect->base ? effect->base->rate : 0;
        v.accumulator = s->fraction;
        int p = 0;
        for (const ParticleLink* q = s->particles.first.get(); q && p < 3; q = q->next.get(), ++p) {
            const auto* particle = reinterpret_cast<const Particle*>(q);
            copy_vec(v.base[p], particle->origin);
            copy_vec(v.offset[p], particle->offset);
        }
        v.particle_count = p;
    }
    return n;
}

// The particles are drawn with the game camera's matrix (the manager's render
// passes it to the engine), so that is the view the traces transform by.
const s32* game_view_matrix() { return game_camera_matrix(); }
