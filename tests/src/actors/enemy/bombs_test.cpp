// The walking bomb, the cannon and the water bomb, created through the
// registry's rows and stepped by the frame on a small synthetic mesh: what the
// bomb notices, its explosion on water, the respawn of a level bomb; the
// automatic cannon's countdown and shot, the player cannon's ride and its
// sinking back, the walking bomb carried into it; the water bomb's three
// bounces and burst, the dropper, and the straight flight of a cannon shot;
// a swallowed bomb's coin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/walking_bomb.h"
#include "src/actors/common/water_bomb.h"
#include "src/camera/camera.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"

namespace {

using enemy_world::kWhole;

constexpr u16 kPlayerSerial = 0x7500;
constexpr u16 kCoin = 288;

// Exactly the table's entries on the heap: a read past them is caught.
std::vector<fx32>* g_throw_speed = nullptr;
std::vector<fx32>* g_throw_rise = nullptr;
std::vector<u16>* g_fragment_yaws = nullptr;

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

fx32 fx(double v) { return fx32(std::lround(v * 4096.0)); }

// A flat floor at y = 0 over [-2000, 2000] in x and z (water with `water`),
// and with `wall` a wall facing -z at z = 500, from y = -100 to 3000.
void install_mesh(bool water, bool wall) {
    std::vector<kcl_fixture::Tri> t;
    const double f0[3] = {-2000, 0, -2000}, f1[3] = {-2000, 0, 2000}, f2[3] = {2000, 0, 2000},
                 f3[3] = {2000, 0, -2000};
    kcl_fixture::quad(&t, f0, f1, f2, f3, 1);
    if (wall) {
        const double w0[3] = {-2000, -100, 500}, w1[3] = {-2000, 3000, 500}, w2[3] = {2000, 3000, 500},
                     w3[3] = {2000, -100, 500};
        kcl_fixture::quad(&t, w0, w1, w2, w3, 0);
    }
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -4096;
    o.size_log2 = 13;
    o.top_shift = 10;
    const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    // Attribute 1: the floor, water when asked (bit 5 of the low word).
    auto* clps = static_cast<ClpsTable*>(low_map(sizeof(ClpsTable) + sizeof(CLPS)));
    std::memcpy(clps->magic, "CLPS", 4);
    clps->entrySize = sizeof(CLPS);
    clps->entryCount = 2;
    clps->entries[0] = {kClpsDefaultLow, kClpsDefaultHigh};
    CLPS floor{kClpsDefaultLow | (water ? 0x20u : 0u), kClpsDefaultHigh};
    std::memcpy(&clps->entries[1], &floor, sizeof floor);
    auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(block), clps);
    dBgW::Register(mesh, nullptr);
}

