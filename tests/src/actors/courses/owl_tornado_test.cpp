// The owl's and the whirlwind's own algorithms on objects of the program's
// registry rows: the whirlwind's chase range by parameter and its size pulse
// (the funnel's scale and the cylinder's size over one pulse, from nothing to
// full grown), and the owl's frames without a player: hidden it stays where
// it is and draws nothing, circling beyond 400.0 it heads straight back, and
// after a carry it fades out over 31 frames as it rises, reappears above its
// circling point and fades back in over 31 frames, then circles again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diag/faults/fault_hooks.h"
#include "hosting/actors/quarantine.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"
#include "src/actors/courses/desert_units.h"
#include "src/actors/courses/owl_unit.h"
#include "src/collision/hit_cylinder.h"
#include "src/player/player_services.h"
#include "tests/src/actors/courses/courses_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/registered_class.h"
#include "tests/support/run_vornax.h"

namespace owl_tornado_test {

constexpr fx32 kWhole = 4096;

alignas(16) unsigned char g_block[4096];
template <class C, class Seat> C* object_on(u16 id, const Seat& table) {
    static_assert(sizeof(C) <= sizeof g_block);
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<C*>(g_block);
    a->profileId = id;
    seat_bind(g_block, table);
    return a;
}

// One frame of the owl as the stage runs it; the frame's cylinder pass then
// consumes the collider list (the test has none, so the list is let go).
void owl_frame(TuwitTheOwl* owl) {
    courses_world::on_low_stack([&] { owl->Behavior(); });
    collider_list_head() = nullptr;
}

// ---- The whirlwind ----

TEST(TornadoTest, TheChaseRangeIsTheParametersLowByteInHundredsWith255AFullRange) {
    const struct {
        u32 param;
        fx32 range;
    } cases[] = {
        {0, 0}, {1, 100 * kWhole}, {15, 1500 * kWhole}, {254, 25400 * kWhole},
        {255, 1500 * kWhole}, {0x105, 500 * kWhole}, {0xFFFF, 1500 * kWhole},
    };
    for (const auto& c : cases) EXPECT_EQ(tornado_range(c.param), c.range) << c.param;
}

TEST(TornadoTest, FullGrownTheFunnelPulsesBetweenItsWidestAndTallestOnceEvery128Frames) {
    seat_registered(kProfileTornado);
    auto* t = object_on<Tornado>(kProfileTornado, unit_table<Tornado_row>());
    fx32 rmin = 1 << 30, rmax = 0, hmin = 1 << 30, hmax = 0, wmin = 1 << 30, wmax = 0, ymin = 1 << 30, ymax = 0;
    fx32 height_at_widest = 0, widest = 0;
    for (int f = 0; f < 128; ++f) {
        const u16 yaw = t->rotation[1], phase = t->sizePhase;
        t->SetSize(kWhole);
        EXPECT_EQ(u16(t->rotation[1] - yaw), 0x2C00);
        EXPECT_EQ(u16(t->sizePhase - phase), 0x200);
        EXPECT_EQ(t->horzSpeed, 14 * kWhole);
        EXPECT_EQ(t->classVector.x, t->classVector.z);
        rmin = std::min(rmin, t->cylinder.radius), rmax = std::max(rmax, t->cylinder.radius);
        hmin = std::min(hmin, t->cylinder.height), hmax = std::max(hmax, t->cylinder.height);
        wmin = std::min(wmin, t->classVector.x), wmax = std::max(wmax, t->classVector.x);
        ymin = std::min(ymin, t->classVector.y), ymax = std::max(ymax, t->classVector.y);
        if (t->classVector.x > widest) widest = t->classVector.x, height_at_widest = t->cylinder.height;
        EXPECT_EQ(t->WhirlHeight(), t->cylinder.height);
    }
    EXPECT_EQ(t->sizePhase, 0) << "a whole pulse";
    EXPECT_NEAR(rmin / double(kWhole), 520.0, 1.0);
    EXPECT_NEAR(rmax / double(kWhole), 676.0, 1.0);
    EXPECT_NEAR(hmin / double(kWhole), 800.0, 2.0);
    EXPECT_NEAR(hmax / double(kWhole), 1600.0, 2.0);
    EXPECT_NEAR(wmin / double(kWhole), 0.8, 0.002);
    EXPECT_NEAR(wmax / double(kWhole), 1.04, 0.002);
    EXPECT_NEAR(ymin / double(kWhole), 0.8, 0.002);
    EXPECT_NEAR(ymax / double(kWhole), 1.6, 0.002);
    EXPECT_EQ(height_at_widest, hmin) << "widest when lowest";
}

TEST(TornadoTest, AtSizeNothingTheFunnelAndItsCylinderAreNothing) {
    seat_registered(kProfileTornado);
    auto* t = object_on<Tornado>(kProfileTornado, unit_table<Tornado_row>());
    for (int f = 0; f < 64; ++f) {
        t->SetSize(0);
        EXPECT_EQ(t->cylinder.radius, 0);
        EXPECT_EQ(t->cylinder.height, 0);
        EXPECT_EQ(t->classVector.x, 0);
        EXPECT_EQ(t->classVector.y, 0);
    }
    // Half grown: half the size of the full funnel at the same phase.
    t->sizePhase = 0;
    t->SetSize(kWhole);
    const fx32 full = t->cylinder.radius;
    t->sizePhase = 0;
    t->SetSize(kWhole / 2);
    EXPECT_NEAR(t->cylinder.radius / double(full), 0.5, 0.002);
}

// ---- The owl ----

using TuwitTheOwlTest = courses_world::World;

TuwitTheOwl* owl_at(Vec3 at) {
    TuwitTheOwl* owl = nullptr;
    // The world's cartridge holds none of the owl's files: it runs undrawn.
    courses_world::on_low_stack([&] {
        owl = static_cast<TuwitTheOwl*>(make_registered(kProfileTuwitTheOwl));
        if (!owl) return;
        owl->profileId = kProfileTuwitTheOwl;  // as the process creation names it
        owl->position = at;
        owl->actorFlags |= kActorBeyondNear;  // no shadow: the test draws no frame
        owl->InitResources();
    });
    if (!owl) ADD_FAILURE() << "the registry makes no owl";
    return owl;
}

TEST_F(TuwitTheOwlTest, WithoutAPlayerOnAPoleTheOwlStaysHiddenWhereItIsAndDrawsNothing) {
    TuwitTheOwl* owl = owl_at({100 * kWhole, 500 * kWhole, -40 * kWhole});
    ASSERT_NE(owl, nullptr);
    ASSERT_EQ(owl->Cell(), kOwlHidden);
    EXPECT_EQ(owl->alpha, kOwlOpaque);
    EXPECT_EQ(owl->terminalVelocity, -30 * kWhole);
    EXPECT_EQ(owl->cylinder.radius, 100 * kWhole);
    EXPECT_EQ(owl->cylinder.kind, 0x800004u);
    EXPECT_EQ(owl->carried.get(), nullptr);
    for (int f = 0; f < 120; ++f) owl_frame(owl);
    EXPECT_EQ(owl->Cell(), kOwlHidden);
    EXPECT_EQ(owl->position.x, 100 * kWhole);
    EXPECT_EQ(owl->position.y, 500 * kWhole);
    EXPECT_EQ(owl->position.z, -40 * kWhole);
    EXPECT_EQ(owl->talker.get(), nullptr);
    EXPECT_EQ(owl->Render(), 1);
}

TEST_F(TuwitTheOwlTest, CirclingBeyond400FromItsPointItHeadsStraightBack) {
    const struct {
        Vec3 from;
        bool beyond;
    } cases[] = {
        {{1000 * kWhole, 0, 0}, true},
        {{0, 0, -900 * kWhole}, true},
        {{300 * kWhole, 0, 0}, false},
    };
    for (const auto& c : cases) {
        TuwitTheOwl* owl = owl_at(c.from);
        ASSERT_NE(owl, nullptr);
        owl->circlePoint = {0, 0, 0};
        owl->ChangeCell(kOwlCircling);
        ASSERT_EQ(owl->Cell(), kOwlCircling);
        EXPECT_GE(owl->timer(), 50);
        EXPECT_LE(owl->timer(), 113);
        owl_frame(owl);
        const u16 home = u16(Vec3_HorzAngle(&c.from, &owl->circlePoint));
        if (c.beyond) {
            EXPECT_EQ(owl->heading, home);
            EXPECT_EQ(owl->timer(), 50);
        }
        const fx32 start = Vec3::HorzDist(&c.from, &owl->circlePoint);
        for (int f = 0; f < 200 && c.beyond; ++f) owl_frame(owl);
        if (c.beyond) EXPECT_LT(Vec3::HorzDist(&owl->position, &owl->circlePoint), start) << "it came back";
        EXPECT_EQ(owl->Cell(), kOwlCircling);
    }
}

TEST_F(TuwitTheOwlTest, AfterTheCarryItFadesOutIn31FramesAndBackIn31AtItsCirclingPoint) {
    TuwitTheOwl* owl = owl_at({500 * kWhole, 900 * kWhole, 0});
    ASSERT_NE(owl, nullptr);
    owl->circlePoint = {0, 800 * kWhole, 0};
    owl->ChangeCell(kOwlReturning);
    ASSERT_EQ(owl->Cell(), kOwlReturning);
    EXPECT_EQ(owl->timer(), 30);
    int out = 0;
    fx32 y = owl->position.y;
    while (owl->alpha > 0 && out < 100) {
        owl_frame(owl);
        ++out;
        EXPECT_GT(owl->position.y, y) << "it rises as it fades";
        y = owl->position.y;
    }
    EXPECT_EQ(out, 31);
    owl_frame(owl);  // the jump to its circling point
    EXPECT_EQ(owl->position.x, 0);
    EXPECT_LT(owl->position.y, 900 * kWhole + 1);
    int in = 1;
    while (owl->Cell() == kOwlReturning && in < 100) {
        owl_frame(owl);
        ++in;
    }
    EXPECT_EQ(in, 31) << "and back in over 31 frames";
    EXPECT_EQ(owl->alpha, kOwlOpaque);
    EXPECT_EQ(owl->Cell(), kOwlCircling);
    EXPECT_LE(Vec3::Dist(&owl->position, &owl->circlePoint), 100 * kWhole);
}

TEST_F(TuwitTheOwlTest, ThePhaseAPlayerHangingOnReadsIsTheOwlsWingBeatFrame) {
    TuwitTheOwl* owl = owl_at({0, 0, 0});
    ASSERT_NE(owl, nullptr);
    owl->model.anim.frame = 7 * kWhole + 5;
    EXPECT_EQ(actor_flight_phase(owl), 7 * kWhole + 5);
    EXPECT_EQ(actor_flight_phase(nullptr), 0);
}

// In a fresh process: a change to a cell past the owl's five runs nothing;
// the owl is frozen with the state toolkit's one line, its cell unchanged.
TEST(OwlStates, ACellPastTheFiveQuarantinesTheOwlWithItsLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("TEMP", dir.path().c_str());
        fault_hooks_install();
        TuwitTheOwl_CheckStateCells();
        std::vector<std::uint64_t> store(4096 / 8, 0);
        auto* owl = reinterpret_cast<TuwitTheOwl*>(store.data());
        owl->profileId = kProfileTuwitTheOwl;
        std::string text;
        {
            StderrCapture err;
            process_call_guarded([](void* a) { static_cast<TuwitTheOwl*>(a)->ChangeCell(kTuwitStateCells); }, owl);
            text = err.text();
        }
        c.expect(actor_is_quarantined(owl), "frozen");
        c.eq(owl->Cell(), kTuwitStateCells, "no cell taken");
        c.contains(text, "  (quarantining actor: TuwitTheOwl state 5 is past the 5 rows of its state table)\n",
                   "its line");
    });
}

}  // namespace owl_tornado_test
