// The actor checker's step on the synthetic scene (landing, a fall that would
// tunnel through the floor, the rising bit, the kept vertical speed), the
// owner's own mesh, culling of far platforms, platform carry and touch
// callbacks with a recorded mesh that has gone; and the hit cylinders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr fx32 U = 4096;
fx32 fx(double v) { return fx32(std::lround(v * 4096.0)); }
Vec3 at(double x, double y, double z) { return {fx(x), fx(y), fx(z)}; }

template <class T> T* low_new() { return new (low_map(sizeof(T))) T(); }

// An actor record with only the fields the collision code reads.
dActor_c* fake_actor(u32 serial, Vec3 pos) {
    auto* a = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(a), 0, sizeof(dActor_c));
    seat_bind(a, dactor_seat());
    a->serialId = serial;
    a->position = a->prevPosition = pos;
    a->area = -1;
    return a;
}

const KclFile* scene_file() {
    static const KclFile* f = [] {
        const std::vector<uint8_t> bytes = kcl_fixture::build(kcl_fixture::test_scene());
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}

int g_carries = 0, g_touches = 0;
u32 count_carry(dBgW*, dActor_c*, dBgPi*, Vec3* point, u32 a, u32 b) {
    ++g_carries;
    point->x += fx32(a + b);
    return 1;
}
void count_touch(dBgW*, dActor_c*, dActor_c*) { ++g_touches; }

struct ActorCheck : ::testing::Test {
    dBgW_Kc* level = nullptr;
    dActor_c* actor = nullptr;
    dBgCh_Actr* checker = nullptr;
    void SetUp() override {
        collision_world_reset_for_tests();
        level = low_new<dBgW_Kc>();
        dBgW_Kc::SetFile(level, scene_file(), nullptr);
        ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
        actor = fake_actor(41, at(8, 0, 6));
        checker = low_new<dBgCh_Actr>();
        dBgCh_Actr::Setup(checker, actor, 8 * U, 8 * U, 3, 4);
        g_carries = g_touches = 0;
    }
    void TearDown() override { collision_world_reset_for_tests(); }
    void move(Vec3 from, Vec3 to) {
        actor->prevPosition = from;
        actor->position = to;
        dBgCh_Actr::Check(checker);
    }
};

TEST_F(ActorCheck, ASinkingActorIsPushedOntoTheFloorAndLands) {
    actor->velocity.y = -U;
    move(at(8, 0.5, 6), at(8, -0.25, 6));
    EXPECT_NEAR(actor->position.y, 0, 64);
    EXPECT_TRUE(checker->IsOnGround());
    EXPECT_EQ(checker->state & (kActrLanded | kActrLeftGround), kActrLanded);
    EXPECT_EQ(actor->velocity.y, 0);
    EXPECT_TRUE(checker->HasFloorContact());
    EXPECT_EQ(checker->sphere.floor.listSlot, 0);
    // Standing: on the ground, not landed again.
    move(actor->position, actor->position);
    EXPECT_EQ(checker->state & (kActrOnGround | kActrLanded), kActrOnGround);
    // Jumping off: left the ground, and the rising bit keeps steep edges out.
    move(actor->position, at(8, 3, 6));
    EXPECT_FALSE(checker->IsOnGround());
    EXPECT_EQ(checker->state & kActrLeftGround, kActrLeftGround);
    EXPECT_EQ(checker->sphere.query & kSphNoSteepFloors, kSphNoSteepFloors);
}

TEST_F(ActorCheck, AFastFallDoesNotTunnelThroughTheFloor) {
    move(at(8, 10, 6), at(8, -20, 6));
    // The lines put the actor back at the floor (within a quarter unit, where
    // the floor they found leaves it) instead of 20 units below it.
    EXPECT_GT(actor->position.y, fx(-0.5));
    EXPECT_LT(actor->position.y, fx(0.5));
    EXPECT_TRUE(checker->IsOnGround());
    EXPECT_EQ(checker->state & kActrLanded, kActrLanded);
}

TEST_F(ActorCheck, WithFlag80LandingKeepsTheVerticalSpeed) {
    checker->SetFlag80();
    actor->velocity.y = -U;
    move(at(8, 0.5, 6), at(8, -0.25, 6));
    EXPECT_TRUE(checker->IsOnGround());
    EXPECT_EQ(actor->velocity.y, -U);
}

TEST_F(ActorCheck, TheOwnersOwnMeshIsNeverTested) {
    dBgW::Unregister(level);
    dBgW_Kc* fill[3];
    for (auto*& m : fill) {
        m = low_new<dBgW_Kc>();
        dBgW::Register(m, nullptr);
    }
    dBgW_Kc* own = low_new<dBgW_Kc>();
    dBgW_Kc::SetFile(own, scene_file(), nullptr);
    ASSERT_EQ(dBgW::Register(own, actor), 1u);
    ASSERT_EQ(own->listSlot, 3);
    for (auto* m : fill) dBgW::Unregister(m);
    move(at(8, 0.5, 6), at(8, -0.25, 6));
    EXPECT_FALSE(checker->IsOnGround());
    EXPECT_EQ(actor->position.y, fx(-0.25));
}

// A mesh registered with an owner takes the first free slot of the world's
// list and leaves it when unregistered.
TEST_F(ActorCheck, ARegisteredMeshTakesTheFirstFreeSlot) {
    dBgW::Unregister(level);
    dBgW_Kc* own = low_new<dBgW_Kc>();
    dBgW_Kc::SetFile(own, scene_file(), nullptr);
    ASSERT_EQ(dBgW::Register(own, actor), 1u);
    EXPECT_TRUE(dBgW::IsRegistered(own));
    EXPECT_EQ(own->listSlot, 0);
    dBgW::Unregister(own);
    EXPECT_FALSE(dBgW::IsRegistered(own));
}

TEST_F(ActorCheck, AFarPlatformIsCulledByItsOwnersClipRadius) {
    dBgW::Unregister(level);
    dActor_c* owner = fake_actor(77, at(0, 100, 0));
    owner->clipRadius = (8 * U) >> 3;  // a range of 8 units
    owner->actorFlags = kActorNoDrawFar;
    ASSERT_EQ(dBgW::Register(low_new<dBgW_Kc>(), nullptr), 1u);  // slot 0 stays the level's
    dBgW_Kc* platform = low_new<dBgW_Kc>();
    dBgW_Kc::SetFile(platform, scene_file(), nullptr);
    ASSERT_EQ(dBgW::Register(platform, owner), 1u);
    dBgCh_Gnd g;
    const Vec3 p = at(8, 5, 8);
    dBgCh_Gnd::SetPos(&g, &p, nullptr);
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 0u);  // 5 is below 100 - 8
    owner->actorFlags = 0;
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u);
    EXPECT_EQ(g.info.listSlot, 1);
    EXPECT_EQ(g.info.ownerId, 77u);
    // An explicit culling range replaces the clip radius.
    owner->actorFlags = kActorNoDrawFar;
    platform->SetCullRange(200 * U);
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u);
}

