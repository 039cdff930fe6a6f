// The shell, created through the registry's row and stepped by the frame on a
// synthetic floor (plain ground on one side, a lava strip on the other): its
// start values by parameter, the ride, the kick and its slide, the grab, the
// blinking idle time a block gives it, and the removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/shell_services.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/actor_world.h"
#include "tests/support/player_states.h"

namespace {

using enemy_world::kWhole;

// The two shared model file records, bound under their key.
SharedFilePtr g_files[2];

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

struct Shells : enemy_world::World {
    void SetUp() override {
        World::SetUp();
        enemy_world::register_floor();
        actor_run_all() = 1;
        enemy_world::real_shells() = true;
        const u16 model = enemy_world::cart_file_id("obj/other.bmd");
        for (SharedFilePtr& h : g_files) h = {model, 0, 0, nullptr};
        files.bind("tarrak_shell.model_files", g_files);
        enemy_world::list_player(the_player(), 0x7500);
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        the_player()->position = {0, 0, 5000 * kWhole};
    }
    void TearDown() override {
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        for (SharedFilePtr& h : g_files)
            actor_world::release_all(&h);
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        files.clear();
        World::TearDown();
    }
    TestGameData files;
    static TarrakShell* spawn(u32 param, Vec3 at) {
        static Vec3 position;
        position = at;
        TarrakShell* s = nullptr;
        enemy_world::on_low_stack([&] {
            auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileTarrakShell, param, &position, nullptr, 0, 0xFFFF));
            if (!a) return;
            const u32 serial = a->serialId;
            ProcessManager::StepFrame();
            collider_list_head() = nullptr;
            s = static_cast<TarrakShell*>(dActor_c::FindWithUniqueId(serial));
        });
        return s;
    }
    // A shell settled on the floor, its touch delay run out.
    static TarrakShell* settled(u32 param, Vec3 at) {
        TarrakShell* s = spawn(param, at);
        if (s) frames(30);
        return s;
    }
    // The hit pass's record of the player's touch (this world has no stage).
    static void touch(TarrakShell* s, u32 flags) {
        s->bodyCyl.hitFlags = flags;
        s->bodyCyl.hitOwnerId = the_player()->serialId;
    }
    static void frames(int n) {
        enemy_world::on_low_stack([n] {
            for (int i = 0; i < n; ++i) {
                ProcessManager::StepFrame();
                // The frame's draw pass takes the shadows and the hit pass
                // the cylinders (this world has neither).
                collider_list_head() = nullptr;
                List_UnlinkAll();
            }
        });
    }
    static bool alive(u32 serial) {
        dActor_c* a = dActor_c::FindWithUniqueId(serial);
        return a && !a->shouldBeKilled && a->state != kProcessDying;
    }
};

constexpr u32 kBodyTouch = 0x400000;

}  // namespace

// The module's eight source pairs, holding (as the cartridge's data does)
// the cartridge's routine addresses, which the seat proves before it writes
// the host routines, bound for the whole program with those addresses.
namespace {
StateMemberFn g_source_pairs[8];
u32 g_source_words[8];
struct ShellSources {
    TestGameData data;
    ShellSources() {
        for (u32 i = 0; i < 8; ++i) {
            g_source_words[i] = 0x020F1000 + 0x40 * i;
            g_source_pairs[i] = {g_source_words[i], 0};
        }
        data.bind("tarrak_shell.state_pairs", g_source_pairs).bind("tarrak_shell.state_rom_words", g_source_words);
    }
} g_shell_sources;
}  // namespace

