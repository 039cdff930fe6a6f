// The host's hit-cylinder pass: a table of layouts with the pushes and touch
// records each must give, the same results as the game's own pass wherever
// the king mode is off, king-mode records that do not depend on the list's
// order, and the trace.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "diag/actors/actor_diag_services.h"
#include "diag/actors/cylinder_pass.h"
#include "platform/env.h"
#include "src/collision/hit_cylinder.h"
#include "src/stage/stage_services.h"
#include "tests/support/fresh_process.h"
#include "test_wraps.h"

// The player's notification, which the pass asks for: the tests note it on
// its way to the player's own separation (and may take a cylinder out of the
// list as it passes). The versus king mode's target is the game's own switch.
namespace {
// One call of the player's reaction, as the pass made it. The pointer is kept for comparison with
// the built cylinders, whose storage is static and outlives each pass.
struct Notified {
    u32 id;
    dCc_c* cylinder;
};
std::vector<Notified> g_notified;
// A cylinder the player's reaction takes out of the list, or none.
dCc_c* g_drop_on_notify = nullptr;
}  // namespace

extern "C" {
void REAL_Player_SeparateOnNodeById(u32 unique_id, dCc_c* cylinder);
// Noting comes first, then the optional unlinking, then the real reaction, so the list has already
// changed when the pass regains control. While g_drop_on_notify is set, the unlinking repeats on
// each notification, so a test sets it just around its pass.
void WRAP_Player_SeparateOnNodeById(u32 unique_id, dCc_c* cylinder) {
    g_notified.push_back({unique_id, cylinder});
    if (g_drop_on_notify) g_drop_on_notify->Unlink();
    REAL_Player_SeparateOnNodeById(unique_id, cylinder);
}
}

