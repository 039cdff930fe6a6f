// The KCL mesh queries on a synthetic scene (a floor, a slope, a wall and a
// ceiling): ground, line and sphere answers with their hits and pushes,
// including edges, corners and points exactly on a plane; the pass-through
// rule; the moving meshes; the collision-world list; and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/sanitizers.h"
#if VORNAX_ASAN
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr fx32 U = 4096;  // one world unit
fx32 fx(double v) { return fx32(std::lround(v * 4096.0)); }
Vec3 at(double x, double y, double z) { return {fx(x), fx(y), fx(z)}; }

// A file copied into low memory, checked and relocated.
const KclFile* load_low(const std::vector<uint8_t>& bytes) {
    const char* why = nullptr;
    EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    return static_cast<const KclFile*>(block);
}

template <class T> T* low_new() { return new (low_map(sizeof(T))) T(); }

// A CLPS table in low memory with the given low words.
ClpsTable* clps_table(std::vector<u32> lows, u16 entry_size = 8) {
    auto* t = static_cast<ClpsTable*>(low_map(8 + 8 * lows.size()));
    std::memcpy(t->magic, "CLPS", 4);
    t->entrySize = entry_size;
    t->entryCount = u16(lows.size());
    for (size_t i = 0; i < lows.size(); ++i) t->entries[i] = {lows[i], 0x00FF};
    return t;
}

class MeshQuery : public ::testing::Test {
  protected:
    static const KclFile* scene_file() {
        static const KclFile* f = load_low(kcl_fixture::build(kcl_fixture::test_scene()));
        return f;
    }
    void SetUp() override {
        collision_world_reset_for_tests();
        mesh = low_new<dBgW_Kc>();
        dBgW_Kc::SetFile(mesh, scene_file(), nullptr);
        ASSERT_EQ(dBgW::Register(mesh, nullptr), 1u);
    }
    void TearDown() override { collision_world_reset_for_tests(); }
    dBgW_Kc* mesh = nullptr;
};

// ---- Ground ----

// Heights and hit points on the slope may lie one KCL step (1/64 unit) off the
// exact plane: the queries floor their quotients as the console does.
constexpr double kStep = 64;

struct GroundCase {
    const char* what;
    double x, y, z;
    bool hit;
    double height;
    double tolerance = 0;
};

TEST_F(MeshQuery, GroundQueriesFindTheHighestFloorBelowThePoint) {
    const GroundCase cases[] = {
        {"above the floor", 8, 5, 8, true, 0},
        {"one KCL step above the floor", 8, 1.0 / 64, 8, true, 0},
        {"exactly on the floor plane", 8, 0, 8, false, 0},
        {"below the floor", 8, -5, 8, false, 0},
        {"above the slope", 24, 10, 8, true, 4},
        {"under the slope surface", 24, 3, 8, false, 0},
        {"on the floor-slope seam", 16, 5, 8, true, 0},
        {"one unit past the floor's free edge", -1, 5, 8, true, 0},
        {"three units past the floor's free edge", -3, 5, 8, false, 0},
        {"one unit past the corner on both edges", -1, 5, -1, true, 0},
        {"under the ceiling, no floor", -8, 5, 8, false, 0},
        {"high above the slope's top", 31.5, 40, 8, true, 7.75, kStep},
    };
    for (const GroundCase& c : cases) {
        dBgCh_Gnd g;
        const Vec3 p = at(c.x, c.y, c.z);
        dBgCh_Gnd::SetPos(&g, &p, nullptr);
        EXPECT_EQ(dBgCh_Gnd::Check(&g), c.hit ? 1u : 0u) << c.what;
        if (c.hit) {
            EXPECT_NEAR(g.height, fx(c.height), c.tolerance) << c.what;
            EXPECT_EQ(g.hit, 1) << c.what;
            EXPECT_EQ(g.info.listSlot, 0) << c.what;
            EXPECT_NE(g.info.triangle, -1) << c.what;
            EXPECT_GT(g.info.normal.y, 1536) << c.what;
        } else {
            EXPECT_EQ(g.info.triangle, -1) << c.what;
        }
    }
}

TEST_F(MeshQuery, GroundQueryIgnoresFloorsAtOrBelowTheCurrentLimit) {
    dBgCh_Gnd g;
    const Vec3 p = at(24, 10, 8);
    dBgCh_Gnd::SetPos(&g, &p, nullptr);
    g.height = fx(4);  // the slope lies exactly at the limit here
    EXPECT_EQ(mesh->DetectGround(&g), 0u);
    EXPECT_EQ(g.height, fx(4));
    g.height = fx(3.5);
    EXPECT_EQ(mesh->DetectGround(&g), 1u);
    EXPECT_EQ(g.height, fx(4));
}

