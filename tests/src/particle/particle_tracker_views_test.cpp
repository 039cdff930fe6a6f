// The particle engine as the host's tracker checks and traces read it: the
// counts of a manager's engine, a definition with and without its record, a
// texture's addresses and first colours, and the live systems with their
// first particles.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"

namespace {

// Everything in static storage, so the 32-bit links can point at it.
struct World {
    // The engine's lists, effects and textures point at the arrays below it, and world() does that
    // wiring before a test reads them.
    ParticleEngine engine;
    EffectEntry effects[3];
    EffectBase bases[2];
    ChildBlock child;
    ParticleTexture textures[2];
    alignas(4) u8 texture_block[64];
    ParticleEmitter emitters[2];
    Particle particles[4];
    dPa_c::level_c manager;
};
World g_world;

// Appends at the tail: the caller passes the last item linked, or null for an empty list, so that
// head.first is written once and the count follows the links. The new item's own next is not
// touched; it ends the list because world() has zeroed it.
void link_after(ParticleListHead& head, ParticleLink* item, ParticleLink* previous) {
    if (previous)
        previous->next = item;
    else
        head.first = item;
    ++head.count;
}

// Rebuilds the one static world and returns it. A second call wipes what the first one's caller
// changed, so a test calls it before its own edits.
World& world() {
    World& w = g_world;
    // Zeroing first gives the ends of the lists, the missing record of effect 2 and the colours
    // nothing sets their null or zero values.
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    ParticleEngine& e = w.engine;
    e.effects = w.effects;
    e.effectCount = 3;
    w.bases[0].rate = 0x1800;
    w.bases[0].interval = 4;
    w.bases[1].rate = 0;
    w.bases[1].interval = 0;
    w.effects[0].base = &w.bases[0];
    w.effects[1].base = &w.bases[1];
    w.effects[1].child = &w.child;  // effect 1 emits secondary particles
    // effect 2 has no record
    e.textures = w.textures;
    e.textureCount = 2;
    // Texture 0: four-colour format, palette at block offset 32, 8 bytes.
    const u32 palette_offset = 32, palette_size = 8;
    // The block is plain bytes, so the header's words are copied in rather than stored through a
    // cast pointer. Four colours of 2 bytes fill the 8 bytes from 32 to 39, inside the 64 of the
    // block.
    std::memcpy(w.texture_block + 12, &palette_offset, 4);
    std::memcpy(w.texture_block + 16, &palette_size, 4);
    const u16 colours[4] = {0x001F, 0x03E0, 0x7C00, 0x7FFF};
    std::memcpy(w.texture_block + 32, colours, 8);
    // The format number sits from bit 26 up in the fourth value: 2u << 26 must read back as format
    // 2.
    w.textures[0] = {w.texture_block, 0x12340, 0x5670, 2u << 26, 16, 32};
    // Shares texture 0's block, colours included, but its palette address is 0, so a reader that
    // looked at the block alone would give colours here.
    w.textures[1] = {w.texture_block, 0x20000, 0, 3u << 26, 8, 8};  // no palette
    // Two live systems, the first with three particles and the second with one.
    e.particleCapacity = 64;
    // 60 free of 64 leaves the 4 particles linked below, so the two ways of counting agree. Just
    // the count is set; no free particle is linked.
    e.freeParticles.count = 60;
    ParticleLink* previous = nullptr;
    for (int s = 0; s < 2; ++s) {
        ParticleEmitter& em = w.emitters[s];
        link_after(e.active, &em.link, previous);
        previous = &em.link;
        // The pointer's place in the effects array is the id a system is expected to report: 0 for
        // the first, 1 for the second.
        em.effect = &w.effects[s];
        em.position = {s * 4096, 2 * 4096, -4096};
        em.age = static_cast<u16>(10 + s);
        em.interval = 4;
        em.particleLife = 30;
        em.state = 0x8;
        em.fraction = 0x800;
    }
    ParticleLink* p_previous = nullptr;
    for (int p = 0; p < 3; ++p) {
        // Each particle gets its own values, so a mixed-up order shows: particle 2 has origin x
        // 8192 and offset y 4096.
        w.particles[p].origin = {p * 4096, 0, 0};
        w.particles[p].offset = {0, p * 2048, 0};
        link_after(w.emitters[0].particles, &w.particles[p].link, p_previous);
        p_previous = &w.particles[p].link;
    }
    // The first of another list, hence the null previous; passing p_previous would chain it behind
    // the first system's particles.
    link_after(w.emitters[1].particles, &w.particles[3].link, nullptr);
    w.manager.engine = &w.engine;
    return w;
}

TEST(ParticleTrackerViews, TheEngineOfAManagerGivesItsCounts) {
    World& w = world();
    const ParticleEngineView v = particle_engine_view(&w.manager);
    EXPECT_TRUE(v.up);
    EXPECT_EQ(v.engine, &w.engine);
    EXPECT_EQ(v.systems, 2);
    EXPECT_EQ(v.particles, 4);
    EXPECT_EQ(v.definitions, static_cast<const void*>(w.effects));
    EXPECT_EQ(v.effects, 3u);
    // Of the three effects, effect 1 alone has a child block.
    EXPECT_EQ(v.secondary, 1u);
    EXPECT_EQ(v.textures, 2u);
    // The manager itself is still valid here; the null manager is a separate case below.
    w.manager.engine = nullptr;
    EXPECT_FALSE(particle_engine_view(&w.manager).up) << "no engine: the subsystem is down";
    EXPECT_FALSE(particle_engine_view(nullptr).up);
}

TEST(ParticleTrackerViews, ADefinitionGivesItsEntryAndItsRecordsRateAndInterval) {
    World& w = world();
    // Id 1 has a record whose values are 0 and id 2 has none, so rate and interval alone cannot
    // tell them apart; the record pointer does. Id 3 equals the count and is the first one outside
    // the list.
    struct Case {
        u32 id;
        bool entry, record;
        s32 rate;
        u32 interval;
    } cases[] = {{0, true, true, 0x1800, 4}, {1, true, true, 0, 0}, {2, true, false, 0, 0}, {3, false, false, 0, 0},
                 {0xDA, false, false, 0, 0}};
    for (const Case& c : cases) {
        const ParticleDefinitionView d = particle_definition(&w.engine, c.id);
        EXPECT_EQ(d.entry != nullptr, c.entry) << c.id;
        // Checked under c.entry because the ids 3 and 0xDA must not index the array of three.
        if (c.entry) EXPECT_EQ(d.entry, reinterpret_cast<const u8*>(&w.effects[c.id])) << c.id;
        EXPECT_EQ(d.record != nullptr, c.record) << c.id;
        EXPECT_EQ(d.rate, c.rate) << c.id;
        EXPECT_EQ(d.interval, c.interval) << c.id;
    }
}

TEST(ParticleTrackerViews, ATextureGivesItsAddressesFormatSizeAndFirstColours) {
    World& w = world();
    const ParticleTextureView a = particle_texture(&w.engine, 0);
    EXPECT_EQ(a.tex_addr, 0x12340u);
    EXPECT_EQ(a.pal_addr, 0x5670u);
    EXPECT_EQ(a.format, 2u);
    EXPECT_EQ(a.width, 16u);
    EXPECT_EQ(a.height, 32u);
    // 0x5670 >> 3 is 0xACE.
    EXPECT_EQ(a.pltt, 0x5670u >> 3) << "the four-colour format counts in 8-byte units";
    EXPECT_EQ(a.palette[0], 0x001F);
    EXPECT_EQ(a.palette[3], 0x7FFF);
    const ParticleTextureView b = particle_texture(&w.engine, 1);
    EXPECT_EQ(b.format, 3u);
    EXPECT_EQ(b.pltt, 0u);
    EXPECT_EQ(b.palette[0], 0) << "no palette, no colours";
    // Index 2 equals the texture count, and the answer is a view of zeros rather than a read past
    // the array.
    EXPECT_EQ(particle_texture(&w.engine, 2).width, 0u) << "past the list";
}

TEST(ParticleTrackerViews, TheLiveSystemsComeWithTheirFirstParticles) {
    World& w = world();
    // Room for four with two systems live, so the return value is the number written and not the
    // room.
    ParticleSystemView out[4];
    ASSERT_EQ(particle_systems(&w.engine, out, 4), 2);
    EXPECT_EQ(out[0].system, &w.emitters[0]);
    EXPECT_EQ(out[0].id, 0);
    EXPECT_EQ(out[1].id, 1);
    EXPECT_EQ(out[1].pos[0], 4096);
    EXPECT_EQ(out[1].pos[2], -4096);
    EXPECT_EQ(out[0].primary, 3);
    EXPECT_EQ(out[0].particle_count, 3);
    EXPECT_EQ(out[1].particle_count, 1);
    EXPECT_EQ(out[0].base[2][0], 2 * 4096);
    EXPECT_EQ(out[0].offset[2][1], 2 * 2048);
    EXPECT_EQ(out[0].counter, 10u);
    // The rate comes from the effect's record, reached through the emitter's effect pointer; the
    // emitter itself is given no such value.
    EXPECT_EQ(out[0].rate, 0x1800);
    EXPECT_EQ(out[0].flags1c, 0x8u);
    EXPECT_EQ(out[0].accumulator, 0x800);
    EXPECT_EQ(particle_systems(&w.engine, out, 1), 1) << "no more than the room given";
}

// Construct publishes the manager in the global and Destroy clears it. This manager is a static
// apart from the fixture's, so the world() call in between does not wipe it.
TEST(ParticleTrackerEntries, TheGamesTrackerGlobalIsTheManagerAndTheStepsRunOnIt) {
    static dPa_c::level_c manager;
    dPa_c::level_c::Construct(&manager);
    EXPECT_EQ(game_particle_tracker_global(), &manager);
    World& w = world();
    manager.engine = &w.engine;
    // World() starts this age at 10; from 0, any step of the engine shows as a nonzero age.
    w.emitters[0].age = 0;
    dPa_level_c_Update(&manager);  // the manager's update runs the engine's
    EXPECT_NE(w.emitters[0].age, 0) << "the engine stepped its systems";
    // The engine belongs to the fixture's static storage, so it is detached before the manager is
    // destroyed.
    manager.engine = nullptr;
    dPa_c::level_c::Destroy(&manager);
    EXPECT_EQ(game_particle_tracker_global(), nullptr);
}

TEST(ParticleTrackerViews, TheViewIsTheCameraMatrixAndTheTrackerTheStagesFirstMember) {
    EXPECT_EQ(game_view_matrix(), game_camera_matrix());
    // Large enough to hold the offset 0x50. The null stage must give null, not 0x50 added to it.
    alignas(8) static u8 stage[0x100];
    EXPECT_EQ(stage_particle_tracker(stage), stage + 0x50);
    EXPECT_EQ(stage_particle_tracker(nullptr), nullptr);
}

}  // namespace
