// What the star and its marker show their neighbours: the star switch's and
// the red coins' record of a star, the spawn helpers' link record, a block's
// silver-star link and the red coins' view of a marker, each reaching the
// class's own fields (and refused for an actor of another id); the star's
// state table, proved against the cartridge's routines at its seat before
// any row runs; the number point on the star's model; and the pending coin
// record a collection raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "diag/faults/fault_hooks.h"
#include "hosting/actors/quarantine.h"
#include "hosting/states/state_member_fn.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"
#include "src/files/shared_file.h"
#include "src/framework/actor.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"
#include "tests/support/run_vornax.h"

namespace star_records_test {

constexpr fx32 U = 4096;

// The game data's 14 rows as the static initialiser leaves them, each with
// its cartridge routine, bound for the whole program (and again in a fresh
// process): whichever test seats the star first proves them.
StateMemberFn g_star_rows[kStarRows];
struct StarRowsData {
    TestGameData data;
    StarRowsData() {
        for (u32 i = 0; i < kStarRows; ++i) g_star_rows[i] = {power_star_state_row_address(i), 0};
        data.bind("power_star.state_rows", g_star_rows);
    }
} g_star_rows_data;

// The actors a case lists, marked for destruction when the case ends, so no
// later case finds them in the actor list.
struct ListedActors {
    std::vector<dActor_c*> actors;
    ~ListedActors() {
        for (dActor_c* a : actors) a->MarkForDestruction();
    }
};

template <class T> T* listed_as(ListedActors& listed, u16 profile) {
    void* block = low_map(sizeof(T));
    std::memset(block, 0, sizeof(T));
    dActor_c* a = ::new (block) dActor_c();
    a->profileId = profile;
    listed.actors.push_back(a);
    return static_cast<T*>(a);
}

TEST(StarRecords, TheSwitchAndCoinRecordReachTheStarsOwnFields) {
    struct Case {
        u16 profile;
        bool isStar;
    };
    const Case cases[] = {{kProfileStar, true}, {kProfileSilverStarActor, true}, {kProfileStarMarker, false},
                          {288, false}, {kProfileStarCamera, false}};
    ListedActors listed;
    for (const Case& k : cases) {
        SCOPED_TRACE("actor id " + std::to_string(k.profile));
        PowerStar* s = listed_as<PowerStar>(listed, k.profile);
        s->starId = 5;
        s->state = kStarIdle;
        s->trackSlot = 7;
        s->starFlags = kStarVisible;
        PowerStarRecord r{};
        ASSERT_EQ(power_star_record(s, &r), k.isStar);
        StarRecord link{};
        ASSERT_EQ(star_record(s, &link), k.isStar);
        silver_star_link_marker(s, 0x1234);
        if (!k.isStar) {
            EXPECT_EQ(s->markerId, 0u);  // nothing written into another class
            continue;
        }
        EXPECT_EQ(s->markerId, 0x1234u);
        EXPECT_EQ(*r.starNumber, 5);
        EXPECT_EQ(*r.state, kStarIdle);
        EXPECT_EQ(*r.slotEntry, 7);
        // The switch's show and hide: bit 0x100 of the star's flag word only.
        *r.flags = u16(*r.flags | 0x100);
        EXPECT_EQ(s->starFlags, kStarVisible | kStarVsKept);
        *r.timer = 100;
        EXPECT_EQ(s->scaleTimer, 100);
        s->state = kStarPickedUp;
        EXPECT_EQ(*r.state, 5u);  // the switch's "collected" row
        EXPECT_EQ(*link.state, u32(kStarPickedUp));
        *link.markerId = 0x99;
        EXPECT_EQ(s->markerId, 0x99u);
        // The flag word is 16 bits: the field after it is untouched.
        s->numberPoint = {1, 2, 3};
        *r.flags = 0xFFFF;
        EXPECT_EQ(s->numberPoint.x, 1);
    }
}

TEST(StarRecords, TheRedCoinsSeeTheMarkersModeFlagsAndNumber) {
    ListedActors listed;
    StarMarker* m = listed_as<StarMarker>(listed, kProfileStarMarker);
    m->mode = kMarkerPlain;
    m->starNumber = 3;
    m->flags = kMarkerShown;
    StarMarkerBytes b{};
    ASSERT_TRUE(star_marker_bytes(m, &b));
    EXPECT_EQ(b.starNumber, 3);
    EXPECT_EQ(*b.mode, kMarkerPlain);
    *b.flags = u8(*b.flags | kMarkerRedCoinSpawned);
    EXPECT_EQ(m->flags, kMarkerShown | kMarkerRedCoinSpawned);
    PowerStar* not_a_marker = listed_as<PowerStar>(listed, kProfileStar);
    EXPECT_FALSE(star_marker_bytes(not_a_marker, &b));
    EXPECT_FALSE(star_marker_bytes(nullptr, &b));
}

TEST(StarStates, TheRowsHoldTheCartridgesRoutinesInRowOrder) {
    // The game's own copy of the table, row by row.
    const u32 rom[kStarRows] = {0x020EA9D0, 0x020EA90C, 0x020EA824, 0x020EA7AC, 0x020EA420, 0x020EA100, 0x020EA06C,
                                0x020E9D18, 0x020E99E8, 0x020E9840, 0x020EA410, 0x020E9AF4, 0x020E9804, 0x020E96A0};
    for (u32 i = 0; i < kStarRows; ++i) EXPECT_EQ(power_star_state_row_address(i), rom[i]) << "row " << i;
    EXPECT_EQ(power_star_state_row_address(kStarRows), 0u);
}

TEST(StarStates, TheSeatBuilderProvesTheTableAndEveryRowThenRunsTheHost) {
    unit_seat<PowerStar_row>();
    const StateMemberFn* rows = image_power_star_state_rows();
    ASSERT_EQ(rows, g_star_rows);
    for (u32 i = 0; i < kStarRows; ++i) {
        EXPECT_TRUE(state_word_is_host_entry(rows[i].function)) << "row " << i;
        EXPECT_EQ(rows[i].adjustment, 0) << "row " << i;
        for (u32 j = 0; j < i; ++j) EXPECT_NE(rows[i].function, rows[j].function) << "rows " << j << " and " << i;
    }
    // Row 12 through the table: the vanish animation at its last frame ends
    // the star.
    ListedActors listed;
    PowerStar* s = listed_as<PowerStar>(listed, kProfileStar);
    s->modelNormal.ModelAnim::Construct();
    s->modelNormal.anim.Start(10, kAnimHold, 4096, 0);
    s->modelNormal.anim.frame = 9 * U;
    s->state = kStarVanishAnim;
    EXPECT_EQ(s->RunRow(), 1);
    EXPECT_TRUE(s->shouldBeKilled);
}

// In a fresh process: a state past the table runs nothing; the star is frozen
// with the state toolkit's one line.
TEST(StarStates, AStatePastTheTableQuarantinesTheStarWithItsLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("TEMP", dir.path().c_str());
        fault_hooks_install();
        unit_seat<PowerStar_row>();
        std::vector<std::uint64_t> store(4096 / 8, 0);
        auto* s = reinterpret_cast<PowerStar*>(store.data());
        s->profileId = kProfileStar;
        s->state = kStarRows;
        std::string text;
        {
            StderrCapture err;
            process_call_guarded([](void* a) { static_cast<PowerStar*>(a)->RunRow(); }, s);
            text = err.text();
        }
        c.expect(actor_is_quarantined(s), "frozen");
        c.contains(text, "  (quarantining actor: PowerStar state 14 is past the 14 rows of its state table)\n",
                   "its line");
    });
}