TEST_F(MeshQuery, GroundOutsideTheOctreeGetsNothing) {
    for (const Vec3& p : {at(-70, 5, 8), at(8, 5, -70), at(8, -70, 8), at(8, 5, 70)}) {
        dBgCh_Gnd g;
        dBgCh_Gnd::SetPos(&g, &p, nullptr);
        EXPECT_EQ(dBgCh_Gnd::Check(&g), 0u);
    }
}

// ---- Line ----

struct LineCase {
    const char* what;
    double from[3], to[3];
    bool hit;
    double point[3];
    u16 attribute;  // the triangle's attribute index names the surface
    s32 whole_units;  // the hit's distance in whole units, reported << 6
    double tolerance = 0;
};

TEST_F(MeshQuery, LineQueriesStopAtTheFirstFrontFace) {
    const LineCase cases[] = {
        {"down onto the floor", {8, 5, 8}, {8, -5, 8}, true, {8, 0, 8}, 0, 5},
        {"into the wall", {8, 4, 12}, {8, 4, 20}, true, {8, 4, 16}, 2, 4},
        {"out of the wall's back", {8, 4, 20}, {8, 4, 12}, false, {}, 0, 0},
        {"up into the ceiling", {-8, 5, 8}, {-8, 15, 8}, true, {-8, 10, 8}, 3, 5},
        {"down onto the slope", {24, 10, 8}, {24, 0, 8}, true, {24, 4, 8}, 1, 6, kStep},
        {"parallel above the floor", {2, 1, 8}, {14, 1, 8}, false, {}, 0, 0},
        {"ending exactly on the floor", {8, 5, 8}, {8, 0, 8}, false, {}, 0, 0},
        {"starting exactly on the floor", {8, 0, 8}, {8, -5, 8}, false, {}, 0, 0},
    };
    for (const LineCase& c : cases) {
        dBgCh_Lin l;
        const Vec3 a = at(c.from[0], c.from[1], c.from[2]), b = at(c.to[0], c.to[1], c.to[2]);
        dBgCh_Lin::SetLine(&l, &a, &b, nullptr);
        EXPECT_EQ(dBgCh_Lin::Check(&l), c.hit ? 1u : 0u) << c.what;
        if (!c.hit) continue;
        const Vec3 want = at(c.point[0], c.point[1], c.point[2]);
        EXPECT_NEAR(l.hitPoint.x, want.x, c.tolerance) << c.what;
        EXPECT_NEAR(l.hitPoint.y, want.y, c.tolerance) << c.what;
        EXPECT_NEAR(l.hitPoint.z, want.z, c.tolerance) << c.what;
        EXPECT_EQ(l.distance, c.whole_units << 6) << c.what;
        EXPECT_EQ(kcl::prism(scene_file(), u32(l.info.triangle))->attribute, c.attribute) << c.what;
    }
}

// Two floors over x, z in [0, 16] a quarter of a unit apart, the lower one
// (attribute 0) listed before the upper one (attribute 1).
const KclFile* stacked_floors() {
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        for (const double y : {0.0, 0.25}) {
            const double a[3] = {0, y, 0}, b[3] = {0, y, 16}, c[3] = {16, y, 16}, d[3] = {16, y, 0};
            kcl_fixture::quad(&t, a, b, c, d, y == 0 ? 0 : 1);
        }
        return load_low(kcl_fixture::build(t));
    }();
    return f;
}

