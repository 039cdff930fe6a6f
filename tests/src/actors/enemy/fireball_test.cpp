// The fireball, created through the registry's own row and stepped by the
// frame: it turns toward the closest player only once it has reached its
// cruise speed, kind 3 keeps its launch yaw, and a player in a protected state
// is neither burned nor stops it.
#include <gtest/gtest.h>

#include "qvo/backup/backup_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/fireball.h"
#include "src/actors/enemy/gorrak.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "tests/src/actors/enemy/course_scene.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

alignas(16) u8 g_fire_player[sizeof(Player)];
// The cap unlock bits are the active save record's.
void set_unlocked(u32 bits) { reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = bits; }
Player* player() { return reinterpret_cast<Player*>(g_fire_player); }

struct Fireballs : enemy_world::World {
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        enemy_world::list_player(player(), 0x7500);
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
        player()->position = {1000 * kWhole, 0, 0};  // to the fireball's +x
        set_unlocked(0);
    }
    void TearDown() override {
        set_unlocked(0);
        closest_player_cache() = {};
        actor_run_all() = 0;
        course_scene::leave_lists();
        World::TearDown();
    }
    // A fireball launched level along +z with a cruise speed (the spawner's part).
    static Fireball* launch(u32 kind, fx32 cruise) {
        static Vec3 at;
        static u16 angles[3];
        at = {0, 0, 0};
        auto* f = static_cast<Fireball*>(
            static_cast<dActor_c*>(Actor::Spawn(kFireballProfile, kind, &at, angles, -1, 0xFFFF)));
        if (!f) return nullptr;
        f->cruiseSpeed = cruise;
        course_scene::step_frame();
        return f;
    }
};

TEST_F(Fireballs, HomingStartsAtCruiseSpeedAndKind3KeepsItsLaunchYaw) {
    for (const u32 kind : {0u, 1u, 3u}) {
        SCOPED_TRACE(kind);
        enemy_world::on_low_stack([&] {
            Fireball* f = launch(kind, 20 * kWhole);
            ASSERT_NE(f, nullptr);
            int frames = 1;
            while (f->horzSpeed < f->cruiseSpeed) {
                EXPECT_EQ(f->motionAngle[1], 0) << frames;
                course_scene::step_frame();
                ASSERT_LT(++frames, 40);
            }
            for (int i = 0; i < 10; ++i) course_scene::step_frame();
            if (kind == 3) EXPECT_EQ(f->motionAngle[1], 0);
            else EXPECT_GE(f->motionAngle[1], 9 * 512);  // turning toward +x by 512 a frame
            f->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(Fireballs, AProtectedPlayerIsNotBurnedAndTheFireballFliesOn) {
    enemy_world::on_low_stack([&] {
        Fireball* f = launch(1, 20 * kWhole);
        ASSERT_NE(f, nullptr);
        const u32 serial = f->serialId;
        player()->mInvincibleTimer = 100;
        f->cylinder.hitFlags = 1;
        f->cylinder.hitOwnerId = player()->serialId;
        course_scene::step_frame();
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), f);
        EXPECT_EQ(player()->mNextState.get(), nullptr);
        // Unprotected, the touch burns the player and the fireball is gone.
        player()->mInvincibleTimer = 0;
        f->cylinder.hitFlags = 1;
        f->cylinder.hitOwnerId = player()->serialId;
        course_scene::step_frame();
        EXPECT_NE(player()->mNextState.get(), nullptr);
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

TEST_F(Fireballs, AtItsRangeAKindZeroFireballLeavesACapOnlyAmongTheUnlockedOnes) {
    struct Case {
        u32 unlocked;
        int caps;
        u32 param;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0b010, 1, 1 * 256 + 11}, Case{0b100, 1, 2 * 256 + 11}}) {
        SCOPED_TRACE(c.unlocked);
        enemy_world::on_low_stack([&] {
            static Vec3 at;
            at = {0, 0, 0};
            auto* villain = static_cast<Gorrak*>(Actor::Spawn(279, 0, &at, nullptr, -1, 0xFFFF));
            ASSERT_NE(villain, nullptr);
            EXPECT_EQ(villain->capOut, 0);
            EXPECT_EQ(villain_cap_byte(player()), nullptr) << "only the villain has the byte";
            set_unlocked(c.unlocked);
            player()->param = 3;
            enemy_world::made().clear();
            Fireball* f = launch(0, 100 * kWhole);
            ASSERT_NE(f, nullptr);
            const u32 serial = f->serialId;
            for (int i = 0; i < 200 && dActor_c::FindWithUniqueId(serial); ++i) course_scene::step_frame();
            EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);  // burst at its range
            EXPECT_EQ(enemy_world::made_count(269), c.caps);
            EXPECT_EQ(villain->capOut, c.caps ? 1 : 0);
            if (c.caps) {
                for (const enemy_world::Made& m : enemy_world::made())
                    if (m.id == 269) EXPECT_EQ(m.actor->param, c.param);
            }
            // Everything it left (the villain, a cap, coins) gone through its
            // own clean-up before the next case.
            for (ActorListNode* n = actor_list_head(); n; n = n->next.get())
                if (dActor_c* a = n->owner.get(); a && a->profileId != 191) a->MarkForDestruction();
            course_scene::step_frame();
            course_scene::step_frame();
        });
    }
}

}  // namespace
