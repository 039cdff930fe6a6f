// The burrowing mole through the registry's rows and the frame: the turn
// handed on within a hole set, a lone group and a group whose partners are
// gone ending their cycle with the turn kept, a player too close moving the
// turn on, and the group's eighth defeat giving one 1-up; the record seat
// over a synthetic image table: the records seated and run, a wrong record
// stopped with its line.
#include <gtest/gtest.h>

#include "src/actors/castle/tunno_mole.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;

struct Moles : castle_world::World {
    // Moles created together (as a level's do), then their first frames.
    static std::vector<TunnoMole*> group(u32 group, u32 set, int count, bool first_has_turn) {
        static Vec3 at;
        std::vector<u32> serials;
        castle_world::on_low_stack([&] {
            for (int i = 0; i < count; ++i) {
                at = {i * 400 * kWhole, 0, 0};
                const u32 param = group | set << 4 | (first_has_turn && i == 0 ? 0x100u : 0u);
                if (fBase_c* f = Actor::Spawn(kProfileTunnoMole, param, &at, nullptr, 0, 0xFFFF))
                    serials.push_back(static_cast<dActor_c*>(f)->serialId);
            }
        });
        castle_world::frames(2);
        std::vector<TunnoMole*> out;
        for (u32 s : serials) out.push_back(static_cast<TunnoMole*>(dActor_c::FindWithUniqueId(s)));
        return out;
    }
    // Frames until the mole is back underground after leaving it (at most n).
    static bool cycle(TunnoMole* m, int n = 400) {
        bool left = false;
        for (int i = 0; i < n; ++i) {
            castle_world::frames(1);
            left |= m->state != kMoleUnderground;
            if (left && m->state == kMoleUnderground) return true;
        }
        return false;
    }
};

TEST_F(Moles, ALoneGroupAndAGroupWithoutItsPartnersEndTheirCycleKeepingTheTurn) {
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            int count;
            bool partner_gone;
        };
        const Case cases[] = {{"a lone mole of group 1", 1, false}, {"its partner gone", 2, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            player()->position = {0, 0, 500 * kWhole};
            std::vector<TunnoMole*> m = group(1, 3, c.count, true);
            ASSERT_EQ(int(m.size()), c.count);
            EXPECT_EQ(m[0]->partnerCount, c.count - 1);
            if (c.partner_gone) {
                m[1]->MarkForDestruction();
                castle_world::frames(2);
            }
            ASSERT_TRUE(cycle(m[0])) << "up, then down again";
            EXPECT_EQ(m[0]->hasTurn, 1) << "no one to take the turn";
            ASSERT_TRUE(cycle(m[0])) << "and up again";
            m[0]->MarkForDestruction();
            castle_world::frames(2);
        }
    });
}

TEST_F(Moles, TheTurnPassesToAPartnerAndAPlayerTooCloseMovesItOn) {
    castle_world::on_low_stack([&] {
        // 1200.0 from the first mole, 1600.0 from the second (out of its range).
        player()->position = {-1200 * kWhole, 0, 0};
        std::vector<TunnoMole*> m = group(1, 4, 2, true);
        ASSERT_EQ(m.size(), 2u);
        ASSERT_TRUE(cycle(m[0]));
        EXPECT_EQ(m[0]->hasTurn, 0);
        EXPECT_EQ(m[1]->hasTurn, 1);
        EXPECT_EQ(m[1]->state, kMoleUnderground);
        // Within 250.0 of the mole holding the turn: it passes without emerging.
        player()->position = {m[1]->position.x, 0, 100 * kWhole};
        castle_world::frames(1);
        EXPECT_EQ(m[1]->state, kMoleUnderground);
        EXPECT_EQ(m[1]->hasTurn, 0);
        EXPECT_EQ(m[0]->hasTurn, 1);
    });
}

TEST_F(Moles, TheEighthDefeatInAGroupSpawnsOneOneUp) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        std::vector<TunnoMole*> m = group(1, 5, 4, true);
        ASSERT_EQ(m.size(), 4u);
        for (int n = 1; n <= 10; ++n) {
            SCOPED_TRACE(n);
            TunnoMole* hit = m[n % 4];
            hit->cylinder.hitFlags = 0x20;  // an attack of one of the mole's kinds
            hit->cylinder.hitOwnerId = player()->serialId;
            castle_world::frames(1);
            EXPECT_EQ(castle_world::made_count(kProfileOneUp), n >= 8 ? 1 : 0);
        }
        EXPECT_EQ(m[0]->defeats, kMoleRewarded) << "the eighth defeat's mole";
    });
}

// ---- The state records ----

// The image's six records with synthetic cartridge words: the test program's
// build table.
constexpr u32 kMoleRomWords[kMoleStates] = {0x0212E000, 0x0212E010, 0x0212E020, 0x0212E030, 0x0212E040, 0x0212E050};
StateMemberFn g_mole_records[kMoleStates] = {{kMoleRomWords[0], 0}, {kMoleRomWords[1], 0}, {kMoleRomWords[2], 0},
                                             {kMoleRomWords[3], 0}, {kMoleRomWords[4], 0}, {kMoleRomWords[5], 0}};
u8* mole_records() { return reinterpret_cast<u8*>(g_mole_records); }
const StateMountBuildRow g_mole_rows[kMoleStates] = {
    {mole_records(), 0, kMoleRomWords[0], nullptr, nullptr},  {mole_records(), 8, kMoleRomWords[1], nullptr, nullptr},
    {mole_records(), 16, kMoleRomWords[2], nullptr, nullptr}, {mole_records(), 24, kMoleRomWords[3], nullptr, nullptr},
    {mole_records(), 32, kMoleRomWords[4], nullptr, nullptr}, {mole_records(), 40, kMoleRomWords[5], nullptr, nullptr}};

TEST_F(Moles, TheImagesRecordsAreSeatedAndRun) {
    for (u32 i = 0; i < kMoleStates; ++i) {
        EXPECT_NE(g_mole_records[i].function, kMoleRomWords[i]) << "record " << i << " takes the host routine";
        EXPECT_EQ(g_mole_records[i].adjustment, 0) << i;
        EXPECT_EQ(g_mole_records[i].function, TunnoMole_row::states::table.rows[i].function)
            << "record " << i << " holds the routine the moles run";
    }
}

// In a fresh process (the seat runs once): a record that differs from the
// cartridge's, in its word or its adjustment, stops the seat with its line.
TEST(TunnoMoleRecordSeat, AWrongRecordStopsWithItsNumber) {
    struct Case {
        u32 record;
        u32 word;
        s32 adjustment;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x0212E004, 0,
         "FATAL: TunnoMole state 0: the mount holds 0212e004/0, the ROM's own table says 0212e000/0 -- WRONG BYTES"},
        {5, kMoleRomWords[5], -8,
         "FATAL: TunnoMole state 5: the mount holds 0212e050/-8, the ROM's own table says 0212e050/0 -- WRONG BYTES"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                g_mole_records[c.record].function = c.word;
                g_mole_records[c.record].adjustment = c.adjustment;
                unit_state_seat<TunnoMole_row::states>();
            },
            c.line)
            << "record " << c.record;
    }
}

}  // namespace

StateMountBuildKind castle_world::mole_record_kind() { return {"TunnoMole", g_mole_rows, kMoleStates}; }