// The line query takes a crossing's distance in whole units (its distance in
// KCL steps >> 6) and keeps the crossing only when that is below the limit, the
// distance field >> 6; the distance it reports is the whole units << 6. Worked
// by hand for lines straight down at (8, 8) to y = -5:
// - from 5 units up the floor is 320 steps, 5 whole units, away: a limit of
//   2 units (8192 >> 6 = 128) or 384 (6) keeps it, 320 (5) does not;
// - over the stacked floors from 5.75 up, the lower floor (tested first) is 5
//   units away and so is the upper one (5.5): the upper one is not nearer by
//   a whole unit and the lower one stays the hit; from 6.1 up the lower floor
//   is 6 units away and the upper one 5, which replaces it.
TEST_F(MeshQuery, TheLineLimitIsComparedInWholeUnits) {
    struct Case {
        const char* what;
        bool stacked;
        double from_y;
        fx32 limit;  // the distance field before the query; 0 leaves SetLine's
        bool hit;
        u16 attribute;
        double hit_y;
        s32 whole_units;
    };
    const Case cases[] = {
        {"a limit of 2 units keeps a floor 5 units down", false, 5, fx(2), true, 0, 0, 5},
        {"a limit of 384 keeps it", false, 5, 384, true, 0, 0, 5},
        {"a limit of 320 does not", false, 5, 320, false, 0, 0, 0},
        {"the upper floor is not a whole unit nearer", true, 5.75, 0, true, 0, 0, 5},
        {"the upper floor is a whole unit nearer", true, 6.1, 0, true, 1, 0.25, 5},
    };
    for (const Case& c : cases) {
        auto* m = low_new<dBgW_Kc>();
        dBgW_Kc::SetFile(m, c.stacked ? stacked_floors() : scene_file(), nullptr);
        dBgCh_Lin l;
        const Vec3 a = at(8, c.from_y, 8), b = at(8, -5, 8);
        dBgCh_Lin::SetLine(&l, &a, &b, nullptr);
        if (c.limit) l.distance = c.limit;
        const fx32 before = l.distance;
        EXPECT_EQ(m->DetectLine(&l), c.hit ? 1u : 0u) << c.what;
        if (!c.hit) {
            EXPECT_EQ(l.hit, 0) << c.what;
            EXPECT_EQ(l.distance, before) << c.what;
            continue;
        }
        EXPECT_EQ(l.hit, 1) << c.what;
        EXPECT_EQ(l.distance, c.whole_units << 6) << c.what;
        EXPECT_NEAR(l.hitPoint.y, fx(c.hit_y), kStep) << c.what;
        const KclFile* f = c.stacked ? stacked_floors() : scene_file();
        EXPECT_EQ(kcl::prism(f, u32(l.info.triangle))->attribute, c.attribute) << c.what;
    }
}

TEST_F(MeshQuery, TheHostProbesRunTheLineQueryOnOneMesh) {
    fx32 h = 0;
    EXPECT_TRUE(dBgW_Kc::QueryGroundBelow(mesh, fx(8), fx(10), fx(8), fx(20), &h));
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(dBgW_Kc::QueryGroundBelow(mesh, fx(24), fx(10), fx(8), fx(20), &h));
    EXPECT_NEAR(h, fx(4), kStep);
    EXPECT_FALSE(dBgW_Kc::QueryGroundBelow(mesh, fx(24), fx(10), fx(8), fx(5), &h));
    const Vec3 a = at(8, 4, 12), b = at(8, 4, 20);
    Vec3 hit{};
    EXPECT_TRUE(dBgW_Kc::QueryLine(mesh, &a, &b, &hit));
    EXPECT_EQ(hit.z, fx(16));
}

// ---- Sphere ----

struct SphereCase {
    const char* what;
    double c[3], r;
    u8 query_in;
    u32 mask;
    u8 query_out;  // contact bits expected after the run
    double push[3];
    double tolerance;  // in 1/4096 units
};

TEST_F(MeshQuery, SphereQueriesPushOutOfFloorsWallsAndCeilings) {
    const double d_edge = std::sqrt(4 - 0.0625) - 1.5;  // edge contact: R 2, d 0.25, u 1.5
    const double d_vertex = std::sqrt(4 - 0.5) - 1.5;   // vertex contact: |q| = sqrt(0.5)
    const SphereCase cases[] = {
        {"resting on the floor", {8, 2, 8}, 2, 0, 1, 0x05, {0, 0, 0}, 0},
        {"sunk half a unit into the floor", {8, 1.5, 8}, 2, 0, 1, 0x05, {0, 0.5, 0}, 0},
        {"centre a unit below the floor, inside the thickness", {8, -1, 8}, 2, 0, 1, 0x05, {0, 3, 0}, 0},
        {"against the wall", {8, 4, 15}, 2, 0, 2, 0x09, {0, 0, -1}, 0},
        {"under the ceiling", {-8, 9, 8}, 2, 0, 4, 0x11, {0, -1, 0}, 0},
        {"in the floor-wall corner", {8, 1.5, 15}, 2, 0, 3, 0x0D, {0, 0.5, -1}, 0},
        {"clear of everything", {8, 6, 8}, 2, 0, 0, 0x00, {0, 0, 0}, 0},
        {"over the floor's free edge", {-0.25, 1.5, 8}, 2, 0, 1, 0x05, {0, d_edge, 0}, 3},
        {"too far past the edge for the gentle rule", {-1, 0.5, 8}, 2, 0, 0, 0x00, {0, 0, 0}, 0},
        {"over the floor's corner", {-0.5, 1.5, -0.5}, 2, 0, 1, 0x05, {0, d_vertex, 0}, 8},
        {"over the corner with vertex contacts off", {-0.5, 1.5, -0.5}, 2, kSphNoVertices, 0, 0x40, {0, 0, 0}, 0},
    };
    for (const SphereCase& c : cases) {
        dBgCh_SphCrr s;
        const Vec3 centre = at(c.c[0], c.c[1], c.c[2]);
        BgCheck_InitForActor(&s, &centre, fx(c.r), nullptr);
        s.query = c.query_in;
        const u32 any = dBgCh_SphCrr::Check(&s);
        EXPECT_EQ(any, c.mask ? 1u : 0u) << c.what;
        EXPECT_EQ(s.query & 0x5F, c.query_out) << c.what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((&s.push.x)[k], c.push[k] * 4096, c.tolerance) << c.what << " axis " << k;
        }
        if (c.mask & 1) EXPECT_EQ(s.floor.listSlot, 0) << c.what;
        if (c.mask & 2) EXPECT_EQ(s.wall.listSlot, 0) << c.what;
        if (c.mask & 4) EXPECT_EQ(s.ceiling.listSlot, 0) << c.what;
    }
}

