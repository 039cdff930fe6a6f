// The mount rows and cross words a set's tables give, as the program built
// from the set uses them: each kind's rows become its mount table with the
// host entries of its class (or the refusal of a state without a host body),
// the mounts check and seat them, a kind the tables do not give says so, and
// the cross word is bound at a level.
#include <cstring>
#include <string>

#include "diag/faults/fault_hooks.h"
#include "hosting/guard/guard.h"
#include "hosting/overlays/cross_words.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_tables.h"
#include "tests/hosting/modules/module_data_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

void put_pair(u8* at, u32 function, s32 adjustment) {
    std::memcpy(at, &function, 4);
    std::memcpy(at + 4, &adjustment, 4);
}

TEST(MountRows, EachKindsRowsBecomeItsMountTable) {
    const StateMountTable* rabbit = state_mount_table(StateMountKind::Rabbit);
    ASSERT_NE(rabbit, nullptr);
    ASSERT_EQ(rabbit->count, 2u);
    ASSERT_NE(rabbit->plain, nullptr);
    EXPECT_EQ(reinterpret_cast<u8*>(rabbit->plain[0].pair), data_ov085_0212f000);
    EXPECT_EQ(reinterpret_cast<u8*>(rabbit->plain[1].pair), data_ov085_0212f000 + 8);
    EXPECT_EQ(rabbit->plain[0].rom_word, 0x0212a000u);
    EXPECT_EQ(rabbit->plain[1].rom_word, 0x0212a010u);
    for (u32 i = 0; i < 2; ++i)
        EXPECT_TRUE(state_word_is_host_entry(host(reinterpret_cast<const void*>(rabbit->plain[i].entry)))) << i;

    const StateMountTable* bird = state_mount_table(StateMountKind::Bird);
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->count, 4u);
    EXPECT_EQ(reinterpret_cast<u8*>(bird->pairs), data_ov009_02112bdc);
    EXPECT_EQ(bird->initialised[0].rom_word, 0x021116ecu);
    EXPECT_EQ(bird->initialised[3].rom_word, 0x02111234u);
    EXPECT_EQ(bird->initialised[2].entry, state_host_entry(&bird_state2_trap)) << "state 2 is the asm hatch";

    const StateMountTable* key = state_mount_table(StateMountKind::KeyModel);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->count, 1u);
    EXPECT_EQ(key->data_words[0].record, data_ov078_02120000);
    EXPECT_EQ(key->data_words[0].offset, 4u);
    EXPECT_EQ(key->data_words[0].rom_word, 0x0212b000u);
    EXPECT_EQ(key->data_words[0].value, host(data_ov078_02120040));

    EXPECT_EQ(state_mount_table(StateMountKind::Cannon), nullptr) << "the set gives no Cannon rows";
}

TEST(MountRows, TheMountsCheckAndSeatTheRowsAndAKindNotGivenSaysSo) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        put_pair(data_ov085_0212f000, 0x0212a000, 0);
        put_pair(data_ov085_0212f000 + 8, 0x0212a010, 0);
        const u32 key_word = 0x0212b000;
        std::memcpy(data_ov078_02120000 + 4, &key_word, 4);
        StderrCapture err;
        state_kind_mount(StateMountKind::Rabbit);
        state_kind_mount(StateMountKind::KeyModel);
        state_kind_mount(StateMountKind::Cannon);
        const StateMountTable* rabbit = state_mount_table(StateMountKind::Rabbit);
        for (int i = 0; i < 2; ++i) {
            c.eq_hex(word_at(data_ov085_0212f000 + 8 * i), host(reinterpret_cast<const void*>(rabbit->plain[i].entry)),
                     "Rabbit pair " + std::to_string(i) + " seated");
            c.eq(word_at(data_ov085_0212f000 + 8 * i + 4), 0u, "its adjustment");
        }
        c.eq_hex(word_at(data_ov078_02120000 + 4), host(data_ov078_02120040), "the key-model word");
        const std::string text = err.text();
        c.contains(text, "[mount] Cannon: this build's tables give no mount rows; not checked, not seated\n",
                   "the kind the tables do not give");
        c.eq(text.find("carry no state-table mount rows"), std::string::npos, "not the note of a build without any");
    });
}

TEST(MountRows, APairThatIsNotTheCartridgesStopsTheMount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            put_pair(data_ov085_0212f000, 0x0212a000, 0);
            put_pair(data_ov085_0212f000 + 8, 0x0212a014, 0);
            state_kind_mount(StateMountKind::Rabbit);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGABRT),
        "FATAL: Rabbit state 1: the mount holds 0212a014/0, the ROM's own table says 0212a010/0 -- WRONG BYTES\n");
}

// A state whose class has no host body yet is seated all the same; an actor
// that enters it is refused and frozen, not the process ended.
TEST(MountRows, EnteringAStateWithoutAHostBodyIsRefused) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        put_pair(data_ov085_0212f000, 0x0212a000, 0);
        put_pair(data_ov085_0212f000 + 8, 0x0212a010, 0);
        state_kind_mount(StateMountKind::Rabbit);
        static StateMemberFn pair;
        std::memcpy(&pair, data_ov085_0212f000, sizeof pair);
        StderrCapture err;
        const int faulted = guarded_call([](void*) {
            static u8 actor[64];
            state_call(actor, pair);
        }, nullptr);
        c.eq(faulted, 1, "the refusal is taken by the guard");
        c.contains(err.text(), "UNHOSTED: a Rabbit state or callback has no host body\n", "the line");
    });
}

// The set's cross word, owned by the always resident overlay 1, is bound at a
// level to the one resident copy (overlay 2's).
TEST(MountRows, TheSetsCrossWordIsBound) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const CrossWordTables t = cross_word_tables();
        c.eq(t.word_count, 1u, "words");
        c.eq(t.candidate_count, 2u, "copies");
        c.expect(t.words[0].where == data_ov078_02120040 + 4, "the word's place");
        c.eq_hex(t.candidates[0].copy, host(data_ov002_0210a050), "overlay 2's copy");
        c.eq_hex(t.candidates[1].second, host(data_ov078_02120000 + 20), "the second address");
        const u32 rom = 0x02130254;
        std::memcpy(data_ov078_02120040 + 4, &rom, 4);
        StderrCapture err;
        xl_seat_report(3);
        c.eq_hex(word_at(data_ov078_02120040 + 4), host(data_ov002_0210a050), "bound");
        c.contains(err.text(), "  [xl-seat] level 3: 1 contested cross words, 1 bound to the resident copy", "summary");
    });
}

}  // namespace