TEST_F(ActorCheck, APlatformCarriesOnlyWhileItIsStillTheRecordedMesh) {
    dActor_c* owner = fake_actor(90, at(0, 0, 0));
    dBgW_Kc* platform = low_new<dBgW_Kc>();
    dBgW_Kc::SetFile(platform, scene_file(), nullptr);
    platform->SetCarryCallback(&count_carry);
    platform->SetTouchCallback(&count_touch);
    dBgW::Unregister(level);
    ASSERT_EQ(dBgW::Register(platform, owner), 1u);
    move(at(8, 0.5, 6), at(8, -0.25, 6));
    ASSERT_TRUE(checker->IsOnGround());
    EXPECT_EQ(g_touches, 1);
    EXPECT_EQ(checker->sphere.floor.ownerId, 90u);
    const fx32 x = actor->position.x;
    move(actor->position, actor->position);
    EXPECT_EQ(g_carries, 1);
    EXPECT_EQ(actor->position.x, x + 7);  // the carry arguments 3 + 4 added by the callback
    dBgW::Unregister(platform);
    dBgW::Register(level, nullptr);  // the level takes the platform's slot 0
    move(actor->position, actor->position);
    EXPECT_EQ(g_carries, 1);
    BgCheck_NoPlatformCarry(checker);
    checker->SetState(kActrNoCarry);
    EXPECT_FALSE(BgCheck_NoPlatformCarry(checker));
}