namespace {

// Turns units into fixed point with 4096 steps to the unit: 9.75 becomes 39936 exactly. The cast
// truncates, so expected values must be multiples of 1/4096 for the exact comparisons to hold.
constexpr fx32 U(double units) { return static_cast<fx32>(units * 4096); }

// A cylinder at a position of its own with an owner id of its own.
struct TestCylinder : dCcPos_c {
    u32 owner_id = 0;
};
u32 owner_of(TestCylinder* c) { return c->owner_id; }
// Takes the known position-cylinder table and replaces just its owner lookup, so that a cylinder
// bound to it answers with its own owner_id. It must be bound to TestCylinder objects alone,
// because owner_of reads a field that a plain dCcPos_c lacks.
const HitCylinderSeat& test_seat() {
    static const HitCylinderSeat seat = [] {
        HitCylinderSeat s = dccpos_seat();
        s.put<cc_slot::GetOwnerID>(entry<cc_slot::GetOwnerID, &owner_of>);
        return s;
    }();
    return seat;
}

// Position, radius and height in units, not yet scaled. The mask is held against the other
// cylinder's kind, and a match on one side is enough: in the hard contact rows the second mask is
// 0, yet both cylinders get a record.
struct Cyl {
    double x, y, z, r, h;
    u32 kind, mask, owner;
};
// What a cylinder holds after the pass. The flags are the kind of the cylinder it met, not its
// own, with 0x8000000 added for a hard contact; the id is that cylinder's owner. All zeros means
// that nothing was met.
struct Want {
    double px, py, pz;
    u32 flags, id;
};
struct Layout {
    const char* name;
    std::vector<Cyl> cyls;  // in list order: the first is the head
    // Matched to cyls by index, so both lists need the same length and order.
    std::vector<Want> want;
    int notifications;
};

// Bits 0x2, 0x4 and 0x8 and the high bits used by the table lie outside this value, so they can be
// added to a kind without changing which masks match it.
constexpr u32 T = 0x10;  // a kind every layout's cylinders react to

// Two pools: the host's pass runs on one, the game's on the other.
TestCylinder g_pool[2][8];

// Makes a fresh list from the layout and returns its cylinders in layout order. A pool has eight
// places, so a layout may have no more than eight cylinders. The next build on the same pool
// overwrites them; results still to be read need the other pool or a copy.
std::vector<TestCylinder*> build(int pool, const std::vector<Cyl>& cyls) {
    collider_list_head() = nullptr;
    std::vector<TestCylinder*> out;
    for (std::size_t i = 0; i < cyls.size(); ++i) {
        TestCylinder* c = &g_pool[pool][i];
        // The pool objects are reused, so each is destroyed and constructed anew; otherwise
        // pushes, records and links of an earlier layout would show in this one.
        c->~TestCylinder();
        new (c) TestCylinder();
        // Binding follows construction, since the new object would otherwise not carry the test
        // table and its owner lookup.
        seat_bind(static_cast<dCc_c*>(c), test_seat());
        c->position = {U(cyls[i].x), U(cyls[i].y), U(cyls[i].z)};
        dCc_c::Init(c, U(cyls[i].r), U(cyls[i].h), cyls[i].kind, cyls[i].mask);
        c->owner_id = cyls[i].owner;
        out.push_back(c);
    }
    // Registering puts a cylinder at the head, so going backwards leaves the first one of the
    // layout there. The test before the decrement ends the unsigned count at 0 without wrapping,
    // and an empty layout registers nothing.
    for (std::size_t i = cyls.size(); i-- > 0;) dCc_c::Register(out[i]);
    return out;
}

const std::vector<Layout>& layouts() {
    // A later pair overwrites push and record instead of adding to them. In the row of three in a
    // chain, the middle cylinder first gets 2 and 10 from the head, then ends with -2, -10 and id
    // 3 from the last. List order is therefore part of a row: reordering its cylinders can change
    // what it must give.
    static const std::vector<Layout> table = {
        {"two overlapping",
         {{0, 0, 0, 10, 20, T, T, 1}, {16, 0, 0, 10, 20, T, T, 2}},
         {{-2, -10, 0, T, 2}, {2, 10, 0, T, 1}},
         0},
        {"two overlapping far from the origin",
         {{200000, 0, -200000, 10, 20, T, T, 1}, {200016, 0, -200000, 10, 20, T, T, 2}},
         {{-2, -10, 0, T, 2}, {2, 10, 0, T, 1}},
         0},
        {"a chain in a shuffled list",
         {{16, 0, 0, 10, 20, T, T, 2}, {48, 0, 0, 10, 20, T, T, 4}, {0, 0, 0, 10, 20, T, T, 1}, {32, 0, 0, 10, 20, T, T, 3}},
         {{-2, -10, 0, T, 3}, {2, -10, 0, T, 3}, {-2, 10, 0, T, 2}, {-2, 10, 0, T, 4}},
         0},
        {"touching edge to edge",
         {{0, 0, 0, 10, 20, T, T, 1}, {20, 0, 0, 10, 20, T, T, 2}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         0},
        {"masks that do not match",
         {{0, 0, 0, 10, 20, T, 0x20, 1}, {16, 0, 0, 10, 20, T, 0x20, 2}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         0},
        {"solid with notify, the player less than 5/8 of the radius in",
         {{0, 0, 0, 10, 20, T | 0xC, T, 1}, {16, 0, 0, 10, 20, T, T, 7}},
         {{0, 0, 0, T, 7}, {0, 20, 0, T | 0xC, 1}},
         1},
        {"solid with notify, the player deep in",
         {{0, 0, 0, 10, 20, T | 0xC, T, 1}, {4, 0, 0, 10, 20, T, T, 7}},
         {{0, 0, 0, T, 7}, {9.75, 20, 0, T | 0xC, 1}},
         1},
        {"a player with notify pushed by nothing solid is not told",
         {{0, 0, 0, 10, 20, T, T, 1}, {16, 0, 0, 10, 20, T | 0x8, T, 7}},
         {{-2, -10, 0, T | 0x8, 7}, {2, 10, 0, T, 1}},
         0},
        {"solid without notify",
         {{0, 0, 0, 10, 20, T | 0x4, T, 1}, {16, 0, 0, 10, 20, T, T, 2}},
         {{0, 0, 0, T, 2}, {4, 20, 0, T | 0x4, 1}},
         0},
        {"the other solid, below the head",
         {{0, 0, 0, 10, 20, T, T, 1}, {0, -5, 16, 10, 20, T | 0x4, T, 2}},
         {{0, 15, -4, T | 0x4, 2}, {0, 0, 0, T, 1}},
         0},
        {"both solid",
         {{0, 0, 0, 10, 20, T | 0x4, T, 1}, {16, 4, 0, 10, 20, T | 0x4, T, 2}},
         {{0, -8, 0, T | 0x4, 2}, {0, 8, 0, T | 0x4, 1}},
         0},
        {"three in a chain",
         {{0, 0, 0, 10, 20, T, T, 1}, {16, 0, 0, 10, 20, T, T, 2}, {32, 0, 0, 10, 20, T, T, 3}},
         {{-2, -10, 0, T, 2}, {-2, -10, 0, T, 3}, {2, 10, 0, T, 2}},
         0},
        {"exactly above each other: pushed apart along x",
         {{0, 0, 0, 10, 20, T, T, 1}, {0, 5, 0, 10, 20, T, T, 2}},
         {{-9.5, -7.5, 0, T, 2}, {9.5, 7.5, 0, T, 1}},
         0},
        {"vertically apart",
         {{0, 0, 0, 10, 20, T, T, 1}, {4, 20, 0, 10, 20, T, T, 2}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         0},
        {"two cylinders of one owner",
         {{0, 0, 0, 10, 20, T, T, 5}, {16, 0, 0, 10, 20, T, T, 5}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         0},
        {"never pushed: the record without the push",
         {{0, 0, 0, 10, 20, T | 0x2, T, 1}, {16, 0, 0, 10, 20, T, T, 2}},
         {{0, 0, 0, T, 2}, {0, 0, 0, T | 0x2, 1}},
         0},
        {"no push between two soft cylinders",
         {{0, 0, 0, 10, 20, T | 0x10000000, T, 1}, {16, 0, 0, 10, 20, T, T, 2}},
         {{0, 0, 0, T, 2}, {0, 0, 0, T | 0x10000000, 1}},
         0},
        {"a hard contact marks both records and needs 80 units",
         {{0, 0, 0, 10, 20, T, 0x4000000, 1}, {16, 0, 0, 10, 20, 0x4000000, 0, 2}},
         {{0, 0, 0, 0xC000000, 2}, {0, 0, 0, T | 0x8000000, 1}},
         0},
        {"a hard contact past 80 units pushes",
         {{0, 0, 0, 60, 20, T, 0x4000000, 1}, {16, 0, 0, 60, 20, 0x4000000, 0, 2}},
         {{-12, -10, 0, 0xC000000, 2}, {12, 10, 0, T | 0x8000000, 1}},
         0},
    };
    return table;
}

struct Result {
    fx32 px, py, pz;
    u32 flags, id;
    bool operator==(const Result&) const = default;
};
// Copies the raw fixed-point values, so two runs compare to the last bit and it does not matter
// which pool the cylinders came from.
std::vector<Result> results(const std::vector<TestCylinder*>& cs) {
    std::vector<Result> out;
    for (const TestCylinder* c : cs) out.push_back({c->push.x, c->push.y, c->push.z, c->hitFlags, c->hitOwnerId});
    return out;
}

class CylinderLayouts : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        // The notes are global and would otherwise carry over from the test before.
        g_notified.clear();
    }
    // Runs even when an ASSERT has ended the test early, so a list that was not consumed cannot
    // reach the next test.
    void TearDown() override { collider_list_head() = nullptr; }
};

TEST_P(CylinderLayouts, GiveTheirPushesAndTouchRecords) {
    const Layout& l = GetParam();
    std::vector<TestCylinder*> cs = build(0, l.cyls);
    cylinder_pass();
    EXPECT_EQ(collider_list_head().get(), nullptr) << "the pass consumes the list";
    // Has to stop the test on a mismatch, because the loop below indexes want by cylinder.
    ASSERT_EQ(cs.size(), l.want.size());
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const Want& w = l.want[i];
        EXPECT_EQ(cs[i]->push.x, U(w.px)) << "cylinder " << i;
        EXPECT_EQ(cs[i]->push.y, U(w.py)) << "cylinder " << i;
        EXPECT_EQ(cs[i]->push.z, U(w.pz)) << "cylinder " << i;
        EXPECT_EQ(cs[i]->hitFlags, w.flags) << "cylinder " << i;
        EXPECT_EQ(cs[i]->hitOwnerId, w.id) << "cylinder " << i;
        // Consuming the list also means clearing the links of its members, not just the head.
        EXPECT_EQ(cs[i]->next.get(), nullptr);
        EXPECT_EQ(cs[i]->prev.get(), nullptr);
    }
    ASSERT_EQ(static_cast<int>(g_notified.size()), l.notifications);
    for (const Notified& n : g_notified) {
        EXPECT_EQ(n.cylinder, cs[0]) << "the solid head is handed over";
        // Holds because the head in the notifying rows meets a single cylinder, owner 7. With a
        // further contact the head's record could be overwritten after the notification.
        EXPECT_EQ(n.id, cs[0]->hitOwnerId) << "with the id of the player it pushed";
    }
}

TEST_P(CylinderLayouts, GiveTheGamePassResults) {
    const Layout& l = GetParam();
    std::vector<TestCylinder*> host = build(0, l.cyls);
    cylinder_pass();
    // Saved before the notes are cleared, so that the game pass is counted from zero.
    const std::size_t host_notified = g_notified.size();
    g_notified.clear();
    std::vector<TestCylinder*> game = build(1, l.cyls);
    dCc_c::CheckAll();
    EXPECT_EQ(results(host), results(game));
    EXPECT_EQ(host_notified, g_notified.size());
}

INSTANTIATE_TEST_SUITE_P(Table, CylinderLayouts, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // Test names in gtest may not have spaces or punctuation and must be
                             // unique, so two layout names must still differ once reduced to
                             // letters and digits. The cast keeps isalnum defined for negative
                             // char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The king K (owner 1) touched by players of owners 9 and 4 that do not touch
// each other, in two list orders.
const std::vector<Cyl> kKingFirst = {{0, 0, 0, 10, 20, T, T, 1}, {-16, 0, 0, 10, 20, T, T, 4}, {16, 0, 0, 10, 20, T, T, 9}};
// Here the pairs run 9 with K, then 4 with K, so a plain pass leaves 4 in the king's record; with
// the king first it meets 4, then 9, and keeps 9. The players stand 32 apart with radii adding up
// to 20, so they add no pair of their own.
const std::vector<Cyl> kKingLast = {{16, 0, 0, 10, 20, T, T, 9}, {-16, 0, 0, 10, 20, T, T, 4}, {0, 0, 0, 10, 20, T, T, 1}};

// Each cylinder's record by its owner.
std::map<u32, std::pair<u32, u32>> records_by_owner(const std::vector<TestCylinder*>& cs) {
    // Keyed by owner so that lists in different orders compare equal. Owners must differ within a
    // layout, or a later cylinder replaces an earlier one. Pushes are left out.
    std::map<u32, std::pair<u32, u32>> out;
    for (const TestCylinder* c : cs) out[c->owner_id] = {c->hitFlags, c->hitOwnerId};
    return out;
}

TEST(CylinderKingMode, WithoutItTheListOrderShows) {
    g_notified.clear();
    auto plain_first = build(0, kKingFirst);
    cylinder_pass();
    // Uses the other pool because plain_first is read only after this second pass.
    auto plain_last = build(1, kKingLast);
    cylinder_pass();
    EXPECT_NE(records_by_owner(plain_first), records_by_owner(plain_last))
        << "without the king mode the last pair decides, so the order shows";
}

// The king mode's target comes from its switch, read once a process: the
// case runs in a fresh one.
TEST(CylinderKingMode, RecordsTheSmallestOwnerIdOfEachPairInEitherOrder) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Must come before the first pass in this process; once the switch has been read, setting
        // it has no effect.
        env_set("VORNAX_VS_KING_TARGET", "2");
        auto first = build(0, kKingFirst);
        cylinder_pass();
        auto king_first = records_by_owner(first);
        auto last = build(1, kKingLast);
        cylinder_pass();
        auto king_last = records_by_owner(last);
        c.expect(king_first == king_last, "the same records whatever the order");
        // The first half of the pair is the kind of the cylinder met, the second its owner.
        c.expect(king_first[1] == std::make_pair(T, 4u), "the king records the smaller of 9 and 4");
        c.expect(king_first[4] == std::make_pair(T, 1u), "owner 4");
        c.expect(king_first[9] == std::make_pair(T, 1u), "owner 9");
    });
}

