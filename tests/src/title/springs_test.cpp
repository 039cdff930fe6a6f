// The mass-spring kit: the force of each spring kind on a stretched pair, the
// damping terms, the integration steps with sub-step shifts and masses, pinned
// particles, coincident ends, open and closed chains, and grids sharing their
// particles between rows and columns.
#include <gtest/gtest.h>

#include "hal/memory/memory_helpers.h"
#include "src/title/springs.h"
#include "tests/src/title/title_fixture.h"

using namespace title;

namespace {

using title_fixture::TitleTest;
using SpringsTest = TitleTest;

using title_fixture::U;

using Apply = void (Spring::*)(fx32, fx32);
// Case tables index this by kind: 0 is the length spring, 1 the offset spring on three axes, 2 the
// planar one on x and y, 3 the depth one on z. Reordering the entries would change what each row
// tests.
const Apply kApply[4] = {&Spring::ApplyLength, &Spring::ApplyOffset, &Spring::ApplyPlanar, &Spring::ApplyDepth};

// The particles hold pointers into pos, so a test moves an end by writing pos and the spring sees
// the change on its next Apply call.
struct Pair {
    Vec3* pos;
    Particle* a;
    Particle* b;
    Spring* s;
};

// Both positions must be set before Link, which measures the rest state from them. The rest vector
// is A minus B: with A at (U, 0, 0) and B at the origin, rest.x is U and rest_length is U.
Pair linked_pair(const Vec3& a, const Vec3& b) {
    Pair p;
    p.pos = TitleTest::make<Vec3>(2);
    p.pos[0] = a;
    p.pos[1] = b;
    p.a = Particle::New(&p.pos[0], U);
    p.b = Particle::New(&p.pos[1], U);
    p.s = Spring::New();
    p.s->Link(p.a, p.b);
    return p;
}

// Each case links a pair at rest, displaces A and applies one kind with no damping. Rows that move
// A along an axis the kind ignores expect zero, and the rows with no move show that a spring at
// rest adds nothing.
TEST_F(SpringsTest, EachKindPullsAStretchedPairBackOnItsOwnAxes) {
    struct Case {
        u32 kind;
        Vec3 move;  // added to A after linking
        Vec3 on_a;  // the force on A (B receives the opposite)
    };
    // Half a unit of stretch under a stiffness of 2 gives 2 * 2048 = 4096, which the table writes
    // as 2 * e.
    const fx32 e = 2048, k = 2 * U;
    // The sign pulls A back towards its rest offset. In the row that moves A by -e the spring is
    // compressed from 4096 to 2048, so a length spring pushes A away again with +2 * e.
    const Case cases[] = {
        {0, {e, 0, 0}, {-2 * e, 0, 0}}, {1, {e, 0, 0}, {-2 * e, 0, 0}}, {2, {e, 0, 0}, {-2 * e, 0, 0}},
        {3, {e, 0, 0}, {0, 0, 0}},      {1, {0, 0, e}, {0, 0, -2 * e}}, {2, {0, 0, e}, {0, 0, 0}},
        {3, {0, 0, e}, {0, 0, -2 * e}}, {2, {0, -e, 0}, {0, 2 * e, 0}}, {0, {-e, 0, 0}, {2 * e, 0, 0}},
        {0, {0, 0, 0}, {0, 0, 0}},      {1, {0, 0, 0}, {0, 0, 0}},      {2, {0, 0, 0}, {0, 0, 0}},
        {3, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Pair p = linked_pair({U, 0, 0}, {0, 0, 0});
        EXPECT_EQ(p.s->rest_length, U);
        EXPECT_EQ(p.s->rest.x, U);
        // The move comes after linking. Made before, it would become part of the rest vector and
        // no force would arise.
        p.pos[0].x += c.move.x, p.pos[0].y += c.move.y, p.pos[0].z += c.move.z;
        (p.s->*kApply[c.kind])(k, 0);
        EXPECT_EQ(p.a->force.x, c.on_a.x) << "kind " << c.kind;
        EXPECT_EQ(p.a->force.y, c.on_a.y) << "kind " << c.kind;
        EXPECT_EQ(p.a->force.z, c.on_a.z) << "kind " << c.kind;
        EXPECT_EQ(p.b->force.x, -c.on_a.x) << "kind " << c.kind;
        EXPECT_EQ(p.b->force.y, -c.on_a.y) << "kind " << c.kind;
        EXPECT_EQ(p.b->force.z, -c.on_a.z) << "kind " << c.kind;
    }
}

// The pair stays at its rest offset, so the stiffness of U adds nothing and what remains is the
// damping: -0.5 * 4096 = -2048 on each axis the kind acts on.
TEST_F(SpringsTest, DampingActsAlongTheSpringOrOnTheKindsAxes) {
    struct Case {
        u32 kind;
        Vec3 on_a;  // A moves at (1, 1, 1) units a step, c = 0.5, at rest length
    };
    const Case cases[] = {
        {0, {-2048, 0, 0}},  // only the part along the spring (x)
        {1, {-2048, -2048, -2048}},
        {2, {-2048, -2048, 0}},
        {3, {0, 0, -2048}},
    };
    for (const Case& c : cases) {
        Pair p = linked_pair({U, 0, 0}, {0, 0, 0});
        p.a->velocity = {U, U, U};
        (p.s->*kApply[c.kind])(U, 2048);
        EXPECT_EQ(p.a->force.x, c.on_a.x) << "kind " << c.kind;
        EXPECT_EQ(p.a->force.y, c.on_a.y) << "kind " << c.kind;
        EXPECT_EQ(p.a->force.z, c.on_a.z) << "kind " << c.kind;
        // Each end is damped by its own velocity, not by the difference between the two. A
        // relative term would give B +2048 here.
        EXPECT_EQ(p.b->force.x, 0) << "kind " << c.kind;  // B is at rest
    }
}

// A length spring gets its direction from the offset between its ends, and with both at one point
// there is none. The spring then adds neither its pull nor its damping, although A is moving and
// the damping is a full U.
TEST_F(SpringsTest, CoincidentEndsOfALengthSpringApplyNoForce) {
    Pair p = linked_pair({5 * U, 3 * U, U}, {5 * U, 3 * U, U});
    EXPECT_EQ(p.s->rest_length, 0);
    p.a->velocity = {U, 0, 0};
    // Odd starting values tell a force left alone apart from one that was cleared or overwritten.
    p.a->force = {7, 8, 9};
    p.s->ApplyLength(4 * U, U);
    EXPECT_EQ(p.a->force.x, 7);
    EXPECT_EQ(p.a->force.y, 8);
    EXPECT_EQ(p.a->force.z, 9);
    EXPECT_EQ(p.b->force.x, 0);
    // The other kinds have their rest vector and need no direction.
    p.s->ApplyOffset(4 * U, 0);
    // The current offset equals the rest vector, both zero, and the damping is 0, so the offset
    // spring adds zero to the 7.
    EXPECT_EQ(p.a->force.x, 7);
}

// A step adds force over mass, shifted right by the sub-step shift, to the velocity, then adds the
// new velocity, shifted again, to the position. With force U, mass 2 and shift 1 the acceleration
// is U / 2, the velocity U / 4 and the move U / 8. Using the old velocity would leave a particle
// at rest where it was.
TEST_F(SpringsTest, StepsIntegrateWithTheSubStepShift) {
    struct Case {
        const char* name;
        void (Particle::*step)(fx32, u32);
        fx32 mass;
        u32 shift;
        fx32 velocity, moved;  // x after one step under force U from rest
    };
    const Case cases[] = {
        {"xy shift 1", &Particle::StepXY, U, 1, U / 2, U / 4},
        {"all shift 1", &Particle::Step, U, 1, U / 2, U / 4},
        {"xy shift 0", &Particle::StepXY, U, 0, U, U},
        {"xy shift 2", &Particle::StepXY, U, 2, U / 4, U / 16},
        {"xy mass 2 shift 1", &Particle::StepXY, 2 * U, 1, U / 4, U / 8},
        {"all mass 2 shift 1", &Particle::Step, 2 * U, 1, U / 4, U / 8},
    };
    for (const Case& c : cases) {
        auto* pos = make<Vec3>();
        Particle* p = Particle::New(pos, c.mass);
        ASSERT_NE(p, nullptr);
        p->force = {U, U, U};
        (p->*c.step)(0, c.shift);
        EXPECT_EQ(p->velocity.x, c.velocity) << c.name;
        EXPECT_EQ(pos->x, c.moved) << c.name;
        EXPECT_EQ(pos->y, c.moved) << c.name;
        // A step consumes the force. Left in place, it would be added again to what the springs
        // apply for the next step.
        EXPECT_EQ(p->force.x, 0) << c.name;
        EXPECT_EQ(p->force.y, 0) << c.name;
        // StepXY leaves z alone; the full step moves it too.
        EXPECT_EQ(pos->z, c.step == &Particle::Step ? c.moved : 0) << c.name;
    }
    // Damping reaches the velocity before the position moves: U becomes 2048, and z then advances
    // by 2048 rather than by U.
    auto* pos = make<Vec3>();
    Particle* p = Particle::New(pos, U);
    p->velocity = {0, 0, U};
    p->force = {U, 0, 0};
    p->StepZ(2048, 0);  // damping half the velocity away
    EXPECT_EQ(p->velocity.z, 2048);
    EXPECT_EQ(pos->z, 2048);
    EXPECT_EQ(p->force.x, U);  // only z is cleared
}

// A pinned particle skips the integration but still has its force cleared, so springs pulling on
// it cannot pile up force from step to step.
TEST_F(SpringsTest, PinnedParticleKeepsItsStateButLosesItsForce) {
    auto* pos = make<Vec3>();
    *pos = {U, 2 * U, 3 * U};
    Particle* p = Particle::New(pos, U);
    p->flags = 1;
    p->velocity = {5, 6, 7};
    for (auto step : {&Particle::StepXY, &Particle::StepZ, &Particle::Step}) {
        // The force is refilled for each step function, so the checks after the loop see what the
        // last one, Step, has cleared.
        p->force = {U, U, U};
        (p->*step)(U, 1);
        EXPECT_EQ(pos->x, U);
        EXPECT_EQ(pos->z, 3 * U);
        EXPECT_EQ(p->velocity.y, 6);
    }
    EXPECT_EQ(p->force.x, 0);
    EXPECT_EQ(p->force.z, 0);
}

// n particles in a row need n - 1 springs, and closing the chain adds one from the last to the
// first: 3 or 4 springs for 4 particles.
TEST_F(SpringsTest, ClosedChainJoinsTheLastParticleToTheFirst) {
    for (u32 flags : {1u, 3u}) {
        Chain* chain = Chain::New(1, 4, U, flags);
        ASSERT_NE(chain, nullptr);
        const bool closed = flags & Chain::kClosed;
        ASSERT_EQ(chain->SpringCount(), closed ? 4u : 3u);
        auto* pos = make<Vec3>(4);
        for (u32 i = 0; i < 4; ++i) {
            pos[i] = {static_cast<fx32>(i) * U, 0, 0};
            // The test gives the particles their positions itself, and has to do so before Link,
            // which reads them to measure the rest vectors.
            chain->particles[i]->position = &pos[i];
        }
        chain->Link();
        if (closed) {
            EXPECT_EQ(chain->springs[3]->a.get(), chain->particles[3].get());
            EXPECT_EQ(chain->springs[3]->b.get(), chain->particles[0].get());
            // The closing spring runs from particle 3 to particle 0, so its rest vector is 3 * U -
            // 0 and spans the whole chain.
            EXPECT_EQ(chain->springs[3]->rest.x, 3 * U);
        }
        pos[0].y = U;  // lift the first particle
        chain->ApplyForces(U, 0);
        // Each spring on the lifted particle is off by U in y and pulls it down by U. Closed,
        // particle 0 has two such springs, and particle 3 is drawn up as well.
        EXPECT_EQ(chain->particles[0]->force.y, closed ? -2 * U : -U) << flags;
        EXPECT_EQ(chain->particles[1]->force.y, U) << flags;
        EXPECT_EQ(chain->particles[2]->force.y, 0) << flags;
        EXPECT_EQ(chain->particles[3]->force.y, closed ? U : 0) << flags;
        chain->Step(0, 0);
        // Force U on mass 1 without a shift gives velocity U, which carries particle 1 from 0 to U
        // in a single step.
        EXPECT_EQ(pos[1].y, U);
        Chain::Delete(chain);
    }
}

// With one particle the spring array stays null, and ApplyForces has to accept that.
TEST_F(SpringsTest, OneParticleChainHasNoSpringsAndRestFromSetsTheRestShape) {
    Chain* single = Chain::New(0, 1, U, 1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->SpringCount(), 0u);
    EXPECT_EQ(single->springs.raw, 0u);
    single->ApplyForces(U, U);
    EXPECT_EQ(single->particles[0]->force.x, 0);
    Chain::Delete(single);

    Chain* chain = Chain::New(1, 3, U, 3);
    auto* pos = make<Vec3>(3);
    for (u32 i = 0; i < 3; ++i) chain->particles[i]->position = &pos[i];
    chain->Link();
    auto* shape = make<Vec3>(3);
    shape[0] = {0, 0, 0};
    shape[1] = {U, 0, 0};
    shape[2] = {0, 2 * U, 0};
    // RestFrom takes the rest vectors from a separate shape with one point per particle, leaving
    // the positions alone. Spring i gets shape[i] - shape[i + 1], and the closing spring gets
    // shape[2] - shape[0], which is 2 * U in y.
    chain->RestFrom(shape);
    EXPECT_EQ(chain->springs[0]->rest.x, -U);
    EXPECT_EQ(chain->springs[1]->rest.y, -2 * U);
    EXPECT_EQ(chain->springs[2]->rest.y, 2 * U);
    EXPECT_EQ(chain->springs[2]->rest_length, 2 * U);
    pos[2] = {0, 2 * U, 0};
    pos[1] = {U, 0, 0};
    chain->ApplyForces(U, 0);  // the positions now match the rest shape
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(chain->particles[i]->force.x, 0);
    pos[1] = {5, 5, 5};
    // Rest measures again from the current positions and replaces the shape's values: 0 - 5 = -5
    // for the first spring.
    chain->Rest();
    EXPECT_EQ(chain->springs[0]->rest.x, -5);
    Chain::Delete(chain);
}

// A grid's row chains and column chains point at the same particles, so the forces from both
// directions add up in one place.
TEST_F(SpringsTest, GridRowsAndColumnsShareEveryParticle) {
    Grid* g = Grid::New(3, 3, 2, U);
    ASSERT_NE(g, nullptr);
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 2; ++j)
            EXPECT_EQ(g->column_chains[i]->particles[j].get(), g->row_chains[j]->particles[i].get());
    // A column index equal to the column count is refused with null.
    EXPECT_EQ(g->At(3, 0), nullptr);
    auto* verts = make<Vec3>(6);
    for (u32 j = 0; j < 2; ++j)
        for (u32 i = 0; i < 3; ++i) {
            // Vertices lie row by row, so column i of row j is verts[j * 3 + i] and verts[4] is
            // At(1, 1).
            verts[j * 3 + i] = {static_cast<fx32>(i) * U, static_cast<fx32>(j) * U, 0};
            g->At(i, j)->position = &verts[j * 3 + i];
        }
    g->Link();
    verts[4].z = U;  // the middle of the second row pushed in
    g->ApplyForces(U, 0);
    EXPECT_EQ(g->At(1, 1)->force.z, -3 * U);  // two row neighbours, one column neighbour
    EXPECT_EQ(g->At(0, 1)->force.z, U);
    EXPECT_EQ(g->At(1, 0)->force.z, U);
    EXPECT_EQ(g->At(0, 0)->force.z, 0);
    g->StepZ(0, 0);
    // The force -3 * U becomes the velocity and takes z from U to -2 * U. The shared particle is
    // stepped once: going through its row and then its column would move it a second time, to -5 *
    // U.
    EXPECT_EQ(verts[4].z, -2 * U);
    EXPECT_EQ(verts[3].z, U);
    Grid::Delete(g);
}

s32 g_allocs_left = 0;
// Lets g_allocs_left requests through and refuses the ones after them. With 3 left, three succeed
// and the fourth returns null; the counter then runs below zero, so the refusals go on until it is
// set again.
void* failing_alloc(u32 size) { return g_allocs_left-- > 0 ? Memory::Alloc(size) : nullptr; }

// The free heap size is the measure: it must return to its starting value after a plain New and
// Delete, and after a New that failed part way.
TEST_F(SpringsTest, ConstructorsGiveBackWhatTheyTookWhenMemoryRunsOut) {
    const u32 before = game_heap_free();
    Grid* g = Grid::New(0, 15, 14, U);
    ASSERT_NE(g, nullptr);
    Grid::Delete(g);
    EXPECT_EQ(game_heap_free(), before);
    // A small grid (1 + 2 + 2 rows of 3 particles and 2 springs + 3 columns of 1 spring) runs
    // out at every allocation in turn.
    Engine::SetAllocHook(failing_alloc);
    u32 refusals = 0;
    // n is the number of allocations that succeed before the first refusal, so each pass makes
    // construction fail one allocation later. Once n covers the whole grid, New succeeds and
    // Delete has to give everything back instead.
    for (s32 n = 0; n < 60; ++n) {
        g_allocs_left = n;
        Grid* small = Grid::New(1, 3, 2, U);
        if (small) {
            Grid::Delete(small);
        } else {
            ++refusals;
        }
        EXPECT_EQ(game_heap_free(), before) << "failing allocation " << n;
    }
    // The failing hook stays set after the loop, so it is removed before the Particle::New below
    // allocates.
    Engine::ResetHooks();
    EXPECT_GT(refusals, 10u);
    // Mass is stored as its inverse: 1 / 2 in units of 4096 is 2048. New takes a null position,
    // since it does not need one until a step.
    EXPECT_EQ(Particle::New(nullptr, 2 * U)->inverse_mass, 2048);
}

}  // namespace
