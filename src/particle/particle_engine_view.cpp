// The particle engine of a level's manager as the tracker's checks read it.
// (A unit of its own: the tracker's tests stand a view of their own in.)

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_manager.h"

ParticleEngineView particle_engine_view(void* tracker) {
    const auto* manager = static_cast<const dPa_c::level_c*>(tracker);
    ParticleEngine* engine = manager ? manager->engine.get() : nullptr;
    if (!engine) return {};
    ParticleEngineView v{};
    v.up = true;
    v.engine = engine;
    v.systems = static_cast<int>(engine->active.count);
    // The live particles: the pool's capacity less its free records.
    v.particles = static_cast<int>(engine->particleCapacity) - static_cast<int>(engine->freeParticles.count);
    v.definitions = engine->effects.get();
    v.effects = engine->effectCount;
    // The secondary count: the effects that emit secondary (child) particles.
    for (u32 id = 0; id < engine->effectCount; ++id)
        if (engine->effects.get()[id].child) ++v.secondary;
    v.textures = engine->textureCount;
    return v;
}
