// The key and the last star: the routine table's check and its tail guard
// and traps, the lying key's spin, variant 3's landing point, the 30-frame
// flight, and the pick-up's save bit, new-key byte and event bit on the save
// record of the game's data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/states/state_member_fn.h"
#include "platform/fixed_memory.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/courses/key.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "tests/support/game_data_fixture.h"

namespace key_test {

constexpr fx32 kUnit = 0x1000;

// Zeroed room for a key or a player in low memory (their pointer fields are
// 32-bit), laid out by the class (no constructor runs: the routines under
// test read and write fields only).
template <class T> T* zeroed() {
    void* block = low_map(sizeof(T));
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
}

// ---- The routine table ----

struct Routines {
    StateMemberFn cells[kKeyRoutineCells] = {};
    u32 words[kKeyVariants] = {};
    Routines() {
        for (u32 i = 0; i < kKeyVariants; ++i) {
            words[i] = 0x02132100 + 0x40 * i;
            cells[i] = {words[i], 0};
        }
    }
};

TEST(KeyRoutines, EachCellTheCartridgesWordGetsItsHostEntryAndTheTailTwoTheirTraps) {
    Routines r;
    TestGameData data;
    data.bind("key.routines", r.cells).bind("key.routine_words", r.words);
    ASSERT_TRUE(ov089_check_routines());
    for (u32 i = 0; i < kKeyRoutineCells; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(r.cells[i].function, 0u);
        EXPECT_EQ(r.cells[i].adjustment, 0);
        if (i < kKeyVariants) EXPECT_NE(r.cells[i].function, r.words[i]) << "seated";
    }
    EXPECT_NE(r.cells[8].function, r.cells[9].function) << "each trap names its cell";
}

TEST(KeyRoutinesDeathTest, ACellThatIsNotTheCartridgesStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        u32 cell;
        u32 word;
        s32 adjustment;
        const char* line;
    };
    const Case cases[] = {
        {3, 0x02132104, 0, "FATAL: ov089 state cec\\[3\\] variant3 StepThrownToSpot: the mount holds 02132104/0, the "
                           "ROM's own record says 021321c0/0 -- WRONG BYTES"},
        {7, 0x021322c0, 1, "FATAL: ov089 state cec\\[7\\] variant7 StepLastStar: the mount holds 021322c0/1, the ROM's "
                           "own record says 021322c0/0 -- WRONG BYTES"},
        {0, 0, 0, "FATAL: ov089 state cec\\[0\\] variant0 StepDrop: the mount holds 00000000/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        auto broken = [&c] {
            Routines r;
            r.cells[c.cell] = StateMemberFn{c.word, c.adjustment};
            TestGameData data;
            data.bind("key.routines", r.cells).bind("key.routine_words", r.words);
            ov089_check_routines();
        };
        EXPECT_DEATH(broken(), c.line);
    }
}

TEST(KeyRoutinesDeathTest, ATailCellHoldingAWordAbortsAndAnEmptyOneGetsItsTrap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StateMemberFn table[kKeyRoutineCells] = {};
    table[9] = {0x02132d00, 0};
    EXPECT_DEATH(ov089_tail_guard(table),
                 "FATAL: ov089 tail cell cec\\[9\\] reads 02132d00/0 and the ROM never writes it -- the table is longer "
                 "than ov089's .bss extent says\n");
    StateMemberFn held[kKeyRoutineCells] = {};
    held[8] = {0, 4};
    EXPECT_DEATH(ov089_tail_guard(held), "FATAL: ov089 tail cell cec\\[8\\] reads 00000000/4 ");

    StateMemberFn empty[kKeyRoutineCells] = {};
    ov089_tail_guard(empty);
    for (u32 i = kKeyVariants; i < kKeyRoutineCells; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(empty[i].function, 0u);
        auto* trap = reinterpret_cast<StateEntry*>(static_cast<std::uintptr_t>(empty[i].function));
        const std::string line = "UNHOSTED: data_ov089_02132cec\\[" + std::to_string(i) +
                                 "\\] is past the eight cells __sinit_ov089_021328d4 fills. ov089's .bss allows ten, so "
                                 "this cell exists and the ROM never writes it -- see the header of "
                                 "port/unmatched/Ov089_StateDispatch\n";
        EXPECT_DEATH(trap(nullptr), line);
    }
}

// ---- The lying key's spin ----

TEST(KeySpin, AFastSpinStepsDownTwelveFramesAndKeepsTurningAt928) {
    s16 spin = 4000;
    for (int f = 0; f < 12; ++f) spin = Key::NextSpin(spin);
    EXPECT_EQ(spin, 928);
    EXPECT_EQ(Key::NextSpin(spin), 928) << "below 1024 it stays";
    EXPECT_EQ(Key::NextSpin(0), 1024) << "a key given no spin turns at 1024 from its first frame";
    EXPECT_EQ(Key::NextSpin(1024), 1024);
    EXPECT_EQ(Key::NextSpin(1280), 1024);
    EXPECT_EQ(Key::NextSpin(1100), 844) << "one step of 256 from above 1024";
}

// ---- Variant 3's landing point ----

TEST(KeyThrow, TheLandingPointMirrorsThePlayerAndKeepsAwayFromTheMiddle) {
    struct Case {
        fx32 px, pz, x, z;
    };
    const Case cases[] = {
        {0, 100 * kUnit, -300 * kUnit, -300 * kUnit},       // z 100.0 aims at -300.0
        {0, -100 * kUnit, -300 * kUnit, 300 * kUnit},       // the other side
        {0, 0, -300 * kUnit, -200 * kUnit},                 // z 0 counts as not negative
        {-400 * kUnit, 500 * kUnit, -700 * kUnit, -500 * kUnit},
        {-600 * kUnit, -250 * kUnit, -600 * kUnit, 250 * kUnit},  // past -500.0: no shift
        {-500 * kUnit, 199 * kUnit, -800 * kUnit, -399 * kUnit},  // -500.0 itself shifts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.pz);
        const Vec3 t = Key::ThrowTarget({c.px, 0, c.pz});
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.z, c.z);
        EXPECT_EQ(t.y, 100 * kUnit);
    }
}