struct Bombs : enemy_world::World {
    TestGameData data;
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        enemy_world::real_bombs() = true;
        g_throw_speed = new std::vector<fx32>{fx(10), fx(20), fx(30), fx(40), fx(50)};
        g_throw_rise = new std::vector<fx32>{fx(5), fx(10), fx(15), fx(20), fx(25)};
        g_fragment_yaws = new std::vector<u16>{0, 0x3333, 0x6666, 0x9999, 0xCCCC};
        data.bind("walking_bomb.throw_speeds", g_throw_speed->data(), g_throw_speed->size() * sizeof(fx32))
            .bind("walking_bomb.throw_vertical_speeds", g_throw_rise->data(), g_throw_rise->size() * sizeof(fx32))
            .bind("water_bomb.fragment_yaws", g_fragment_yaws->data(), g_fragment_yaws->size() * sizeof(u16));
        enemy_world::list_player(the_player(), kPlayerSerial);
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        game_level_words().versus_mode = 0;
        place_player(0, 0, 5000);
    }
    void TearDown() override {
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        data.clear();
        delete g_throw_speed;
        delete g_throw_rise;
        delete g_fragment_yaws;
        g_throw_speed = g_throw_rise = nullptr;
        g_fragment_yaws = nullptr;
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        game_level_words().versus_mode = 0;
        World::TearDown();
    }
    static void place_player(double x, double y, double z) {
        the_player()->position = {fx(x), fx(y), fx(z)};
        closest_player_cache().closest = the_player();
    }
    template <class T> static T* spawn(u16 id, u32 param, Vec3 at, u16 yaw = 0) {
        static Vec3 position;
        static u16 rotation[3];
        position = at;
        rotation[0] = rotation[2] = 0;
        rotation[1] = yaw;
        dActor_c* a = nullptr;
        enemy_world::on_low_stack(
            [&a, id, param] { a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, rotation, 0, 0xFFFF)); });
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        frames(1);
        return static_cast<T*>(dActor_c::FindWithUniqueId(serial));
    }
    // One frame of the process lists; the registered cylinders are consumed
    // as the hit pass does (this world has no stage: touches are put by hand).
    static void frames(int n) {
        enemy_world::on_low_stack([n] {
            for (int i = 0; i < n; ++i) {
                ProcessManager::StepFrame();
                collider_list_head() = nullptr;
                // The closest player is looked up afresh each frame; this
                // world has one.
                closest_player_cache().closest = the_player();
            }
        });
    }
    static bool alive(u32 serial) {
        dActor_c* a = dActor_c::FindWithUniqueId(serial);
        return a && !a->shouldBeKilled && a->state != kProcessDying;
    }
    static std::vector<WaterBomb*> water_bombs(s32 kind) {
        std::vector<WaterBomb*> out;
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileWaterBomb, nullptr); a;
             a = dActor_c::FindWithActorId(kProfileWaterBomb, a)) {
            auto* w = static_cast<WaterBomb*>(static_cast<dEnemyBase_c*>(a));
            if (!a->shouldBeKilled && a->state != kProcessDying && w->kind == kind) out.push_back(w);
        }
        return out;
    }
    static void touch(dCc_c* cylinder, u32 flags) {
        cylinder->hitFlags = flags;
        cylinder->hitOwnerId = kPlayerSerial;
    }
};

// ---- The walking bomb ----

// A player 300 units away is noticed only inside the 45 degrees either side
// of the bomb's facing: it lights its fuse and hops; behind it, nothing.
TEST_F(Bombs, OnlyAPlayerInFrontIsNoticed) {
    struct Case {
        const char* name;
        double degrees;  // from the bomb's facing (+z)
        bool noticed;
    };
    const Case cases[] = {
        {"ahead", 0, true},        {"30 degrees right", 30, true}, {"40 degrees left", -40, true},
        {"50 degrees right", 50, false}, {"beside", 90, false},     {"behind", 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 0, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->target.get(), nullptr);
        const double r = c.degrees * M_PI / 180.0;
        place_player(300 * std::sin(r), 0, 300 * std::cos(r));
        frames(1);
        EXPECT_EQ(b->target.get() == the_player(), c.noticed);
        EXPECT_EQ(b->fuse != 0, c.noticed);
        EXPECT_EQ(b->move == kBombHop, c.noticed);
        b->MarkForDestruction();
        place_player(0, 0, 5000);
        frames(1);
    }
}

// A lit bomb that lands on water explodes on the landing frame, long before
// its fuse runs out (a runner leaves no home bomb: it is gone, its coin out);
// on a dry floor it lands and runs on.
TEST_F(Bombs, ALitBombLandingInWaterExplodesAtOnce) {
    for (bool water : {true, false}) {
        SCOPED_TRACE(water ? "water" : "dry floor");
        collision_world_reset_for_tests();
        install_mesh(water, false);
        const int coins_before = enemy_world::made_count(kCoin);
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 3, {0, fx(60), 0});
        ASSERT_NE(b, nullptr);
        const u32 serial = b->serialId;
        walking_bomb_light(b, the_player(), kBombFuseLit);
        int frames_run = 0;
        while (alive(serial) && !b->checker.IsOnGround() && frames_run < 40) {
            frames(1);
            ++frames_run;
        }
        ASSERT_LT(frames_run, 40) << "the bomb never came down";
        if (water) {
            EXPECT_FALSE(alive(serial));
            EXPECT_EQ(enemy_world::made_count(kCoin), coins_before + 1) << "the carried coin drops out";
        } else {
            ASSERT_TRUE(alive(serial));
            EXPECT_GT(b->fuse, 100);
            frames(5);
            EXPECT_TRUE(alive(serial));
            EXPECT_EQ(enemy_world::made_count(kCoin), coins_before);
            b->MarkForDestruction();
            frames(1);
        }
    }
}