TEST_F(ActorCheck, ARealWallStopsTheActor) {
    move(at(8, 0, 6), at(8, 0, 9));  // the sphere (radius 8 at height 8) reaches the wall at z = 16
    EXPECT_TRUE(checker->HasContactFlag8());
    EXPECT_NEAR(actor->position.z, fx(8), 64);
    dBgCh_Actr::TeleportOwner(checker, &actor->position);
    EXPECT_EQ(actor->prevPosition.z, actor->position.z);
}

int g_mega_hits = 0;
s32 count_mega(dActor_c*, Player*) {
    ++g_mega_hits;
    return 0;
}

TEST_F(ActorCheck, AGiantTouchNotifiesTheMeshOwner) {
    static ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        s.put<slot::OnHitByMegaChar>(entry<slot::OnHitByMegaChar, &count_mega>);
        return s;
    }();
    dActor_c* owner = fake_actor(91, at(0, 0, 0));
    seat_bind(owner, seat);
    ActorListNode*& head = actor_list_head();
    ActorListNode* saved = head;
    owner->actorNode = {nullptr, nullptr, owner};
    head = &owner->actorNode;
    dBgW_Kc* platform = low_new<dBgW_Kc>();
    dBgW_Kc::SetFile(platform, scene_file(), nullptr);
    dBgW::Unregister(level);
    dBgW::Register(platform, owner);
    g_mega_hits = 0;
    move(at(8, 3, 6), at(8, 3, 6));  // in the air: no contact
    EXPECT_EQ(dBgCh_Actr::NotifyTouchedOwner(checker, actor), 0u);
    move(at(8, 0.5, 6), at(8, -0.25, 6));
    ASSERT_TRUE(checker->IsOnGround());
    EXPECT_EQ(dBgCh_Actr::NotifyTouchedOwner(checker, actor), 1u);
    EXPECT_EQ(g_mega_hits, 1);
    head = saved;
    EXPECT_EQ(dBgCh_Actr::NotifyTouchedOwner(checker, actor), 0u);  // no such actor any more
}

// ---- The narrower forms of the actor step ----

// What each form of the step does in three scenes: a fall that would tunnel
// through the level's floor (only the forms with the sweep lines catch it), a
// platform in slot 1 beside an empty level mesh (only the forms whose sphere
// asks every mesh stand on it) and a carrying level mesh (every form but the
// last carries).
using ActorStep = void(dBgCh_Actr*);
enum class FormScene { FastFall, Platform, Carry };
struct FormCase {
    const char* name;
    ActorStep* step;
    FormScene scene;
    bool on_ground;
    double y;      // the actor's height afterwards (FastFall, Platform)
    int carries;   // Carry: the carry callback's calls on the standing step
};

