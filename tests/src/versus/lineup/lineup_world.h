// What the lineup tests share: the model fixture's heap and texture memory,
// small synthetic overlay tables for the lineup (start and jump tables, speeds,
// turn rates, pose bytes, its table and profile record, its state rows), the
// versus entry's globals as the scene would hold them, and every file
// reference of the lineup holding a synthetic file as if its archive had
// loaded it.
#pragma once

#include "src/versus/vs_entry_services.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "src/framework/process_create.h"
#include "src/level/level_objects_services.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "src/versus/vs_lineup_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/src/models/model_fixture.h"

namespace lineup {

// The synthetic overlay data and the versus globals the fakes answer with.
struct World {
    std::array<s32, 4> startXFew{-0x60000, -0x20000, 0x20000, 0x60000};
    std::array<s32, 20> startX{};
    std::array<s32, 4> jumpXFew{-0x30000, -0x10000, 0x10000, 0x30000};
    std::array<s32, 20> jumpX{};
    std::array<s32, 4> takeOffZ{-0x200000, -0x200000, -0x200000, -0x200000};
    std::array<s32, 4> topSpeed{0x40000, 0x40000, 0x40000, 0x40000};
    std::array<u16, 4> turnRate{0x1000, 0x1000, 0x1000, 0x1000};
    std::array<u32, 4> colour{0, 1, 2, 3};
    std::array<u8, 6> poseBytes{0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4};  // poses 0, 1, 2, 3 in turn
    std::array<s32, 3> surfacePosition{0, 0, -0x100000};
    std::array<s32, 2> fov{1401, 3849};
    std::array<s32, 3> up{0, 4096, 0};
    u32 footstep = 500;
    std::array<u32, 18> vtable{};
    std::array<u32, 18> vtableRom{};
    SpawnInfo spawn{};
    std::array<StateMemberFn, kRunnerStates> states{};
    std::array<u32, kRunnerStates> statesRom{};
    std::array<StateMemberFn, kRunnerWatchers> watchers{};
    std::array<u32, kRunnerWatchers> watchersRom{};
    std::array<StateMemberFn, 3> surface{};
    std::array<u32, 3> surfaceRom{};
    bool hosting = true;  // false: the build carries no overlay tables for hosting

    // The versus entry's globals, which the lineup reads through the entry.
    u8* joined = vs_globals().joined;
    u8* ordinal = vs_globals().ordinal;
    u8* winner = vs_globals().winners;
    u8& players = *vs_globals().playerCount;

    // The tables bound under their keys, as the overlay's data binds them.
    TestGameData data;
    void rebuild();
};

// What the runners asked of the sound and the particles (recorded at link).
struct Sounds {
    struct Played {
        int bank;  // 0, 2, or 1 for a character voice
        u32 id;
        u32 slot;  // the voice's slot
    };
    std::vector<Played> played;
    std::vector<u32> effects;
    int count(int bank, u32 id) const;
};
Sounds& sounds();
World& world();

// Slots 0..n-1 joined with ordinals in slot order.
void join(int n);

class LineupTest : public modeltest::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every lineup file reference holds a synthetic file: models the synthetic
    // BMD, animations a 40-frame BCA, texture animations the BTP; the picture
    // `surface` (the synthetic BMD unless given).
    void hold_files(const std::vector<u8>* surface = nullptr);
    // A lineup made by its factory under profile 346 with the parameter, its
    // InitResources run (its answer in `init`).
    UnknownVsEntry* make(u32 parameter, s32* init = nullptr);
    void step(UnknownVsEntry* e, int frames);
    std::vector<UnknownVsEntry*> made;
    std::vector<void*> cylinder;
};

}  // namespace lineup