namespace {

TEST_F(Shells, TheRowsComeFromTheirSourcePairsAndHoldHostRoutines) {
    // Row r's enter and tick halves and the source pair each is copied from.
    const u32 source[4][2] = {{5, 1}, {3, 0}, {2, 4}, {6, 7}};
    std::vector<u32> words;
    for (u32 row = 0; row < 4; ++row) {
        const StateMemberFn* halves[2] = {&TarrakShell::State[row].init, &TarrakShell::State[row].main};
        for (u32 half = 0; half < 2; ++half) {
            const StateMemberFn& cell = *halves[half];
            EXPECT_TRUE(state_word_is_host_entry(cell.function)) << row << "/" << half;
            EXPECT_EQ(cell.adjustment, 0);
            // The seat wrote the same host routine into the pair it came from.
            EXPECT_EQ(g_source_pairs[source[row][half]].function, cell.function) << row << "/" << half;
            words.push_back(cell.function);
        }
    }
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::unique(words.begin(), words.end()), words.end()) << "eight routines";
}

TEST_F(Shells, TheParameterChoosesTheShellAndItsStartValues) {
    struct Case {
        u32 param;
        u8 file_sel, carry_mode;
        fx32 gravity;
        bool talkable;
    };
    const Case cases[] = {
        {0x00, 0, 0, -0x2000, false},
        {0x01, 1, 0, -0x2000, false},
        {0x10, 0, 1, 0, true},
        {0x11, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        TarrakShell* s = spawn(c.param, {0, 200 * kWhole, 0});
        ASSERT_NE(s, nullptr) << c.param;
        EXPECT_EQ(s->fileSel, c.file_sel) << c.param;
        EXPECT_EQ(s->carryMode, c.carry_mode) << c.param;
        EXPECT_EQ(s->CurrentRow(), u32(kShellIdle)) << c.param;
        EXPECT_EQ(s->bodyCyl.radius, 0x3C000) << c.param;
        EXPECT_EQ(s->bodyCyl.height, 0x46000) << c.param;
        EXPECT_EQ(s->bodyCyl.mask, 0xA083C0u) << c.param;
        EXPECT_EQ((s->bodyCyl.kind & 0x1000) != 0, c.talkable) << c.param;
        EXPECT_EQ((s->actorFlags & 0x80) != 0, c.talkable) << c.param;
        EXPECT_EQ(s->gravity, c.gravity) << c.param;
        EXPECT_EQ(s->terminalVelocity, -0x32000) << c.param;
        EXPECT_EQ(s->homePos.y, 200 * kWhole) << c.param;
        EXPECT_EQ(s->idleTimer, 0) << c.param;
        EXPECT_LT(s->delayCounter, 20) << "counting down from 20";
        EXPECT_EQ(g_files[c.file_sel].ref_count, 1) << c.param;
        s->MarkForDestruction();
        frames(3);
        EXPECT_EQ(g_files[c.file_sel].ref_count, 0) << "the file is given back";
    }
}

TEST_F(Shells, AShellWithoutItsModelIsNotCreated) {
    files.clear();  // no model file records
    TarrakShell* s = spawn(0, {0, 0, 0});
    const u32 serial = s ? s->serialId : 0;
    frames(2);
    EXPECT_FALSE(alive(serial));
}

TEST_F(Shells, AShellFallsOntoTheFloorAndStaysWhenNeverRidden) {
    TarrakShell* s = spawn(0, {0, 100 * kWhole, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    frames(60);
    EXPECT_TRUE(s->checker.IsOnGround());
    EXPECT_GT(s->position.y, -kWhole);
    EXPECT_LT(s->position.y, kWhole);
    frames(300);
    EXPECT_TRUE(alive(serial)) << "no idle time: it stays";
}

TEST_F(Shells, AnEarlyTouchIsIgnoredUntilTheDelayRunsOut) {
    TarrakShell* s = spawn(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    the_player()->position = s->position;
    touch(s, kBodyTouch);
    frames(1);
    EXPECT_EQ(s->rider.get(), nullptr);
    EXPECT_EQ(s->CurrentRow(), u32(kShellIdle));
}

TEST_F(Shells, APlayerRidesTheShellUntilItLeavesTheRide) {
    TarrakShell* s = settled(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    Player* p = the_player();
    p->position = s->position;
    touch(s, kBodyTouch);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellRide));
    EXPECT_EQ(s->rider.get(), p);
    EXPECT_EQ(p->mTarget.get(), s);
    EXPECT_TRUE(p->IsInState(ST_SHELL_RIDE));
    EXPECT_EQ(s->bodyCyl.radius, 0);
    EXPECT_EQ(s->bodyCyl.kind, 0x100002u);
    EXPECT_EQ(s->actorFlags & 3u, 0u);

    // It goes where its rider goes, turning 22.5 degrees a frame.
    p->position = {300 * kWhole, 0, 100 * kWhole};
    const u16 yaw = s->rotation[1];
    frames(1);
    EXPECT_EQ(s->position.x, 300 * kWhole);
    EXPECT_EQ(s->position.z, 100 * kWhole);
    EXPECT_EQ(u16(s->rotation[1] - yaw), 0x1000);
    EXPECT_EQ(s->idleTimer, 0) << "the idle time runs only when idle";

    // A second touch while ridden mounts nothing more.
    touch(s, kBodyTouch);
    frames(1);
    EXPECT_EQ(s->CurrentRow(), u32(kShellRide));

    // The rider leaves the ride: the shell goes up in smoke.
    p->ChangeState(ST_WALK);
    frames(1);
    EXPECT_FALSE(alive(serial));
}

TEST_F(Shells, TheRideSoundFollowsTheFloorAndRestartsOnlyWhenItChanges) {
    TarrakShell* s = settled(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    Player* p = the_player();
    p->position = s->position;
    touch(s, kBodyTouch);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellRide));
    struct Case {
        double x;
        u32 sound;
    };
    // Lava (kind 0 of the kill surface): 242 + 0; sand: 258; plain ground:
    // none, and a player in the air has none either.
    const Case cases[] = {{800, 242}, {820, 242}, {-800, 258}, {-820, 258}, {0, 0}, {800, 242}};
    u32 handle = 0;
    for (const Case& c : cases) {
        p->position = {fx32(c.x * kWhole), 0, 0};
        frames(1);
        EXPECT_EQ(s->rideSoundId, c.sound) << c.x;
        EXPECT_EQ(s->rideSound != 0, c.sound != 0) << c.x;
        if (c.x == 820 || c.x == -820) {
            EXPECT_EQ(s->rideSound, handle) << "the same sound goes on at " << c.x;
        } else if (c.sound) {
            EXPECT_NE(s->rideSound, handle) << "a new sound starts at " << c.x;
        }
        handle = s->rideSound;
    }
    p->mAirborne = 1;
    frames(1);
    EXPECT_EQ(s->rideSoundId, 0u);
    EXPECT_EQ(s->rideSound, 0u);
}

TEST_F(Shells, AShellWhoseRiderLetGoIsRemoved) {
    TarrakShell* s = settled(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    the_player()->position = s->position;
    touch(s, kBodyTouch);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellRide));
    TarrakShell::ReleaseRider(s);
    EXPECT_EQ(s->rider.get(), nullptr);
    frames(1);
    EXPECT_FALSE(alive(serial));
}

// The player ending its ride (its own end of the shell ride) lets go of the
// shell, which goes up in smoke.
TEST_F(Shells, APlayerEndingItsRideLetsGoOfTheShell) {
    TarrakShell* s = settled(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    the_player()->position = s->position;
    touch(s, kBodyTouch);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellRide));
    ASSERT_EQ(the_player()->mTarget.get(), s);
    the_player()->EndShellRide();
    EXPECT_EQ(s->rider.get(), nullptr);
    EXPECT_TRUE(the_player()->IsInState(ST_WALK));
    frames(1);
    EXPECT_FALSE(alive(serial));
    the_player()->mTarget = nullptr;
}