TEST_F(MeshQuery, TheSphereQueryReportsItsContactBitsPerMesh) {
    dBgCh_SphCrr s;
    const Vec3 centre = at(8, 1.5, 15);
    BgCheck_InitForActor(&s, &centre, 2 * U, nullptr);
    EXPECT_EQ(mesh->DetectSphere(&s), 3u);
    // A second answer finds the floor already recorded: only the wall bit.
    EXPECT_EQ(mesh->DetectSphere(&s), 2u);
}

TEST_F(MeshQuery, SteepEdgesCountAsFloorOnlyWithoutTheRisingBit) {
    // Beyond the slope's top edge by about 0.4 along the slope and 1.0 above
    // its plane, on the 1/64 lattice the queries work in.
    const double ex = 0.894427191, ey = 0.447213595;
    auto lattice = [](double v) { return std::round(v * 64) / 64; };
    const double c[3] = {lattice(32 + 0.4 * ex - ey), lattice(8 + 0.4 * ey + ex), 8};
    const double d = (c[0] - 32) * ex + (c[1] - 8) * ey;   // past the edge, in the plane
    const double u = -(c[0] - 32) * ey + (c[1] - 8) * ex;  // above the plane
    ASSERT_GT(d, u / 4);                                   // too far out for the gentle edge rule
    const Vec3 centre = at(c[0], c[1], c[2]);
    dBgCh_SphCrr s;
    BgCheck_InitForActor(&s, &centre, 2 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 1u);
    EXPECT_NEAR(s.push.y, 3664 * (std::sqrt(4 - d * d) - u), 8);
    BgCheck_InitForActor(&s, &centre, 2 * U, nullptr);
    s.query = kSphNoSteepFloors;
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);
}

TEST_F(MeshQuery, MeshOptionsChangeTheContacts) {
    dBgCh_SphCrr s;
    const Vec3 edge = at(-0.25, 1.5, 8);
    mesh->edgeContacts = 0;
    BgCheck_InitForActor(&s, &edge, 2 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);
    mesh->edgeContacts = 1;

    const Vec3 rest = at(8, 1.5, 8);
    BgCheck_InitForActor(&s, &rest, 2 * U, nullptr);
    s.maxFloorNy = 3000;
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);

    // Flat thickness: 5 units; a centre 6 units below the floor is not pushed.
    const Vec3 deep = at(8, -3, 8);
    BgCheck_InitForActor(&s, &deep, 4 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 1u);
    mesh->SetFlatThickness();
    const Vec3 deeper = at(8, -6, 8);
    BgCheck_InitForActor(&s, &deeper, 4 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);
    mesh->ClearFlatThickness();
}

TEST_F(MeshQuery, AWallStepIsDroppedWhenTheWallIsLow) {
    // A low wall, one unit high, facing -z at z = 4.
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {0, 0, 4}, b[3] = {0, 1, 4}, c[3] = {16, 1, 4}, d[3] = {16, 0, 4};
    kcl_fixture::quad(&t, a, b, c, d);
    static const KclFile* f = load_low(kcl_fixture::build(t));
    dBgW::Unregister(mesh);
    dBgW_Kc::SetFile(mesh, f, nullptr);
    dBgW::Register(mesh, nullptr);
    dBgCh_SphCrr s;
    const Vec3 centre = at(8, 2, 3);
    BgCheck_InitForActor(&s, &centre, 2 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 1u);
    EXPECT_EQ(s.query & kSphWall, kSphWall);
    BgCheck_InitForActor(&s, &centre, 2 * U, nullptr);
    s.stepHeight = 2 * U;
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);
}

// ---- Pass-through ----