// In a fresh process (nothing seated yet) a row that holds anything but its
// cartridge routine, or an adjustment, stops the program with its line.
void seat_with(u32 row, u32 word, s32 adjustment) {
    image_power_star_state_rows()[row] = {word, adjustment};
    port_powerstar_state_seat();
}

TEST(StarStates, AWrongRowStopsTheProgramAtItsSeat) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(seat_with(5, 0x020EA101, 0),
                 "FATAL: PowerStar state 5: the runtime table holds 020ea101/0, the ROM's own copy says 020ea100/0 "
                 "-- WRONG BYTES");
    EXPECT_DEATH(seat_with(13, 0x020E96A0, 4),
                 "FATAL: PowerStar state 13: the runtime table holds 020e96a0/4, the ROM's own copy says 020e96a0/0 "
                 "-- WRONG BYTES");
}

TEST(StarNumberPoint, TheFirstNodeTurnedByTheMotionYawOnceAFrame) {
    ListedActors listed;
    PowerStar* s = listed_as<PowerStar>(listed, kProfileStar);
    s->modelNormal.ModelAnim::Construct();
    s->position = {1000 * U, 200 * U, -300 * U};
    // Without node matrices the point is the star's own place.
    EXPECT_EQ(s->GetNumberPoint()->x, 1000 * U);
    EXPECT_EQ(s->GetNumberPoint()->y, 200 * U);
    EXPECT_EQ(s->GetNumberPoint()->z, -300 * U);
    // A first node 10 model units ahead (x) and 20 up, the star turned a
    // quarter: the node stands 80.0 along -z and 160.0 up.
    auto* nodes = static_cast<Matrix4x3*>(low_map(sizeof(Matrix4x3)));
    std::memset(nodes, 0, sizeof(Matrix4x3));
    nodes->m[3][0] = 10 * U;
    nodes->m[3][1] = 20 * U;
    s->modelNormal.data.matrices = nodes;
    s->motionAngle[1] = 0x4000;
    // The cache holds until the frame clears it.
    EXPECT_EQ(s->GetNumberPoint()->z, -300 * U);
    s->numberPoint = {0, 0, 0};
    const Vec3 at = *s->GetNumberPoint();
    EXPECT_EQ(at.x, 1000 * U);
    EXPECT_EQ(at.y, 360 * U);
    EXPECT_EQ(at.z, -380 * U);
    // Facing ahead (yaw 0) the node stands along +x.
    s->numberPoint = {0, 0, 0};
    s->motionAngle[1] = 0;
    EXPECT_EQ(s->GetNumberPoint()->x, 1080 * U);
    EXPECT_EQ(s->GetNumberPoint()->z, -300 * U);
}