// ---- The flight ----

// With h the top height and t the difference of heights, d = 30 sqrt(h) /
// (sqrt(h + t) + sqrt(h)) in integer roots: gravity -2h / d^2, the vertical
// speed |gravity| (30 - d) up to a higher target, |gravity| (d + 1) down to
// a lower one. The values by hand, for h = 400.0 (sqrt 1280):
//   300.0 up:   sqrt(2867200) = 1693, d = 38400 / 2973 = 12, gravity -22755
//   200.0 down: sqrt(2457600) = 1567, d = 38400 / 2847 = 13, gravity -19389
TEST(KeyFlight, TheGravityAndSpeedsOfTheThirtyFrameFlight) {
    Key* k = zeroed<Key>();
    struct Case {
        fx32 from_y, to_y, to_x, to_z;
        fx32 gravity, rise, forward;
    };
    const Case cases[] = {
        {100 * kUnit, 400 * kUnit, -900 * kUnit, 0, -22755, 22755 * 18, 30 * kUnit},
        {0, -200 * kUnit, 0, 600 * kUnit, -19389, 19389 * 14, 20 * kUnit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from_y << " to " << c.to_y);
        k->position = {0, c.from_y, 0};
        k->velocity = {0, 0, 0};
        const Vec3 to{c.to_x, c.to_y, c.to_z};
        k->LaunchToward(&to, 0x190000);
        EXPECT_EQ(k->gravity, c.gravity);
        EXPECT_EQ(k->velocity.y, c.rise);
        EXPECT_EQ(k->horzSpeed, c.forward);
        EXPECT_EQ(k->terminalVelocity, -204800);
        EXPECT_EQ(k->motionAngle[1], u16(Vec3_HorzAngle(&k->position, &to)));
    }
}

TEST(KeyFlight, TheEqualHeightsGiveTheHalfWayTop) {
    Key* k = zeroed<Key>();
    const Vec3 to{300 * kUnit, 0, 0};
    k->LaunchToward(&to, 0x190000);
    // d = 30 x sqrt(h) / (2 sqrt(h)) = 15: gravity -2h/225, speed 15 x |gravity|.
    EXPECT_EQ(k->gravity, fx32(-2 * s64(0x190000) / 225));
    EXPECT_EQ(k->velocity.y, -k->gravity * 15);
    EXPECT_EQ(k->horzSpeed, 10 * kUnit);
}

// ---- The pick-up's save bit ----

// The star's pick-up takes no player state, so the save effects show alone.
TEST(KeyPickup, TheSaveBitTheNewKeyByteAndEventBit29) {
    Key* k = zeroed<Key>();
    Player* p = zeroed<Player>();
    k->profileId = kProfileLastStar;
    k->variant = 7;
    p->position = {5 * kUnit, 6 * kUnit, 7 * kUnit};
    p->rotation[1] = 0x1234;
    k->actorFlags = 0x40000;
    ASSERT_NE(data_0209caa0(), nullptr);
    std::memset(data_0209caa0(), 0, kSaveRecordBytes);
    u32* word1 = save_flag_word(1);
    ASSERT_EQ(word1, data_0209caa0() + 1) << "the second word of the record";
    *word1 = 0x2;  // another key's bit
    key_game_words() = {};
    ClearEventBit(kKeyEventBit);

    k->PickUp(p);
    EXPECT_EQ(*word1, 0x2u | (1u << 7) << 1);
    EXPECT_EQ(key_game_words().newKey, 1) << "the bit was clear";
    EXPECT_NE(TestGlobalFlagBit(kKeyEventBit), 0u);
    EXPECT_EQ(k->collector.get(), p);
    EXPECT_EQ(k->position.x, p->position.x);
    EXPECT_EQ(k->position.z, p->position.z);
    EXPECT_EQ(k->rotation[1], 0x1234);
    EXPECT_EQ(k->actorFlags & 0x40000, 0u) << "no longer hidden";
    EXPECT_EQ(k->phase, 3u) << "the pick-up phase";

    // Picked up again with the bit set: the byte stays 0, the rest as before.
    key_game_words().newKey = 0;
    ClearEventBit(kKeyEventBit);
    k->PickUp(p);
    EXPECT_EQ(key_game_words().newKey, 0);
    EXPECT_EQ(*word1, 0x2u | (1u << 7) << 1);
    EXPECT_NE(TestGlobalFlagBit(kKeyEventBit), 0u);
    ClearEventBit(kKeyEventBit);
}

// ---- The key's record ----

TEST(KeyRecordOfTheClass, AKeyAndTheStarHaveOneAndOtherActorsNone) {
    Key* k = zeroed<Key>();
    k->variant = 5;
    for (u16 id : {kProfileKeyActor, kProfileLastStar}) {
        k->profileId = id;
        KeyRecord r{};
        ASSERT_TRUE(key_record(k, &r)) << id;
        EXPECT_EQ(r.body, &k->model);
        EXPECT_EQ(r.pose, &k->phase);
        EXPECT_EQ(r.variant, 5);
    }
    k->profileId = 178;
    KeyRecord r{};
    EXPECT_FALSE(key_record(k, &r));
    EXPECT_FALSE(key_record(nullptr, &r));
}

}  // namespace key_test
