// The cap enemy's life through the core as the program links it: the class
// is registered and seated by the actor registry, created by id through the
// spawn gate, wears a cap whose model the cartridge's file system loads, shows
// in its character's icon list, is knocked into a timed death state by a
// player, drops its cap as a CAP actor and its coins, is set in the level
// part's flags, and leaves through the cleanup pass, whose slot-16 census runs
// its destructor: the icon leaves the list and the model file goes back. The
// CAP it dropped is the registry's real class, created and cleaned up the same
// way.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/seats/census.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/framework.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made_count;

using CapEnemyLife = enemy_world::World;

TEST_F(CapEnemyLife, FromSpawnThroughDefeatToTheCleanup) {
    enemy_world::on_low_stack([&] {
        std::memset(defeated_object_table(), 0, 16 * 4);
        static Vec3 at{3 * kWhole, 0, 0};
        auto* e = static_cast<dCapEnemy_c*>(
            static_cast<dActor_c*>(Actor::Spawn(enemy_world::kCapEnemyId, 0, &at, nullptr, 0, 21)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->spawnSlot, 21);
        const u32 serial = e->serialId;

        // A player of character 0 in the level.
        alignas(16) static u8 player_block[sizeof(Player)];
        auto* player = reinterpret_cast<Player*>(player_block);
        std::memset(static_cast<void*>(player), 0, sizeof(Player));
        player->profileId = kPlayerProfile;
        enemy_world::player_seat(0) = player;
        game_player_count_set(1);
        closest_player_cache() = {};

        // The cap: character 1 (alternate), its model from the cartridge; not
        // the player's.
        EXPECT_EQ(e->SetCap(4), 1);
        EXPECT_EQ(enemy_world::cap_files()[1].ref_count, 1);
        EXPECT_EQ(stage_words().capIcons[1].head.get(), &e->capIcon.view);

        // A player knocks it into the timed state: 10.0 up, a sixth of the
        // launch speed, away from the player.
        e->coinKind = 2;
        e->coinCount = 1;
        e->deathState = 7;
        EXPECT_EQ(e->RunDeathState(player, 0), 1);
        EXPECT_EQ(e->velocity.y, 0xA000);
        int frames = 0;
        while (e->RunStateAndMove(nullptr) == 0 && frames < 20) ++frames;
        EXPECT_EQ(frames, 7) << "the eighth frame ends the state";
        EXPECT_EQ(made_count(enemy_world::kCoinIds[1]), 2) << "count + 1 coins of kind 2";
        EXPECT_TRUE(defeated_object_table()[0] & (1u << 21)) << "it stays defeated in this level part";
        EXPECT_TRUE(e->shouldBeKilled);

        // Its cap drops as a CAP actor; the model file goes back.
        const Vec3 up{0, 20 * kWhole, 0};
        dActor_c* cap = e->DropCap(&up);
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->profileId, kCapProfile);
        EXPECT_EQ(cap->param, ((1u << 8) | 0x1012) & 0xFFF) << "the CAP keeps the low 12 bits of its parameter";
        EXPECT_NE(stage_words().capIcons[1].head.get(), &e->capIcon.view) << "the enemy's icon went with the cap";
        EXPECT_EQ(enemy_world::cap_files()[1].ref_count, 2) << "the enemy's and the CAP's";
        e->ReleaseCapFile();
        EXPECT_EQ(enemy_world::cap_files()[1].ref_count, 1);

        // The cleanup pass destroys it through its table's census.
        e->capIcon.Register(e, 1, 0, 0);
        const u32 censused = dtor_census_dispatches();
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        EXPECT_EQ(dtor_census_dispatches(), censused + 1);

        // The CAP it dropped is the registry's own class: created by its
        // InitResources as a lying cap of kind 18 (it stands still, 300
        // frames) with character 1's model and an icon of kind 3 in that list.
        const u32 cap_serial = cap->serialId;
        auto* lying = static_cast<daObjPelloCap_c*>(dActor_c::FindWithUniqueId(cap_serial));
        ASSERT_NE(lying, nullptr) << "the CAP was created";
        EXPECT_EQ(lying->kind, 18);
        EXPECT_EQ(lying->character, 1);
        EXPECT_EQ(lying->record, kCapLying);
        EXPECT_EQ(lying->timer, 300);
        EXPECT_EQ(enemy_world::cap_files()[1].ref_count, 1);
        ASSERT_EQ(stage_words().capIcons[1].head.get(), &lying->icon.view) << "only the cap is listed now";
        EXPECT_EQ(lying->icon.view.priority, 3);

        // It goes through the cleanup pass as well: the icon and the model go.
        const u32 before_cap = dtor_census_dispatches();
        lying->MarkForDestruction();
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(cap_serial), nullptr);
        EXPECT_EQ(dtor_census_dispatches(), before_cap + 1);
        EXPECT_EQ(stage_words().capIcons[1].head.get(), nullptr) << "every icon left with its owner";
        EXPECT_EQ(enemy_world::cap_files()[1].ref_count, 0);
        game_player_count_set(0);
    });
}

}  // namespace
