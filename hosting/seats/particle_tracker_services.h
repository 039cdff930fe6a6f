// What the particle tracker's host side reads of the Stage, the particle
// manager and its engine. The particle manager's and the engine's are built
// with them (src/particle/particle_manager.cpp, particle_engine_view.cpp,
// particle_tracker_views.cpp), the tracker's place in the Stage with the seats
// (src/stage/stage.cpp); the current Stage comes from the
// Stage seat.
#pragma once

#include "hosting/seats/stage_current.h"
#include "hosting/types.h"

// The current Stage (stage_current, hosting/seats/stage_current.h) and its particle
// tracker (Stage+0x50).
void* stage_particle_tracker(void* stage);
// The game's tracker global, data_0209ee74.
void* game_particle_tracker_global();
// The particle manager's methods on the tracker.
void dPa_level_c_Init(void* tracker);
void dPa_level_c_Update(void* tracker);
// After the tracker's Init: the texture cursors the manager's Init copied are
// written back into the texture memory marks, once (src/particle).
void particle_cached_words_refresh();

// The engine as the checks read it (up false: the tracker's second word is null).
struct ParticleEngineView {
    bool up;
    void* engine;
    int systems;
    int particles;  // pool end minus pool start
    const void* definitions;
    u32 effects, secondary;
    u32 textures;
};
ParticleEngineView particle_engine_view(void* tracker);
// One definition (32-byte entry) and its record's emission rate and interval.
struct ParticleDefinitionView {
    const u8* entry;   // 32 bytes
    const u8* record;  // null without a record; else its first 56 bytes
    s32 rate;
    u32 interval;
};
ParticleDefinitionView particle_definition(void* engine, u32 id);
// One particle texture.
struct ParticleTextureView {
    u32 tex_addr, pal_addr, format, width, height, pltt;
    u16 palette[4];
};
ParticleTextureView particle_texture(void* engine, u32 index);
// One live system and its first particles (20.12 words).
struct ParticleSystemView {
    void* system;
    int id;
    s32 pos[3];
    int primary, secondary;
    u32 counter, interval, threshold, flags1c;
    s32 rate, accumulator;
    int particle_count;
    s32 base[3][3], offset[3][3];
};
int particle_systems(void* engine, ParticleSystemView* out, int capacity);
// The view matrix data_0209b3ec (twelve words).
const s32* game_view_matrix();
// The VORNAX_FX_TRACE level: 0 unset, else the decimal value and at least 1.
int fx_trace_level();