TEST_F(Shells, OnlyAnIdleShellWithoutOtherHitsIsMounted) {
    struct Case {
        u32 param;
        u32 flags;
        u32 row;
    };
    const Case cases[] = {
        {0x00, 0x20, kShellIdle},   // one of the other hits
        {0x00, 0x2000, kShellIdle},
        {0x10, kBodyTouch, kShellIdle},  // the grab shell is not ridden
        {0x00, kBodyTouch, kShellRide},
    };
    for (const Case& c : cases) {
        TarrakShell* s = settled(c.param, {0, 0, 0});
        ASSERT_NE(s, nullptr);
        the_player()->mTarget = nullptr;
        the_player()->ChangeState(ST_WALK);
        touch(s, c.flags);
        frames(1);
        EXPECT_EQ(s->CurrentRow(), c.row) << std::hex << c.flags;
        s->MarkForDestruction();
        frames(1);
    }
}

TEST_F(Shells, AnAttackKicksTheShellWhichSlidesAndHurtsPlayers) {
    TarrakShell* s = settled(1, {-400 * kWhole, 0, 0});
    ASSERT_NE(s, nullptr);
    Player* p = the_player();
    p->position = s->position;
    p->rotation[1] = 0x4000;  // facing +x
    touch(s, 0x100);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellSlide));
    EXPECT_EQ(s->launchYaw, 0x4000);
    EXPECT_EQ(s->motionAngle[1], 0x4000);
    EXPECT_EQ(s->horzSpeed, 0x1E000);
    EXPECT_EQ(s->gravity, -0x2000);
    EXPECT_EQ(s->slideCyl.radius, 0x28000);
    EXPECT_EQ(s->slideCyl.height, 0x3C000);
    EXPECT_EQ(s->slideCyl.kind, 0x102002u);
    const fx32 x = s->position.x;
    const u16 yaw = s->rotation[1];
    frames(2);
    EXPECT_GT(s->position.x, x + 50 * kWhole) << "30 a frame along +x";
    EXPECT_EQ(u16(s->rotation[1] - yaw), 0x2000);

    // A further attack changes nothing of the slide.
    p->rotation[1] = 0;
    touch(s, 0x40);
    frames(1);
    EXPECT_EQ(s->launchYaw, 0x4000);
    EXPECT_EQ(p->mLastDamage, 0) << "an attacker is not hurt";

    // A plain touch of the sliding shell hurts: one unit, knocked back at 12.0
    // away from the shell.
    p->position = {s->position.x + 20 * kWhole, 0, 0};
    touch(s, kBodyTouch);
    frames(1);
    EXPECT_EQ(p->mLastDamage, 1);
    EXPECT_EQ(p->horzSpeed, 0xC000);
    EXPECT_EQ(p->motionAngle[1], 0x4000) << "away from the shell, along +x";
}

