// What the Stage tests share: a fixture cartridge with the level's model (the
// synthetic two-area model: bone 0 draws the left square, bone 1 the right),
// a skybox and a collision file; a heap that is the game heap; a level's data
// in a block of its own that the game-data span covers; and synthetic game
// tables (level headers, sequences, banks, music, skybox files, courses)
// bound under their keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/level/level_services.h"
#include "hosting/framework/framework_tables.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace stagetest {

// Handles of the fixture's files.
inline constexpr u16 kLevelModel = 1, kSkyModel = 2, kLevelKcl = 3;
inline constexpr u32 kLevelDataBytes = 4096;

// The synthetic game tables, bound under their keys: sequence 100 + level,
// bank 200 + level, music 300 + level, every level a course of its own;
// skybox 1 is the fixture's sky model (two entries).
struct Tables {
    u32 headers[kStageLevels];
    s16 sequences[kStageLevels];
    s16 banks[kStageLevels];
    s16 music[kStageLevels];
    u16 skyboxes[2];
    s8 courses[kStageLevels];
};
Tables& tables();

// The level's data: a block below 4 GiB that the game-data span covers.
u8* level_data();

inline void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        512 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

// Where the header and its area table lie in the level's data.
inline constexpr u32 kHeaderAt = 0, kAreasAt = 0x40, kClpsAt = 0x100;

class StageTest : public modeltest::ModelTest {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the level header (with `areas` area records, the given skybox id
    // and the collision file) into the level's data and names it level
    // `level`'s header.
    LevelHeader* write_level(int level, u8 areas, u32 skybox_id, bool with_kcl = true);
    // Sets the level bytes a boot starts from.
    void pending(int level, int current, u8 reason = 0, u8 versus = 0, u8 act = 1);
    // A Stage built as the seat builds it.
    Stage* build();

    static inline FixtureCart* cart = nullptr;
};

}  // namespace stagetest
