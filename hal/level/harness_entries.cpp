// The small forwarders kept with the scene harness: the particle manager's
// three callback forwarders, the save-record reset and the scene key word's setter. The
// aligned allocation's entry sits alone in harness_alloc_entry.cpp.
#include <cstddef>

#include "hal/level/harness_probes.h"
#include "hal/level/scene_boot.h"
#include "qvo/backup/backup_services.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"

namespace {

// The three callback objects the forwarders reach are the particle manager's
// own: it is the one that registers callback objects with kept emitters, and
// of its seven, these three are the water check, the water ripple check and
// the clean-up (the others carry state of their own and are called by the
// manager alone). Slot 0 of their table is Apply (emitter), slot 1 is Keep
// (emitter, touched), the one that takes a flag.
u32 forward(dPa_c::callback_c* (*object)(dPa_c::level_c*), ParticleEmitter* emitter, int slot, u32 flag) {
    dPa_c::level_c* m = dPa_c::manager();
    if (!m) return 0;
    dPa_c::callback_c* c = object(m);
    if (!c->table) return 0;
    if (slot == 0) {
        if (c->table->apply) c->table->apply(c, emitter);
        return 0;
    }
    return c->table->keep ? c->table->keep(c, emitter, flag != 0 ? 1u : 0u) : 0;
}

}  // namespace

u32 check_water_callback_forward(ParticleEmitter* emitter, int slot, u32 flag) {
    return forward([](dPa_c::level_c* m) -> dPa_c::callback_c* { return &m->checkWater; }, emitter, slot, flag);
}
u32 clean_particle_callback_forward(ParticleEmitter* emitter, int slot, u32 flag) {
    return forward([](dPa_c::level_c* m) -> dPa_c::callback_c* { return &m->cleanParticle; }, emitter, slot, flag);
}
u32 check_water_ripple_callback_forward(ParticleEmitter* emitter, int slot, u32 flag) {
    return forward([](dPa_c::level_c* m) -> dPa_c::callback_c* { return &m->checkWaterRipple; }, emitter, slot, flag);
}

// The record reset is the game's active one: the first 68 bytes of its save
// block, the record every save-data query reads and the one a new file starts
// from.
void save_record_reset() { SaveData::Reset(data_0209caa0()); }

void scene_key_word_set(u16 keys) { scene_key_word() = keys; }
