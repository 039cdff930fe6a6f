// The hosted image's collision tables with their bodies seated: a moving mesh
// answers through the moving mesh table's words, its callback word carries a
// point through the carry mapping, the shape and cylinder words destroy and
// unlink, the cylinder words read their owners, and the C entry reads the
// floor attribute of an actor's checker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "hal/memory/hosted_tables.h"
#include "hosting/framework/framework_entries.h"
#include "hosting/framework/framework_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/seats/seat_services.h"
#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/collision/kcl.h"
#include "src/framework/actor.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr fx32 U = 4096;
fx32 fx(double v) { return fx32(std::lround(v * 4096.0)); }
Vec3 at(double x, double y, double z) { return {fx(x), fx(y), fx(z)}; }

template <class T> T* low_new() { return new (low_map(sizeof(T))) T(); }

const KclFile* scene_file() {
    static const KclFile* file = [] {
        const std::vector<uint8_t> bytes = kcl_fixture::build(kcl_fixture::test_scene());
        const char* why = nullptr;
        EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return file;
}

// A moving mesh placed 100 units along x at twice its size that carries the
// image's table in word 0, as the game's own moving meshes do.
dBgW_KcMbg* image_moving_mesh() {
    seat_moving_mesh_table();
    auto* m = low_new<dBgW_KcMbg>();
    Matrix4x3 mtx;
    Mtx43::LoadTranslation(&mtx, fx(100), 0, 0);
    dBgW_KcMbg::SetFile(m, scene_file(), &mtx, 2 * U, 0, nullptr);
    m->seat = image_moving_mesh_table().address();
    return m;
}

struct CarryCall {
    dBgW* mesh = nullptr;
    dActor_c* owner = nullptr;
    dBgPi* info = nullptr;
    Vec3* point = nullptr;
    u32 a = 0, b = 0;
    u32 word9 = 0;
    Vec3 carried{};
    u32 mapped = 0;
};
CarryCall g_carry;

// Records its arguments and runs word 9 as it stands during the call: the
// carry mapping of the moving mesh.
u32 recording_carry(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* point, u32 a, u32 b) {
    g_carry = {mesh, owner, info, point, a, b, image_moving_mesh_table().word[9], {}, 0};
    g_carry.mapped = slot_call<mesh_slot::RunCallback>(mesh, point, &g_carry.carried, nullptr, 0u, 0u);
    return 77;
}

TEST(ImageMovingMeshTable, TheWordsAnswerForTheMesh) {
    dBgW_KcMbg* m = image_moving_mesh();
    ASSERT_EQ(dBgW::Register(m, nullptr), 1u);

    dBgCh_Gnd g;
    const Vec3 over_slope = at(148, 20, 16);  // local (24, 10, 8) scaled by two
    dBgCh_Gnd::SetPos(&g, &over_slope, nullptr);
    EXPECT_EQ(slot_call<mesh_slot::DetectGround>(m, static_cast<void*>(&g)), 1u);
    EXPECT_NEAR(g.height, fx(8), 2 * 64);  // one local step of the ground walk, scaled by two

    dBgCh_Lin l;
    const Vec3 a = at(116, 10, 16), b = at(116, -5, 16);
    dBgCh_Lin::SetLine(&l, &a, &b, nullptr);
    EXPECT_EQ(slot_call<mesh_slot::DetectLine>(m, static_cast<void*>(&l)), 1u);

    dBgCh_SphCrr s;
    const Vec3 c = at(116, 3, 16);  // local (8, 1.5, 8): sunk half a local unit
    BgCheck_InitForActor(&s, &c, 4 * U, nullptr);
    EXPECT_NE(slot_call<mesh_slot::DetectSphere>(m, static_cast<void*>(&s)), 0u);
    EXPECT_EQ(s.pushMax.y + s.pushMin.y, fx(1)) << "the run sums the mesh's push bounds";

    // Triangle 1 is a floor triangle: the reset attribute pair, the normal up.
    dBgPi info;
    slot_call<mesh_slot::TriangleQuery>(m, 1u, static_cast<void*>(&info));
    EXPECT_EQ(info.clps.low, kClpsDefaultLow);
    EXPECT_EQ(info.clps.high, kClpsDefaultHigh);
    EXPECT_EQ(info.normal.y, 4096);
    Vec3 normal;
    slot_call<mesh_slot::TriangleQuery2>(m, 1u, static_cast<void*>(&normal));
    EXPECT_EQ(normal.y, 4096);

    Matrix4x3 moved;
    Mtx43::LoadTranslation(&moved, fx(103), 0, 0);
    dBgW_KcMbg::SetTransform(m, &moved, 0x180);
    EXPECT_EQ(slot_call<mesh_slot::AngleChange>(m), 0x180u);
    Vec3 movement{1, 1, 1};
    slot_call<mesh_slot::Movement>(m, static_cast<void*>(&movement));
    EXPECT_EQ(movement.x, fx(3));
    EXPECT_EQ(movement.y, 0);
    EXPECT_EQ(movement.z, 0);
    slot_call<mesh_slot::Movement2>(m, static_cast<void*>(&movement));
    EXPECT_EQ(movement.x, fx(3));
    dBgW::Unregister(m);
    collision_world_reset_for_tests();
}

TEST(ImageMovingMeshTable, TheCallbackWordCarriesThroughTheMapping) {
    dBgW_KcMbg* m = image_moving_mesh();
    Matrix4x3 moved;
    Mtx43::LoadTranslation(&moved, fx(104), 0, 0);
    dBgW_KcMbg::SetTransform(m, &moved, 0);

    const u32 word9 = image_moving_mesh_table().word[9];
    dBgPi info;
    static int owner;
    Vec3 rider = at(110, 0, 8);
    // Without a carry callback the word does nothing.
    EXPECT_EQ(slot_call<mesh_slot::RunCallback>(m, &info, &owner, &rider, 5u, 6u), 0u);

    m->SetCarryCallback(&recording_carry);
    g_carry = {};
    EXPECT_EQ(slot_call<mesh_slot::RunCallback>(m, &info, &owner, &rider, 5u, 6u), 77u);
    EXPECT_EQ(g_carry.mesh, m);
    EXPECT_EQ(static_cast<void*>(g_carry.owner), static_cast<void*>(&owner)) << "first two arguments swapped";
    EXPECT_EQ(g_carry.info, &info);
    EXPECT_EQ(g_carry.point, &rider);
    EXPECT_EQ(g_carry.a, 5u);
    EXPECT_EQ(g_carry.b, 6u);
    EXPECT_EQ(g_carry.word9, p32_narrow(reinterpret_cast<const void*>(&moving_mesh_slot10)));
    EXPECT_EQ(g_carry.mapped, 1u);
    EXPECT_EQ(g_carry.carried.x, fx(114)) << "the rider moved with the mesh";
    EXPECT_EQ(g_carry.carried.z, fx(8));
    EXPECT_EQ(image_moving_mesh_table().word[9], word9) << "word 9 restored";
}

TEST(ImageShapeAndCylinderTables, DestroyWordsUnlinkAndOwnerWordsRead) {
    seat_collision_shape_tables();
    seat_hit_cylinder_tables();
    collider_list_head() = nullptr;

    // Only the owner's position and id are read: a bare record stands for it.
    auto* owner = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(owner), 0, sizeof(dActor_c));
    owner->position = at(1, 2, 3);
    owner->serialId = 4242;

    // Three actor cylinders in the list; destroying the middle one through its
    // table joins its neighbours.
    auto* first = low_new<dCcAc_c>();
    auto* middle = low_new<dCcAcPos_c>();
    auto* last = low_new<dCcAc_c>();
    dCcAc_c::Init(first, owner, U, U, 0, 0);
    const Vec3 offset{0, 0, 0};
    dCcAcPos_c::InitWithOwner(middle, owner, &offset, U, U, 0, 0);
    dCcAc_c::Init(last, owner, U, U, 0, 0);
    dCc_c::Register(last);
    dCc_c::Register(middle);
    dCc_c::Register(first);
    ASSERT_EQ(first->next.get(), static_cast<dCc_c*>(middle));

    SmallSeat<4>& ac = image_hit_cylinder_table(false);
    SmallSeat<4>& pos = image_hit_cylinder_table(true);
    first->seat = ac.address();
    middle->seat = pos.address();
    last->seat = ac.address();

    const fx32* where = slot_call<small_slot::OwnerPosition>(static_cast<void*>(first));
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where, &owner->position.x);
    EXPECT_EQ(slot_call<small_slot::OwnerField>(static_cast<void*>(first)), 4242u);
    EXPECT_EQ(slot_call<small_slot::OwnerField>(static_cast<void*>(middle)), 4242u);
    EXPECT_EQ(slot_call<small_slot::PosWord2>(static_cast<void*>(middle)), p32_narrow(&middle->position));
    EXPECT_EQ(middle->position.y, fx(2));

    EXPECT_EQ(slot_call<small_slot::Destroy>(static_cast<void*>(middle)), static_cast<void*>(middle));
    EXPECT_EQ(first->next.get(), static_cast<dCc_c*>(last));
    EXPECT_EQ(last->prev.get(), static_cast<dCc_c*>(first));
    EXPECT_EQ(middle->next.get(), nullptr);
    EXPECT_EQ(slot_call<small_slot::Destroy>(static_cast<void*>(first)), static_cast<void*>(first));
    EXPECT_EQ(collider_list_head().get(), static_cast<dCc_c*>(last));
    EXPECT_EQ(slot_call<small_slot::Destroy>(static_cast<void*>(last)), static_cast<void*>(last));
    EXPECT_EQ(collider_list_head().get(), nullptr);

    // A cylinder on a position of its own: its table reads that position and no
    // owner, and its destroy unlinks it.
    seat_pos_hit_cylinder_table();
    auto* standing = low_new<dCcPos_c>();
    const Vec3 spot = at(7, 8, 9);
    dCcAc_c_InitAtPos(standing, &spot, U, U, 0, 0);
    dCc_c::Register(standing);
    standing->seat = image_pos_hit_cylinder_table().address();
    EXPECT_EQ(slot_call<small_slot::PosWord2>(static_cast<void*>(standing)), p32_narrow(&standing->position));
    EXPECT_EQ(standing->position.z, fx(9));
    EXPECT_EQ(slot_call<small_slot::OwnerField>(static_cast<void*>(standing)), 0u);
    EXPECT_EQ(collider_list_head().get(), static_cast<dCc_c*>(standing));
    EXPECT_EQ(slot_call<small_slot::Destroy>(static_cast<void*>(standing)), static_cast<void*>(standing));
    EXPECT_EQ(collider_list_head().get(), nullptr);

    // A cylinder without an owner reads no position and id 0.
    auto* lone = low_new<dCcAc_c>();
    lone->seat = ac.address();
    EXPECT_EQ(slot_call<small_slot::OwnerPosition>(static_cast<void*>(lone)), nullptr);
    EXPECT_EQ(slot_call<small_slot::OwnerField>(static_cast<void*>(lone)), 0u);

    // Every shape table's destroy word hands back its object.
    for (int t = 0; t < shape_table_count; ++t) {
        SmallSeat<2>& s = image_shape_table(static_cast<ShapeTable>(t));
        alignas(8) static u8 shape[sizeof(dBgCh_Actr)];
        std::memset(shape, 0, sizeof shape);
        const u32 table = s.address();  // word 0: the object's table
        std::memcpy(shape, &table, 4);
        EXPECT_EQ(slot_call<small_slot::Destroy>(reinterpret_cast<void*>(shape)), static_cast<void*>(shape)) << t;
    }
}

