// The words a level boot starts from: player 0's health full whatever it was,
// and, for a boot without spawn only, the creation globals' profile id cleared
// and row 0 of the profile table the host's own record.
#include <gtest/gtest.h>

#include "hal/level/level_boot.h"
#include "hosting/actors/actor_services.h"
#include "src/framework/process_create.h"
#include "src/player/player_services.h"

namespace {

// The row a spawn left (static: the table's rows are 32-bit words).
SpawnInfo spawned_row = {};

struct LevelBootGlobals : ::testing::Test {
    void SetUp() override {
        *game_player_health(0) = 0x123;
        *game_player_health(1) = 0x345;
        create_globals().profileId = 332;
        profile_table().get()[0] = &spawned_row;
    }
    void TearDown() override { profile_table().get()[0] = nullptr; }
};

TEST_F(LevelBootGlobals, ASpawningBootFillsPlayerZerosHealthOnly) {
    level_boot_prepare_globals(1);
    EXPECT_EQ(*game_player_health(0), 0x800);
    EXPECT_EQ(*game_player_health(1), 0x345) << "the other players keep theirs";
    EXPECT_EQ(create_globals().profileId, 332);
    EXPECT_EQ(profile_table().get()[0].get(), &spawned_row);
}

TEST_F(LevelBootGlobals, ABootWithoutSpawnPutsTheHostsProfileInRowZero) {
    level_boot_prepare_globals(0);
    EXPECT_EQ(*game_player_health(0), 0x800);
    EXPECT_EQ(create_globals().profileId, 0);
    EXPECT_EQ(profile_table().get()[0].get(), host_profile_record());
    EXPECT_EQ(host_profile_record()->factory.raw, 0u) << "the host makes its Player itself";
}

}  // namespace