TEST(PassThrough, TheRuleTable) {
    struct Row {
        u32 low;
        u8 flags;
        bool wall;
        bool pass;
    } rows[] = {
        {0x0000, 0x01, false, false},              // ordinary, solid checker
        {0x0000, 0x00, false, true},               // ordinary, non-solid checker
        {0x0020, 0x01, false, true},               // bit 5 needs pass-through bit 1
        {0x0020, 0x03, false, false},
        {0x0020, 0x02, false, false},              // a matched special bit is solid even when not solid
        {0x2000000, 0x01, false, true},            // bit 25 needs bit 3
        {0x2000000, 0x09, false, false},
        {0x1000000, 0x05, false, true},            // bit 24 passes with bit 2
        {0x1000000, 0x01, false, false},
        {0x4000000, 0x01, false, true},            // bit 26 needs bit 2
        {0x4000000, 0x05, false, false},
        {17u << 19, 0x21, false, true},            // kind 17 passes with bit 5
        {17u << 19, 0x01, false, false},
        {20u << 19, 0x41, true, true},             // kind-20 walls pass with bit 6
        {20u << 19, 0x01, true, false},
        {20u << 19, 0x41, false, false},           // not a wall: the rule does not apply
    };
    for (const Row& r : rows) {
        dBgCh c;
        c.flags = r.flags;
        EXPECT_EQ(dBgCh::ShouldPassThroughImpl(nullptr, CLPS{r.low, 0}, c, r.wall), r.pass)
            << std::hex << r.low << " flags " << int(r.flags);
    }
}

TEST_F(MeshQuery, PassThroughPolygonsAreIgnoredByEveryQuery) {
    // Floor triangles (attributes 0) get CLPS bit 5: solid only for checkers
    // with pass-through bit 1.
    dBgW::Unregister(mesh);
    dBgW_Kc::SetFile(mesh, scene_file(), clps_table({0x20, 0, 0, 0}));
    dBgW::Register(mesh, nullptr);
    dBgCh_Gnd g;
    const Vec3 p = at(8, 5, 8);
    dBgCh_Gnd::SetPos(&g, &p, nullptr);
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 0u);
    g.SetFlag2();
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u);

    dBgCh_SphCrr s;
    const Vec3 c = at(8, 1.5, 8);
    BgCheck_InitForActor(&s, &c, 2 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 0u);
}

// ---- CLPS ----

TEST_F(MeshQuery, AttributesComeFromAUsableTableOrAreTheDefault) {
    dBgPi info;
    dBgW_Kc::SetFile(mesh, scene_file(), clps_table({0x11, 0x22, 0x33, 0x44}));
    mesh->GetTriangleClsn(5, &info);  // a wall triangle: attribute 2
    EXPECT_EQ(info.clps.low, 0x33u);
    EXPECT_EQ(info.normal.z, -4096);
    dBgW_Kc::SetFile(mesh, scene_file(), clps_table({0x11, 0x22, 0x33, 0x44}, 12));
    mesh->GetTriangleClsn(5, &info);
    EXPECT_EQ(info.clps.low, kClpsDefaultLow);
    EXPECT_EQ(info.clps.high, kClpsDefaultHigh);
    dBgW_Kc::SetFile(mesh, scene_file(), clps_table({0x11, 0x22}));  // index 2 is past the count
    mesh->GetTriangleClsn(5, &info);
    EXPECT_EQ(info.clps.low, kClpsDefaultLow);
    Vec3 pos;
    mesh->GetTrianglePos(5, &pos);
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.z, fx(16));

    const CLPS c{0x07654321u, 0xABCDu};
    EXPECT_EQ(c.GetField0(), 0x01u);
    EXPECT_EQ(c.GetFlag20(), 1u);
    EXPECT_EQ(c.GetField12(), 0x4u);
    EXPECT_EQ(c.GetField19(), (0x07654321u >> 19) & 0x1F);
    EXPECT_EQ(c.GetBit25(), 1u);
    EXPECT_EQ(ClassifySlope(1536), 1);
    EXPECT_EQ(ClassifySlope(1537), 0);
    EXPECT_EQ(ClassifySlope(-3275), 1);
    EXPECT_EQ(ClassifySlope(-3276), 2);
}

// ---- Moving meshes ----