// A level bomb that exploded waits hidden at home; it comes back only once no
// player is within 2000 units and it is out of view (or in versus mode).
TEST_F(Bombs, ALevelBombRespawnsOnlyWhenCulledAndNoPlayerNear) {
    struct Case {
        const char* name;
        double distance;
        bool culled;
        bool versus;
        bool back;
    };
    const Case cases[] = {
        {"near and culled", 1500, true, false, false},
        {"just inside 2000 and culled", 1999, true, false, false},
        {"far but in view", 2500, false, false, false},
        {"far and culled", 2500, true, false, true},
        {"far in versus mode", 2500, false, true, true},
        {"near in versus mode", 1500, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 0, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        const u32 serial = b->serialId;
        // Drawn only in view, as its profile says; in view or not by the
        // clip range.
        b->actorFlags |= kActorNoDrawFar;
        dActor_c::SetClipRanges(b, 0, 0, c.culled ? -64 : 0x7FFFFFF, 0);
        place_player(0, 0, 1000);
        walking_bomb_light(b, the_player(), 2);
        frames(1);
        ASSERT_TRUE(alive(serial)) << "a level bomb stays after its explosion";
        ASSERT_EQ(b->move, kBombHidden);
        EXPECT_EQ(b->visible, 0);
        EXPECT_EQ(b->position.x, 0);
        game_level_words().versus_mode = c.versus ? 1 : 0;
        place_player(0, 0, c.distance);
        frames(2);
        EXPECT_EQ(b->visible != 0, c.back);
        EXPECT_EQ(b->move != kBombHidden, c.back);
        game_level_words().versus_mode = 0;
        b->MarkForDestruction();
        place_player(0, 0, 5000);
        frames(1);
    }
}

// The hold offset is chosen by the holder's parameter byte 2: an index past
// the four offsets is refused with one line (and the first one used).
TEST_F(Bombs, AHoldOffsetPastTheTableIsRefused) {
    const Vec3 third = daBmb_c::HoldOffset(2);
    EXPECT_EQ(third.x, 43 * kWhole);
    EXPECT_EQ(third.y, -10 * kWhole);
    EXPECT_EQ(third.z, -20 * kWhole);
    testing::internal::CaptureStderr();
    const Vec3 past = daBmb_c::HoldOffset(200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(past.x, 28 * kWhole);
    EXPECT_EQ(past.z, 40 * kWhole);
    EXPECT_NE(err.find("[walking bomb] hold offset 200 is past the 4 of the table"), std::string::npos) << err;
}

// A player's grab touch takes the bomb into the holder's hands with its fuse
// lit, toward the hold offset of the holder's parameter byte 2, which the
// bomb's offset closes on by half the way a frame; a bomb in the last frames
// of its fuse cannot be taken.
TEST_F(Bombs, AGrabTakesTheBombWithItsFuseLit) {
    // The grab is the player's own pick-up: a swimming giant takes what
    // offers itself (actor flag 0x80) and keeps its state.
    the_player()->mCurrentState = player_state_object_by_index(ST_SWIM);
    the_player()->mGiantForm = 1;
    struct Case {
        u16 fuse;
        bool offers;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{0, false}}) {
        const u16 fuse = c.fuse;
        SCOPED_TRACE(testing::Message() << fuse << (c.offers ? " offered" : " not offered"));
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 1, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        if (c.offers) b->actorFlags |= 0x80;
        place_player(0, 0, 1500);
        the_player()->param = 3 << 16;
        the_player()->mHeldObj = nullptr;
        b->fuse = fuse;
        touch(&b->cylinder, 0x1000);
        frames(1);
        const bool taken = fuse == 0 && c.offers;
        EXPECT_EQ(the_player()->mHeldObj.get() == b, taken) << "in the player's hands";
        EXPECT_EQ(b->move == kBombHeld, taken);
        EXPECT_EQ(b->holder.get() == the_player(), taken);
        if (taken) {
            EXPECT_EQ(b->fuse, kBombFuseLit);
            EXPECT_EQ(b->cylinder.kind & 6u, 2u) << "flag 4 cleared, 2 set";
            EXPECT_EQ(b->holdTarget.x, 48 * kWhole);
            EXPECT_EQ(b->holdTarget.y, -30 * kWhole);
            EXPECT_EQ(b->holdTarget.z, 60 * kWhole);
            // The holder's pick-up holds it (the player's part of the grab);
            // each held frame then halves what is left, never overshooting.
            b->actorFlags |= kEnemyHeld;
            s64 left = std::abs(s64(b->holdTarget.x) - b->holdOffset.x);
            for (int n = 0; n < 40 && b->move == kBombHeld; ++n) {
                frames(1);
                const s64 now = std::abs(s64(b->holdTarget.x) - b->holdOffset.x);
                EXPECT_LE(now, left / 2 + 4) << n;
                EXPECT_LE(b->holdOffset.x, b->holdTarget.x) << n;
                left = now;
            }
            EXPECT_EQ(b->holdOffset.x, b->holdTarget.x);
            EXPECT_EQ(b->holdOffset.y, b->holdTarget.y);
        }
        the_player()->param = 0;
        the_player()->mHeldObj = nullptr;
        b->MarkForDestruction();
        frames(1);
    }
    the_player()->mCurrentState = nullptr;
    the_player()->mGiantForm = 0;
}

// A kick throws the bomb at the thrower's power's speeds; a power past the
// five of the throw table is refused with one line and reads nothing past it.
TEST_F(Bombs, AThrowPowerPastTheTableIsRefused) {
    for (u32 power : {3u, 7u}) {
        SCOPED_TRACE(power);
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 1, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        place_player(0, 0, 1500);
        the_player()->param = power << 16;
        touch(&b->cylinder, 0x100);
        testing::internal::CaptureStderr();
        frames(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b->move, kBombThrown);
        if (power < 5) {
            EXPECT_EQ(b->velocity.y, (*g_throw_rise)[power]);
            EXPECT_EQ(b->horzSpeed, (*g_throw_speed)[power]);
            EXPECT_EQ(err.find("[walking bomb]"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find("[walking bomb] thrower power 7 is past the 5 of the throw table"), std::string::npos)
                << err;
        }
        the_player()->param = 0;
        b->MarkForDestruction();
        frames(1);
    }
}

// A bomb swallowed with its coin pays one coin and one health unit, then
// goes home; one without a coin (kind 4) pays nothing and is gone.
TEST_F(Bombs, ASwallowedBombWithItsCoinPaysACoinAndHealth) {
    for (u32 kind : {0u, 4u}) {
        SCOPED_TRACE(kind);
        auto* b = spawn<daBmb_c>(kProfileWalkingBomb, kind, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        const u32 serial = b->serialId;
        *player_coin_count(0) = 0;
        *game_player_health(0) = 0x200;
        enemy_world::on_low_stack([b] { slot_call<slot::OnTurnIntoEgg>(static_cast<dActor_c*>(b), the_player()); });
        EXPECT_EQ(*player_coin_count(0), kind == 0 ? 1 : 0);
        EXPECT_EQ(*game_player_health(0), kind == 0 ? 0x300 : 0x200);
        frames(1);
        if (kind == 0) {
            EXPECT_TRUE(alive(serial));
            EXPECT_EQ(b->move, kBombHidden);
            b->MarkForDestruction();
        } else {
            EXPECT_FALSE(alive(serial));
        }
        frames(1);
    }
}

// ---- The cannon ----

// The firing countdown runs without a player in range, but the shot (at 60)
// and the return to aiming (at 0) wait for a player within 2048 units.
TEST_F(Bombs, TheCountdownRunsWithoutAPlayerButFiresOnlyWithOneInRange) {
    auto* c = spawn<Cannon>(kProfileCannon, 0, {0, 0, 0});
    ASSERT_NE(c, nullptr);
    place_player(0, 0, 3000);
    int n = 0;
    while (c->mode != kCannonFire && n++ < 100) frames(1);
    ASSERT_EQ(c->mode, kCannonFire);
    EXPECT_EQ(c->counter, 120);
    frames(130);
    EXPECT_EQ(c->counter, 0) << "the countdown ran down without a player";
    EXPECT_EQ(c->mode, kCannonFire) << "and waits at 0";
    EXPECT_TRUE(water_bombs(kWaterShot).empty()) << "no shot without a player in range";
    place_player(0, 0, 1500);
    frames(1);
    EXPECT_EQ(c->mode, kCannonAim) << "a player in range: back to aiming";
    n = 0;
    while (c->mode != kCannonFire && n++ < 100) frames(1);
    ASSERT_EQ(c->mode, kCannonFire);
    frames(59);
    EXPECT_EQ(c->counter, 61);
    EXPECT_TRUE(water_bombs(kWaterShot).empty());
    frames(1);
    const std::vector<WaterBomb*> shots = water_bombs(kWaterShot);
    ASSERT_EQ(shots.size(), 1u) << "one shot at 60";
    EXPECT_EQ(shots[0]->position.y, c->position.y + fx(128) + shots[0]->velocity.y);
    EXPECT_LT(c->recoilSpeed, 0);
}

// A player carrying a walking bomb into the player cannon detonates the bomb
// and is not taken in.
TEST_F(Bombs, APlayerCarryingABombDetonatesItAndIsNotTakenIn) {
    auto* c = spawn<Cannon>(kProfileCannon, 2, {0, fx(1000), 0});
    auto* b = spawn<daBmb_c>(kProfileWalkingBomb, 0, {fx(900), 0, 0});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(c->mode, kCannonWaitPlayer);
    place_player(0, 1000, 0);
    the_player()->mHeldObj = b;
    touch(&c->cylinder, 0x400000);
    frames(1);
    EXPECT_EQ(b->move, kBombHidden) << "the bomb exploded";
    EXPECT_EQ(b->visible, 0);
    EXPECT_EQ(c->mode, kCannonWaitPlayer);
    EXPECT_EQ(c->player.get(), nullptr);
    EXPECT_FALSE(the_player()->IsInState(ST_CANNON));
    the_player()->mHeldObj = nullptr;
}

// The player cannon rises out of its pit with a player, turns and aims; after
// the shot it sinks back to 480 units below its placed height (base - 400) and
// waits for the next player.
TEST_F(Bombs, ThePlayerCannonSinksBackToBaseMinus400) {
    static const u16 turned[3] = {0, 0, 0x2000};
    static Vec3 at;
    at = {0, fx(1000), 0};
    Cannon* c = nullptr;
    enemy_world::on_low_stack([&c] {
        c = static_cast<Cannon*>(static_cast<dActor_c*>(Actor::Spawn(kProfileCannon, 2, &at, turned, 0, 0xFFFF)));
    });
    ASSERT_NE(c, nullptr);
    // The local player's camera takes the cannon's targets: the view from
    // behind for the ride, the first-person scope for the aim.
    level_object_state().camera = Camera::Create();
    auto* camera = static_cast<Camera*>(level_object_state().camera.get());
    ASSERT_NE(camera, nullptr);
    frames(1);
    const fx32 base = fx(1000 - 80);
    EXPECT_EQ(c->position.y, base - fx(400));
    place_player(0, 1000, 0);
    touch(&c->cylinder, 0x400000);
    frames(1);
    ASSERT_EQ(c->mode, kCannonCarry);
    EXPECT_TRUE(the_player()->IsInState(ST_CANNON));
    EXPECT_EQ(camera->mState.get(), camera_state(9)) << "the ride's view from behind";
    int n = 0;
    while (c->sequence < 3 && n++ < 200) frames(1);
    ASSERT_EQ(c->sequence, 3);
    EXPECT_EQ(camera->mState.get(), camera_state(12)) << "the aim's scope";
    EXPECT_EQ(c->position.y, base);
    EXPECT_EQ(c->rotation[1], 0x2000) << "turned to its placed direction";
    EXPECT_EQ(the_player()->mStep, 1) << "the player aims";
    EXPECT_EQ(the_player()->position.y, base + fx(208));
    // The player fires (its own cannon state leaves aiming).
    the_player()->mStep = 2;
    n = 0;
    while (c->mode == kCannonCarry && n++ < 200) frames(1);
    ASSERT_EQ(c->mode, kCannonWaitPlayer);
    EXPECT_EQ(c->position.y, base - fx(400));
    EXPECT_EQ(c->player.get(), nullptr);
    EXPECT_EQ(c->cylinder.kind & 1, 0u) << "the cylinder is enabled again";
    EXPECT_EQ(c->rotation[1], c->restYaw);
    level_object_state().camera = nullptr;
}

// ---- The water bomb ----

// A falling bomb bounces toward the player; the third landing squashes it
// deeper and bursts it into five fragments instead of a fourth bounce.
TEST_F(Bombs, TheThirdLandingBurstsIntoFiveFragments) {
    install_mesh(false, false);
    place_player(0, 0, 800);
    auto* w = spawn<WaterBomb>(kProfileWaterBomb, kWaterFalling, {0, fx(40), 0});
    ASSERT_NE(w, nullptr);
    const u32 serial = w->serialId;
    u8 bounces = 0;
    fx32 least = 0x7FFFFFFF;
    int n = 0;
    // Read after each frame, the bursting one too (the bomb stays in the
    // list until the cleanup pass of the next frame).
    while (dActor_c::FindWithUniqueId(serial) && n++ < 600) {
        bounces = w->bounces;
        if (w->stateIndex == kWaterStateBounce && w->squash < least) least = w->squash;
        if (!alive(serial)) break;
        frames(1);
    }
    ASSERT_FALSE(alive(serial)) << "the bomb never burst";
    EXPECT_EQ(bounces, 3);
    EXPECT_LE(least, 0x100) << "the last squash goes to 1/16";
    const std::vector<WaterBomb*> fragments = water_bombs(kWaterFragment);
    ASSERT_EQ(fragments.size(), 5u);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(fragments[i]->motionAngle[1], (*g_fragment_yaws)[i]);
}

// A dropper drops a falling bomb 1152 units above a player below it, then
// waits 150 frames; a player standing above it gets none.
TEST_F(Bombs, ADropperDropsOnlyOnAPlayerBelowIt) {
    auto* d = spawn<WaterBomb>(kProfileWaterBomb, kWaterDropper, {0, fx(500), 0});
    ASSERT_NE(d, nullptr);
    place_player(300, 600, 0);
    frames(3);
    EXPECT_TRUE(water_bombs(kWaterFalling).empty()) << "the player stands above the dropper";
    place_player(300, 0, 0);
    frames(1);
    const std::vector<WaterBomb*> dropped = water_bombs(kWaterFalling);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->position.x, fx(300));
    EXPECT_EQ(dropped[0]->position.z, fx(100)) << "ahead by 100 units of a standing player";
    EXPECT_GT(dropped[0]->position.y, fx(1100));
    EXPECT_EQ(d->cooldown, 149);
    frames(20);
    EXPECT_EQ(water_bombs(kWaterFalling).size(), 1u) << "no second drop while the cooldown runs";
}

// A cannon shot flies on a straight line without gravity until it reaches the
// height 6144, or until it meets a wall.
TEST_F(Bombs, ACannonShotFliesStraightUntilAWallOrTheTopHeight) {
    {
        SCOPED_TRACE("up to 6144");
        auto* w = spawn<WaterBomb>(kProfileWaterBomb, kWaterShot, {0, fx(5000), 0});
        ASSERT_NE(w, nullptr);
        const u32 serial = w->serialId;
        w->velocity = {0, fx(70), 0};
        w->horzSpeed = fx(40);
        w->motionAngle[1] = 0x4000;
        Vec3 last = w->position;
        int n = 0;
        while (alive(serial) && n++ < 100) {
            frames(1);
            if (!alive(serial)) break;
            EXPECT_EQ(w->position.y - last.y, fx(70));
            EXPECT_EQ(w->position.z, 0);
            EXPECT_NEAR(double(w->position.x - last.x), double(fx(40)), 4.0);
            last = w->position;
        }
        EXPECT_FALSE(alive(serial));
        EXPECT_GE(last.y, fx(6144 - 70));
        EXPECT_LT(last.y, fx(6144 + 70));
    }
    {
        SCOPED_TRACE("into a wall");
        install_mesh(false, true);
        auto* w = spawn<WaterBomb>(kProfileWaterBomb, kWaterShot, {0, fx(200), 0});
        ASSERT_NE(w, nullptr);
        const u32 serial = w->serialId;
        w->velocity = {0, 0, 0};
        w->horzSpeed = fx(30);
        w->motionAngle[1] = 0;
        int n = 0;
        while (alive(serial) && n++ < 100) frames(1);
        EXPECT_FALSE(alive(serial));
        EXPECT_LT(n, 25) << "removed at the wall, 500 units ahead";
        EXPECT_TRUE(water_bombs(kWaterFragment).empty()) << "a shot does not burst";
    }
}

}  // namespace