TEST(FrameworkEntries, PolygonFlag20ReadsTheFloorAttribute) {
    auto* checker = low_new<dBgCh_Actr>();
    EXPECT_EQ(CLPS_GetFlag20(checker), 0u) << "no floor: the reset pair";
    checker->sphere.floor.clps.low = 0x25;
    EXPECT_EQ(CLPS_GetFlag20(checker), 0x20u);
    checker->sphere.wall.clps.low = 0x20;
    checker->sphere.floor.clps.low = 0x0FC0;
    EXPECT_EQ(CLPS_GetFlag20(checker), 0u) << "only the floor counts";
    EXPECT_EQ(CLPS_GetFlag20(nullptr), 0u);
}

}  // namespace

namespace {

TEST(ImageMovingMeshTable, TheMeshDestructorLeavesTheBaseTableAndTheList) {
    dBgW_KcMbg* m = image_moving_mesh();
    ASSERT_EQ(dBgW::Register(m, nullptr), 1u);
    m->Destruct();
    EXPECT_EQ(m->seat, dbgw_seat().address());
    EXPECT_EQ(collision_world()[m->listSlot].get(), static_cast<dBgW*>(m)) << "owners unregister, not the destructor";
    collision_world_reset_for_tests();
}

// The collision world's own table, seated beside the bodies it holds.
template <class F> u32 raw(F* function) { return Fn32<F>(function).raw; }

TEST(HostedTables, CollisionWorldSlots) {
    using namespace world_slot;
    seat_collision_world_table();
    const CollisionWorldSeat& t = collision_world_table();
    const u32 want[kCollisionWorldSlots] = {
        raw(empty<Destroy>),
        raw(entry<DestroyAndFree, &dBgW::DestroyAndFree>),
        raw(returns<Answer<2>, 0>),
        0,
        0,
        0,
        raw(returns<Answer<6>, 0>),
        raw(returns<Answer<7>, 0>),
        raw(returns<Answer<8>, 0>),
        raw(entry<RunCallback, &dBgW::RunCallback>),
        raw(returns<CarryPoint, 0>),
        raw(returns<Answer<11>, 0>),
        raw(entry<GetMovement, &dBgW::GetMovement>),
    };
    for (int slot = 0; slot < kCollisionWorldSlots; ++slot) EXPECT_EQ(t.word[slot], want[slot]) << "slot " << slot;
    alignas(4) static unsigned char world[64];
    EXPECT_EQ(t.get<Answer<2>>()(world), 0u);
    EXPECT_EQ(t.get<Answer<6>>()(world), 0u);
    EXPECT_EQ(t.get<Answer<7>>()(world), 0u);
    EXPECT_EQ(t.get<Answer<8>>()(world), 0u);
    EXPECT_EQ(t.get<Answer<11>>()(world), 0u);
    // An empty slot holds no routine at all: a call through it faults.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(t.get<Notice<4>>()(world), "");
}

}  // namespace