TEST_F(MeshQuery, AMovingMeshAnswersInItsOwnSpace) {
    dBgW::Unregister(mesh);
    auto* m = low_new<dBgW_KcMbg>();
    Matrix4x3 mtx;
    Mtx43::LoadTranslation(&mtx, fx(100), 0, 0);
    dBgW_KcMbg::SetFile(m, scene_file(), &mtx, 2 * U, 0, nullptr);
    ASSERT_EQ(dBgW::Register(m, nullptr), 1u);

    dBgCh_Gnd g;
    const Vec3 over_slope = at(148, 20, 16);  // local (24, 10, 8) scaled by two
    dBgCh_Gnd::SetPos(&g, &over_slope, nullptr);
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u);
    EXPECT_NEAR(g.height, fx(8), 2 * kStep);  // one local step, scaled by two

    Vec3 pos;
    slot_call<bgw_slot::GetTrianglePos>(static_cast<dBgW*>(m), 3, &pos);  // the slope's stored vertex
    EXPECT_EQ(pos.x, fx(132));

    dBgCh_SphCrr s;
    const Vec3 c = at(116, 3, 16);  // local (8, 1.5, 8): sunk half a local unit
    BgCheck_InitForActor(&s, &c, 4 * U, nullptr);
    EXPECT_EQ(dBgCh_SphCrr::Check(&s), 1u);
    EXPECT_EQ(s.push.y, fx(1));

    Matrix4x3 moved;
    Mtx43::LoadTranslation(&moved, fx(105), 0, 0);
    dBgW_KcMbg::SetTransform(m, &moved, 0x100);
    EXPECT_EQ(m->angleChange, 0x100);
    Vec3 movement;
    slot_call<bgw_slot::GetMovement>(static_cast<dBgW*>(m), &movement);
    EXPECT_EQ(movement.x, fx(5));
    const Vec3 rider = at(110, 0, 8);
    Vec3 carried;
    EXPECT_EQ(slot_call<bgw_slot::CarryPoint>(static_cast<dBgW*>(m), &rider, &carried), 1u);
    EXPECT_EQ(carried.x, fx(115));
    EXPECT_EQ(carried.z, fx(8));

    m->horzMoveMode = 1;
    Mtx43::LoadTranslation(&moved, fx(105), fx(3), 0);
    dBgW_KcMbg::SetTransform(m, &moved, 0x100);
    EXPECT_EQ(m->flatThickness, 1);
    Mtx43::LoadTranslation(&moved, fx(106), fx(3), 0);
    dBgW_KcMbg::SetTransform(m, &moved, 0x100);
    EXPECT_EQ(m->flatThickness, 0);
    EXPECT_EQ(m->directionalThickness, 1);
    EXPECT_EQ(m->directionalThreshold, 3686);
    EXPECT_EQ(m->moveDirection.x, 4096);
}

TEST_F(MeshQuery, TheNearestHitOverAllMeshesWins) {
    auto* m = low_new<dBgW_KcMbg>();
    Matrix4x3 mtx;
    Mtx43::LoadTranslation(&mtx, 0, fx(2), 0);
    dBgW_KcMbg::SetFile(m, scene_file(), &mtx, U, 0, nullptr);
    ASSERT_EQ(dBgW::Register(m, nullptr), 1u);
    dBgCh_Lin l;
    const Vec3 a = at(8, 10, 8), b = at(8, -5, 8);
    dBgCh_Lin::SetLine(&l, &a, &b, nullptr);
    EXPECT_EQ(dBgCh_Lin::Check(&l), 1u);
    EXPECT_NEAR(l.hitPoint.y, fx(2), kStep);
    EXPECT_EQ(l.info.listSlot, 1);
    dBgCh_Lin::SetLine(&l, &a, &b, nullptr);
    EXPECT_EQ(dBgCh_Lin::CheckLevelOnly(&l), 1u);
    EXPECT_NEAR(l.hitPoint.y, 0, kStep);
    EXPECT_EQ(l.info.listSlot, 0);

    dBgCh_Gnd g;
    const Vec3 p = at(8, 10, 8);
    dBgCh_Gnd::SetPos(&g, &p, nullptr);
    EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u);
    EXPECT_NEAR(g.height, fx(2), kStep);
    EXPECT_EQ(g.info.listSlot, 1);
}

// The stage-only ground query: the stage's mesh in slot 0 answers though a
// higher floor stands in slot 1; no stage mesh, a point above no floor or a
// checker owned by the stage mesh's owner answer 0 with the hit record cleared.
TEST_F(MeshQuery, TheStageOnlyGroundQueryAsksSlotZeroAlone) {
    auto* m = low_new<dBgW_KcMbg>();
    Matrix4x3 mtx;
    Mtx43::LoadTranslation(&mtx, 0, fx(2), 0);
    dBgW_KcMbg::SetFile(m, scene_file(), &mtx, U, 0, nullptr);
    ASSERT_EQ(dBgW::Register(m, nullptr), 1u);
    alignas(8) static u8 owner_block[sizeof(dActor_c)];
    auto* owner = reinterpret_cast<dActor_c*>(owner_block);
    owner->serialId = 77;
    struct Case {
        const char* what;
        bool stage_mesh;
        bool owned;
        Vec3 point;
        u32 result;
    };
    const Case cases[] = {
        {"the stage's floor below the higher mesh", true, false, at(8, 10, 8), 1},
        {"a point outside every floor", true, false, at(-500, 10, -500), 0},
        {"a checker of the stage mesh's owner", true, true, at(8, 10, 8), 0},
        {"no stage mesh", false, false, at(8, 10, 8), 0},
    };
    for (const Case& c : cases) {
        collision_world()[0] = nullptr;
        mesh->owner = nullptr;
        mesh->ownerId = 0xFFFFFFFFu;
        if (c.stage_mesh) {
            collision_world()[0] = mesh;
            if (c.owned) {
                mesh->owner = owner;
                mesh->ownerId = owner->serialId;
            }
        }
        dBgCh_Gnd g;
        dBgCh_Gnd::SetPos(&g, &c.point, c.owned ? owner : nullptr);
        // A stale hit of an earlier query.
        g.hit = 1;
        g.height = fx(99);
        g.info.listSlot = 5;
        EXPECT_EQ(GroundCheck_StageOnly(&g), c.result) << c.what;
        if (c.result) {
            EXPECT_NEAR(g.height, 0, kStep) << c.what << ": the stage's floor, not the one at 2";
            EXPECT_EQ(g.info.listSlot, 0) << c.what;
            EXPECT_EQ(g.info.mesh.get(), mesh) << c.what;
        } else {
            EXPECT_EQ(g.height, s32(0x80000000u)) << c.what;
            EXPECT_EQ(g.hit, 0) << c.what;
            EXPECT_FALSE(g.info.IsValid()) << c.what;
        }
    }
    collision_world()[0] = mesh;
}