TEST(CylinderPass, AnEmptyListIsLeftAlone) {
    collider_list_head() = nullptr;
    cylinder_pass();
    EXPECT_EQ(collider_list_head().get(), nullptr);
}

// A notification whose player code takes the cylinder after the pair out of
// the list: the pass goes on from the list as it now stands.
TEST(CylinderPass, ReadsTheListAgainAfterANotification) {
    g_notified.clear();
    // All three overlap. Had the third stayed in the list, the head would go on to meet it and end
    // with 8 in its record instead of 7.
    auto cs = build(0, {{0, 0, 0, 10, 20, T | 0xC, T, 1}, {4, 0, 0, 10, 20, T, T, 7}, {-4, 0, 0, 10, 20, T, T, 8}});
    g_drop_on_notify = cs[2];
    cylinder_pass();
    // The pointer is global, so leaving it set would unlink this cylinder during later tests'
    // notifications.
    g_drop_on_notify = nullptr;
    EXPECT_EQ(g_notified.size(), 1u);
    EXPECT_EQ(cs[0]->hitOwnerId, 7u);
    EXPECT_EQ(cs[2]->hitOwnerId, 0u) << "the cylinder that left is not met";
    // The cylinder's storage is static, so it can still be read after leaving the list; its push
    // is the untouched zero from build.
    EXPECT_EQ(cs[2]->push.x, 0);
    EXPECT_EQ(collider_list_head().get(), nullptr);
}

