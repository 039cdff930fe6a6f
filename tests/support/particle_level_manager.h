// A level's particle manager for one case: made in the current game heap over
// a synthetic archive of `effects` effects whose emitters live 30 frames, the
// archive bound where the game's static data holds it; destroyed with the case
// while it is still the current manager. One lives at a time.
#pragma once

#include <cstddef>

#include "src/particle/particle_manager.h"
#include "tests/support/game_data_fixture.h"

class ParticleLevelManager {
public:
    explicit ParticleLevelManager(std::size_t effects);
    ~ParticleLevelManager();
    ParticleLevelManager(const ParticleLevelManager&) = delete;
    ParticleLevelManager& operator=(const ParticleLevelManager&) = delete;

    dPa_c::level_c* manager = nullptr;

private:
    TestGameData data_;
};