// ---- The list ----

TEST_F(MeshQuery, TheListHoldsTwentyFourMeshes) {
    std::vector<dBgW_Kc*> more;
    for (int i = 1; i < kCollisionWorldSize; ++i) {
        more.push_back(low_new<dBgW_Kc>());
        ASSERT_EQ(dBgW::Register(more.back(), nullptr), 1u);
        EXPECT_EQ(more.back()->listSlot, i);
    }
    auto* extra = low_new<dBgW_Kc>();
    EXPECT_EQ(dBgW::Register(extra, nullptr), 0u);
    EXPECT_FALSE(dBgW::IsRegistered(extra));
    EXPECT_EQ(dBgW::Unregister(extra), 1u);
    EXPECT_EQ(collision_world()[23].get(), more.back());
    EXPECT_EQ(dBgW::Unregister(mesh), 1u);
    EXPECT_EQ(collision_world()[0].get(), nullptr);
    EXPECT_EQ(dBgW::Register(extra, nullptr), 1u);
    EXPECT_EQ(extra->listSlot, 0);
}

// ---- The wrappers ----

TEST_F(MeshQuery, TheSphereSwitchScalesTheRadiusAndStaysScaled) {
    env_set("VORNAX_SPHERE_RADIUS_PCT", "50");
    collision_world_reset_for_tests();
    dBgCh_SphCrr s;
    const Vec3 c = at(8, 1.5, 8);
    BgCheck_InitForActor(&s, &c, U, nullptr);
    EXPECT_EQ(clsn_sphere_switched(mesh, &s), 0u);  // half a unit no longer reaches the floor
    EXPECT_EQ(s.sphere.radius, 2048);
    env_unset("VORNAX_SPHERE_RADIUS_PCT");
    collision_world_reset_for_tests();
}