TEST(CylinderPass, TracesTheListTheHeadsAndTheNotifications) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Set in the fresh process, so the trace stays off for the other tests.
        env_set("PORT_TRACE_CYL", "1");
        auto cs = build(0, {{0, 0, 0, 10, 20, T | 0xC, T, 1}, {4, 0, 0, 10, 20, T, T, 7}});
        // The second cylinder keeps a known table, whose owner is none.
        seat_bind(static_cast<dCc_c*>(cs[1]), dccpos_seat());
        // Capturing starts after the layout is built, so the text comes from the pass. The head
        // still has the test table, which the trace does not know, and is therefore the one
        // reported as foreign.
        StderrCapture err;
        cylinder_pass();
        const std::string text = err.text();
        c.contains(text, "CylinderClsnWithPos", "a known table is named");
        c.contains(text, "[cyl] 2 nodes\n", "the node count");
        c.contains(text, "[cylhead]  0 ", "the first head");
        c.contains(text, " FOREIGN\n", "a foreign table at the head");
        c.contains(text, "[cylbad] head-top: node 0 ", "the foreign table is listed");
        c.contains(text, "[cylnotify] head=", "the notification");
        c.contains(text, "[cylnotify] head=0x", "the notification names the head");
        c.contains(text, " id=00000000\n", "with the pushed owner's id");
    });
}

}  // namespace