TEST_F(Shells, ASlidingShellIsRemovedAtAWall) {
    TarrakShell* s = settled(1, {-700 * kWhole, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    the_player()->position = s->position;
    the_player()->rotation[1] = 0xC000;  // facing -x, toward the wall
    touch(s, 0x200);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellSlide));
    frames(3);
    EXPECT_TRUE(alive(serial)) << "not there yet";
    frames(5);
    EXPECT_FALSE(alive(serial));
}

TEST_F(Shells, AnIdleShellPushedIntoTheWallStopsFalling) {
    TarrakShell* s = settled(0, {-860 * kWhole, 0, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->checker.HasContactFlag8()) << "40 from the wall with a radius of 40";
    EXPECT_EQ(s->gravity, 0);
    EXPECT_EQ(s->velocity.y, 0);
}

TEST_F(Shells, ASlidingShellIsRemovedOnTheLavaStrip) {
    TarrakShell* s = settled(1, {400 * kWhole, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    the_player()->position = s->position;
    the_player()->rotation[1] = 0x4000;
    touch(s, 0x200);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellSlide));
    frames(15);  // 200 units to the strip at 30 a frame
    EXPECT_FALSE(alive(serial));
}

TEST_F(Shells, AnIdleShellOnTheLavaStripIsRemovedButARiddenOneIsNot) {
    TarrakShell* idle = spawn(0, {800 * kWhole, 20 * kWhole, 0});
    ASSERT_NE(idle, nullptr);
    const u32 serial = idle->serialId;
    frames(20);
    EXPECT_FALSE(alive(serial));

    TarrakShell* ridden = settled(0, {500 * kWhole, 0, 0});
    ASSERT_NE(ridden, nullptr);
    Player* p = the_player();
    p->position = ridden->position;
    touch(ridden, kBodyTouch);
    frames(1);
    ASSERT_EQ(ridden->CurrentRow(), u32(kShellRide));
    p->position = {800 * kWhole, 0, 0};
    frames(10);
    EXPECT_TRUE(alive(ridden->serialId)) << "ridden over lava";
}

TEST_F(Shells, TheGrabShellIsCarriedOnceThePlayerAcceptsIt) {
    TarrakShell* s = settled(0x10, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    the_player()->position = s->position;
    // Not accepted (the player is in no state that takes things): it stays idle.
    touch(s, 0x1000);
    frames(1);
    EXPECT_EQ(s->CurrentRow(), u32(kShellIdle));
    EXPECT_EQ(the_player()->mHeldObj.get(), nullptr);
    // A player punching takes what offers itself; a touch without the grab
    // bit offers nothing.
    the_player()->mCurrentState = player_state_object_by_index(ST_PUNCH);
    touch(s, kBodyTouch);
    frames(1);
    EXPECT_EQ(s->CurrentRow(), u32(kShellIdle));
    EXPECT_EQ(the_player()->mHeldObj.get(), nullptr);

    touch(s, 0x1000);
    frames(1);
    ASSERT_EQ(s->CurrentRow(), u32(kShellCarried));
    EXPECT_EQ(the_player()->mHeldObj.get(), s) << "the player holds it";
    EXPECT_EQ(s->rider.get(), the_player());
    EXPECT_FALSE(s->bodyCyl.kind & 0x4);
    EXPECT_TRUE(s->bodyCyl.kind & 0x2);
    // Kept while its carrier marks it; let go, it goes up in smoke.
    s->actorFlags |= 0x100;
    frames(5);
    EXPECT_TRUE(alive(serial));
    s->actorFlags &= ~0x100u;
    frames(1);
    EXPECT_FALSE(alive(serial));
}

TEST_F(Shells, AShellFromABlockBlinksForItsLast44FramesThenGoes) {
    TarrakShell* s = spawn(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    const u32 serial = s->serialId;
    shell_timer_set(s, 60);
    EXPECT_EQ(s->idleTimer, 60);
    std::vector<int> hidden;
    enemy_world::on_low_stack([&] {
        for (int frame = 0; frame < 70 && alive(serial); ++frame) {
            frames(1);
            if (!alive(serial)) break;
            if (!s->IsDrawn()) hidden.push_back(s->idleTimer);
        }
    });
    EXPECT_FALSE(alive(serial)) << "gone once the idle time ran out";
    std::vector<int> odd;
    for (int t = 43; t >= 1; t -= 2) odd.push_back(t);
    EXPECT_EQ(hidden, odd) << "hidden on the odd frames of the last 44 only";
}

TEST_F(Shells, AHeldShellIsNotDrawn) {
    TarrakShell* s = spawn(0, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsDrawn());
    s->actorFlags |= 0x40000;
    EXPECT_FALSE(s->IsDrawn());
}

TEST_F(Shells, TheEatAnswerSpitsTheRideableShellAndSwallowsTheOthers) {
    struct Case {
        u32 param;
        s32 answer;
    };
    for (const Case& c : {Case{0x00, 6}, Case{0x01, 5}, Case{0x10, 6}, Case{0x11, 5}}) {
        TarrakShell* s = spawn(c.param, {0, 0, 0});
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(slot_call<slot::OnDinnetTryEat>(static_cast<dActor_c*>(s), the_player()), c.answer) << c.param;
        s->MarkForDestruction();
        frames(1);
    }
}

}  // namespace