TEST_F(MeshQuery, TheSwitchesTraceAndTurnTheSphereOff) {
    env_set("PORT_TRACE_CLSN", "1");
    collision_world_reset_for_tests();
    dBgCh_Gnd g;
    const Vec3 p = at(8, 5, 8);
    dBgCh_Gnd::SetPos(&g, &p, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(clsn_ground_traced(mesh, &g), 1u);
    dBgCh_SphCrr s;
    const Vec3 c = at(8, 1.5, 8);
    BgCheck_InitForActor(&s, &c, 2 * U, nullptr);
    EXPECT_EQ(clsn_sphere_switched(mesh, &s), 1u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("  [ground] real DetectClsn(RaycastGround) -> hit=1\n"), std::string::npos) << err;
    EXPECT_NE(err.find("  [sphere] mask=1 flags=05 r=8192 cy=6144 push=(0,2048,0)\n"), std::string::npos) << err;
    env_unset("PORT_TRACE_CLSN");

    env_set("VORNAX_NO_SPHERE", "");
    collision_world_reset_for_tests();
    BgCheck_InitForActor(&s, &c, 2 * U, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(clsn_sphere_switched(mesh, &s), 0u);
    EXPECT_EQ(clsn_sphere_switched(mesh, &s), 0u);
    err = testing::internal::GetCapturedStderr();
    const std::string line = "  [clsn] sphere DetectClsn forced OFF (VORNAX_NO_SPHERE) -- no ground or wall contact "
                             "from the game's own tracking\n";
    EXPECT_EQ(err, line);  // once
    env_unset("VORNAX_NO_SPHERE");
    collision_world_reset_for_tests();
}

TEST(CartridgeTable, AnUnfilledPositionStopsWithItsNumber) {
    const CollisionMeshSeat& t = dbgw_kc_cartridge_table();
    using Trap = void(void*);
    auto trap = reinterpret_cast<Trap*>(static_cast<std::uintptr_t>(t.word[10]));
    EXPECT_DEATH(trap(nullptr), "FATAL: dBgW_Kc vtable slot 10 dispatched with no filler \\(clsn_vtable\\)");
    auto trap5 = reinterpret_cast<Trap*>(static_cast<std::uintptr_t>(t.word[5]));
    EXPECT_DEATH(trap5(nullptr), "slot 1 dispatched");
    EXPECT_EQ(t.word[7], dbgw_kc_seat().word[bgw_slot::DetectLine::index]);
}

// ---- Damaged files ----

TEST(KclDamage, TheCheckRefusesWhatLeavesTheFile) {
    const std::vector<uint8_t> good = kcl_fixture::build(kcl_fixture::test_scene());
    const char* why = nullptr;
    u32 max_tri = 0;
    ASSERT_TRUE(kcl_check(good.data(), u32(good.size()), &why, &max_tri));
    EXPECT_EQ(max_tri, 8u);
    EXPECT_FALSE(kcl_check(good.data(), 40, &why));
    std::vector<uint8_t> bad = good;
    const u32 past = u32(bad.size()) + 4;
    std::memcpy(&bad[12], &past, 4);
    EXPECT_FALSE(kcl_check(bad.data(), u32(bad.size()), &why));
    bad = good;
    bad.resize(bad.size() - 2);  // the last leaf list loses its end
    EXPECT_FALSE(kcl_check(bad.data(), u32(bad.size()), &why));
}

TEST(KclDamage, AThousandDamagedCopiesNeverReadOutsideTheFile) {
    const std::vector<uint8_t> good = kcl_fixture::build(kcl_fixture::test_scene());
    const size_t room = (good.size() + 4096 + 4095) & ~size_t(4095);
    auto* region = static_cast<uint8_t*>(low_map(room));
    std::mt19937 rng(35);
    int accepted = 0;
    for (int copy = 0; copy < 1000; ++copy) {
        std::vector<uint8_t> bytes = good;
        const int mode = copy % 4;
        if (mode == 0) {
            for (int k = 0, n = 1 + int(rng() % 8); k < n; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
        } else if (mode == 1) {
            const uint32_t w = rng();
            const size_t at = (rng() % (bytes.size() / 4)) * 4;
            std::memcpy(&bytes[at], &w, 4);
        } else if (mode == 2) {
            bytes.resize(rng() % bytes.size());
        } else {
            const size_t at = 20 + 4 * (rng() % 9);  // origin, masks, shifts
            const uint32_t w = rng() % 3 == 0 ? rng() : uint32_t(rng() % 64);
            std::memcpy(&bytes[at], &w, 4);
        }
        const char* why = nullptr;
        if (!kcl_check(bytes.data(), u32(bytes.size()), &why)) continue;
        ++accepted;
        // The accepted copy ends exactly at a poisoned boundary.
        UNPOISON(region, room);
        uint8_t* data = region + ((room - bytes.size()) & ~size_t(7));
        std::memcpy(data, bytes.data(), bytes.size());
        POISON(region, size_t(data - region));
        POISON(data + bytes.size(), size_t(region + room - (data + bytes.size())));
        kcl_relocate(data);
        collision_world_reset_for_tests();
        static dBgW_Kc* m = low_new<dBgW_Kc>();
        dBgW_Kc::SetFile(m, reinterpret_cast<const KclFile*>(data), nullptr);
        dBgW::Register(m, nullptr);
        for (int q = 0; q < 8; ++q) {
            const Vec3 p{fx32(rng() % (160 * U)) - 80 * U, fx32(rng() % (160 * U)) - 80 * U,
                         fx32(rng() % (160 * U)) - 80 * U};
            const Vec3 p2{p.x + fx32(rng() % (16 * U)) - 8 * U, p.y - fx32(rng() % (16 * U)), p.z};
            dBgCh_Gnd g;
            dBgCh_Gnd::SetPos(&g, &p, nullptr);
            dBgCh_Gnd::Check(&g);
            dBgCh_Lin l;
            dBgCh_Lin::SetLine(&l, &p, &p2, nullptr);
            dBgCh_Lin::Check(&l);
            dBgCh_SphCrr s;
            BgCheck_InitForActor(&s, &p, fx32(rng() % (4 * U)) + U, nullptr);
            dBgCh_SphCrr::Check(&s);
        }
        collision_world_reset_for_tests();
    }
    UNPOISON(region, room);
    EXPECT_GT(accepted, 100);  // enough copies got through to the queries
}

}  // namespace