// The height word is read from the star's normal model file at the place the
// game data gives, bounded against the file; it raises the number point by 13
// times its value.
TEST(StarHeightWord, ReadFromTheModelFileAtTheGivenPlace) {
    constexpr u32 kFileBytes = 64;
    u8* file = static_cast<u8*>(low_map(kFileBytes));
    std::memset(file, 0, kFileBytes);
    const s32 word = 0x1800, last = -0x2000;
    std::memcpy(file + 0x20, &word, 4);
    std::memcpy(file + kFileBytes - 4, &last, 4);
    file_extent_note(file, kFileBytes);
    ListedActors listed;
    PowerStar* s = listed_as<PowerStar>(listed, kProfileStar);
    s->modelNormal.ModelAnim::Construct();
    s->modelNormal.data.file = file;
    s->position = {0, 100 * U, 0};
    struct Case {
        u32 place;
        s32 expected;
    };
    const Case cases[] = {{0x20, word}, {kFileBytes - 4, last}, {0, 0},
                          {kFileBytes, 0}, {kFileBytes - 2, 0}, {0x22, 0}, {0xFFFFFFFCu, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE("place " + std::to_string(k.place));
        u32 place[1] = {k.place};
        TestGameData data;
        data.bind("power_star.height_word_at", place);
        EXPECT_EQ(star_model_height_word(s), k.expected);
        s->numberPoint = {0, 0, 0};
        EXPECT_EQ(s->GetNumberPoint()->y, 100 * U + 13 * k.expected);
    }
    {
        // Before the model has its file the word reads 0.
        u32 place[1] = {0x20};
        TestGameData data;
        data.bind("power_star.height_word_at", place);
        s->modelNormal.data.file = nullptr;
        EXPECT_EQ(star_model_height_word(s), 0);
    }
    file_extent_forget(file);
}

TEST(StarHeightWord, APlaceOutsideTheFileIsRefusedWithOneLine) {
    u8* file = static_cast<u8*>(low_map(16));
    std::memset(file, 0, 16);
    file_extent_note(file, 16);
    ListedActors listed;
    PowerStar* s = listed_as<PowerStar>(listed, kProfileStar);
    s->modelNormal.ModelAnim::Construct();
    s->modelNormal.data.file = file;
    u32 place[1] = {16};
    TestGameData data;
    data.bind("power_star.height_word_at", place);
    testing::internal::CaptureStderr();
    star_model_height_word(s);
    star_model_height_word(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[star] the model's height word at +0x10 does not lie in the star's model file (16 bytes); it reads 0\n");
    file_extent_forget(file);
}

TEST(StarCollectWords, ThePendingCoinRecordKeepsTheLargerCountOfACourseWithARecord) {
    star_collect_words() = {};
    struct Case {
        int course;
        u8 coins;
        u8 pending;  // the course's byte after the call (course 3 for the others)
    };
    const Case cases[] = {{3, 10, 10}, {3, 5, 10}, {3, 12, 12}, {14, 200, 12}, {15, 99, 12}, {-1, 99, 12}};
    for (const Case& k : cases) {
        RaisePendingCoinRecord(k.course, k.coins);
        EXPECT_EQ(star_collect_words().pendingCoinRecord[3], k.pending) << k.course << " " << int(k.coins);
    }
    EXPECT_EQ(star_collect_words().pendingCoinRecord[14], 200);
    for (int c : {0, 1, 2, 4, 13}) EXPECT_EQ(star_collect_words().pendingCoinRecord[c], 0) << c;
    star_collect_words() = {};
}

}  // namespace star_records_test
