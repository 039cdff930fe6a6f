/*
 * Binds a textureless archive in a static buffer as the game's data and builds a level manager
 * over it; a second instance would overwrite the first one's archive.
 */
#include "tests/support/particle_level_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "src/framework/heap.h"
#include "tests/support/particle_archive.h"

namespace {
// The archive's image, as the game's static data holds it.
alignas(16) u8 g_archive[1 << 13];
}  // namespace

ParticleLevelManager::ParticleLevelManager(std::size_t effects) {
    std::vector<particle_fixture::EffectSpec> specs(effects);
    for (auto& e : specs) e.emitter_life = 30;
    const std::vector<u8> bytes = particle_fixture::archive(specs, 0);
    EXPECT_LE(bytes.size(), sizeof g_archive);
    // At 56 bytes an effect, 145 fit; EXPECT_LE does not stop the case, so the copy is clamped.
    const std::size_t size = std::min(bytes.size(), sizeof g_archive);
    std::memcpy(g_archive, bytes.data(), size);
    data_.object("data_02075f14", g_archive, size);
    manager = static_cast<dPa_c::level_c*>(Memory::AllocAligned4(sizeof(dPa_c::level_c)));
    if (!manager) return;
    dPa_c::level_c::Construct(manager);
    dPa_c::level_c::Init(manager);
}

ParticleLevelManager::~ParticleLevelManager() {
    // With no current manager, nothing is left to destroy.
    if (manager && dPa_c::manager()) dPa_c::level_c::Destroy(manager);
}