class ActorCheckForms : public ActorCheck, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ActorCheckForms, EachFormAsksWhatItShould) {
    const FormCase& k = GetParam();
    ActorStep* step = k.step;
    auto run = [&](Vec3 from, Vec3 to) {
        actor->prevPosition = from;
        actor->position = to;
        step(checker);
    };
    switch (k.scene) {
        case FormScene::FastFall:
            // 40 units down: the sphere alone ends far below the floor's prisms.
            run(at(8, 10, 6), at(8, -40, 6));
            EXPECT_EQ(checker->IsOnGround(), k.on_ground);
            EXPECT_NEAR(actor->position.y, fx(k.y), fx(0.5));
            break;
        case FormScene::Platform: {
            dBgW::Unregister(level);
            ASSERT_EQ(dBgW::Register(low_new<dBgW_Kc>(), nullptr), 1u);  // an empty level mesh in slot 0
            dBgW_Kc* platform = low_new<dBgW_Kc>();
            dBgW_Kc::SetFile(platform, scene_file(), nullptr);
            ASSERT_EQ(dBgW::Register(platform, fake_actor(60, at(0, 0, 0))), 1u);
            ASSERT_EQ(platform->listSlot, 1);
            run(at(8, 0.5, 6), at(8, -0.25, 6));
            EXPECT_EQ(checker->IsOnGround(), k.on_ground);
            EXPECT_NEAR(actor->position.y, fx(k.y), 64);
            if (k.on_ground) EXPECT_EQ(checker->sphere.floor.listSlot, 1);
            break;
        }
        case FormScene::Carry: {
            dBgW::Unregister(level);
            dBgW_Kc* carrier = low_new<dBgW_Kc>();
            dBgW_Kc::SetFile(carrier, scene_file(), nullptr);
            carrier->SetCarryCallback(&count_carry);
            ASSERT_EQ(dBgW::Register(carrier, fake_actor(61, at(0, 0, 0))), 1u);
            ASSERT_EQ(carrier->listSlot, 0);
            run(at(8, 0.5, 6), at(8, -0.25, 6));
            ASSERT_TRUE(checker->IsOnGround());
            g_carries = 0;
            const fx32 x = actor->position.x;
            run(actor->position, actor->position);
            EXPECT_EQ(g_carries, k.carries);
            EXPECT_EQ(actor->position.x, x + 7 * k.carries);
            EXPECT_TRUE(checker->IsOnGround());
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ActorCheckForms,
    ::testing::Values(FormCase{"FullFastFall", &dBgCh_Actr::Check, FormScene::FastFall, true, 0, 0},
                      FormCase{"StageOnlyFastFall", &dBgCh_Actr_CheckStageOnly, FormScene::FastFall, true, 0, 0},
                      FormCase{"CarrySphereFastFall", &dBgCh_Actr_CheckCarrySphere, FormScene::FastFall, false, -40, 0},
                      FormCase{"StageSphereFastFall", &dBgCh_Actr_CheckStageSphere, FormScene::FastFall, false, -40, 0},
                      FormCase{"FullPlatform", &dBgCh_Actr::Check, FormScene::Platform, true, 0, 0},
                      FormCase{"StageOnlyPlatform", &dBgCh_Actr_CheckStageOnly, FormScene::Platform, false, -0.25, 0},
                      FormCase{"CarrySpherePlatform", &dBgCh_Actr_CheckCarrySphere, FormScene::Platform, true, 0, 0},
                      FormCase{"StageSpherePlatform", &dBgCh_Actr_CheckStageSphere, FormScene::Platform, false, -0.25, 0},
                      FormCase{"FullCarry", &dBgCh_Actr::Check, FormScene::Carry, true, 0, 1},
                      FormCase{"StageOnlyCarry", &dBgCh_Actr_CheckStageOnly, FormScene::Carry, true, 0, 1},
                      FormCase{"CarrySphereCarry", &dBgCh_Actr_CheckCarrySphere, FormScene::Carry, true, 0, 1},
                      FormCase{"StageSphereCarry", &dBgCh_Actr_CheckStageSphere, FormScene::Carry, true, 0, 0}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// The level-only sphere run skips the owner's own mesh in slot 0 and records
// slot 0 on an answer.
TEST_F(ActorCheck, TheLevelOnlySphereRunSkipsTheOwnersMesh) {
    dBgCh_SphCrr sph;
    const Vec3 centre = at(8, 7.5, 6);
    BgCheck_InitForActor(&sph, &centre, 8 * U, actor);
    EXPECT_EQ(dBgCh_SphCrr::CheckLevelOnly(&sph), 1u);
    EXPECT_EQ(sph.floor.listSlot, 0);
    EXPECT_GT(sph.push.y, 0);
    dBgW::Unregister(level);
    ASSERT_EQ(dBgW::Register(level, actor), 1u);
    BgCheck_InitForActor(&sph, &centre, 8 * U, actor);
    EXPECT_EQ(dBgCh_SphCrr::CheckLevelOnly(&sph), 0u);
    EXPECT_EQ(sph.push.y, 0);
}

// ---- Hit cylinders ----

struct Cylinders : ::testing::Test {
    void SetUp() override { collider_list_head() = nullptr; }
    void TearDown() override { collider_list_head() = nullptr; }
};

TEST_F(Cylinders, RegistrationLinksNewestFirstUnlessDisabled) {
    auto* a = low_new<dCcPos_c>();
    auto* b = low_new<dCcPos_c>();
    auto* off = low_new<dCcPos_c>();
    dCc_c::SetFlags(off, 1);
    EXPECT_EQ(dCc_c::Register(a), nullptr);
    EXPECT_EQ(dCc_c::Register(b), a);
    EXPECT_EQ(dCc_c::Register(off), nullptr);
    EXPECT_EQ(collider_list_head().get(), b);
    EXPECT_EQ(b->next.get(), a);
    EXPECT_EQ(a->prev.get(), b);
    EXPECT_EQ(off->next.get(), nullptr);
}

TEST_F(Cylinders, DestroyingACylinderUnlinksIt) {
    auto* a = low_new<dCcAc_c>();
    auto* b = low_new<dCcAc_c>();
    auto* c = low_new<dCcAc_c>();
    dCc_c::Register(a);
    dCc_c::Register(b);
    dCc_c::Register(c);  // c, b, a
    b->~dCcAc_c();       // the middle one: its neighbours join
    EXPECT_EQ(c->next.get(), a);
    EXPECT_EQ(a->prev.get(), c);
    c->~dCcAc_c();  // the head: its next becomes the head
    EXPECT_EQ(collider_list_head().get(), a);
    EXPECT_EQ(a->prev.get(), nullptr);
    a->~dCcAc_c();
    EXPECT_EQ(collider_list_head().get(), nullptr);
}

TEST_F(Cylinders, TheClassesAnswerPositionAndOwner) {
    dActor_c* owner = fake_actor(12, at(1, 2, 3));
    owner->rotation[1] = 0x4000;
    auto* pos = low_new<dCcPos_c>();
    const Vec3 p = at(5, 6, 7);
    dCcAc_c_InitAtPos(pos, &p, U, 2 * U, 0x10, 0x20);
    auto* ac = low_new<dCcAc_c>();
    dCcAc_c::Init(ac, owner, U, 2 * U, 0x20, 0x10);
    auto* acpos = low_new<dCcAcPos_c>();
    const Vec3 offset{0, 0, U};
    dCcAcPos_c::InitWithOwner(acpos, owner, &offset, U, 2 * U, 0x40, 0x40);
    EXPECT_EQ(pos->GetOwnerID(), 0u);
    EXPECT_EQ(pos->GetPos()->x, fx(5));
    EXPECT_EQ(ac->GetOwnerID(), 12u);
    EXPECT_EQ(ac->GetPos(), &owner->position);
    EXPECT_EQ(acpos->GetOwnerID(), 12u);
    EXPECT_EQ(acpos->GetPos()->x, fx(2));  // one unit along +x for yaw 0x4000
    EXPECT_EQ(acpos->GetPos()->z, fx(3));
    EXPECT_TRUE(dCc_c::Interacts(pos, ac));
    EXPECT_FALSE(dCc_c::Interacts(pos, acpos));
    EXPECT_EQ(ClsnResult::GetObjRef(ac), owner);
    EXPECT_STREQ(hit_cylinder_class_name(pos), "CylinderClsnWithPos");
    EXPECT_STREQ(hit_cylinder_class_name(ac), "MovingCylinderClsn");
    EXPECT_STREQ(hit_cylinder_class_name(acpos), "MovingCylinderClsnWithPos");
    ac->push = {1, 2, 3};
    ac->hitFlags = 5;
    ac->hitOwnerId = 6;
    dCc_c::ClearHits(ac);
    EXPECT_EQ(ac->push.y | ac->hitFlags | ac->hitOwnerId, 0);
}

TEST_F(Cylinders, TheStompTest) {
    dActor_c* enemy = fake_actor(1, at(0, 0, 0));
    dActor_c* player = fake_actor(2, at(0, 11, 0));
    auto* c = low_new<dCcAc_c>();
    dCcAc_c::Init(c, enemy, U, U, 0x2, 0);
    player->velocity.y = 0;
    EXPECT_FALSE(dCc_c::CanHit(enemy, c, player, 1));  // not falling
    player->velocity.y = -U;
    EXPECT_TRUE(dCc_c::CanHit(enemy, c, player, 1));
    EXPECT_FALSE(dCc_c::CanHit(enemy, c, player, 0));  // not airborne
    player->position.y = fx(10);
    EXPECT_FALSE(dCc_c::CanHit(enemy, c, player, 1));  // not more than 10 units above
    dCc_c::SetFlags(c, 0);
    c->push.y = -100;
    EXPECT_TRUE(dCc_c::CanHit(enemy, c, player, 0));
    player->velocity.y = -50;
    EXPECT_FALSE(dCc_c::CanHit(enemy, c, player, 0));
    EXPECT_FALSE(dCc_c::CanHit(enemy, c, player, 0));
}

}  // namespace
