// The castle's key bits on the save record: the rabbit keys by kind and
// character (and in the second key word), the kinds and characters that have
// no bit, all four characters' keys, and the star keys up to eight.
#include <gtest/gtest.h>

#include "src/actors/castle/castle_keys.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::save_word;
using castle_world::second_key_word;

struct KeyBits : castle_world::World {};

TEST_F(KeyBits, ARabbitKeySetsItsOwnBitInBothWords) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            u32 kind, character;
            u32 bit;  // 0: none
        };
        const Case cases[] = {
            {3, 2, 1u << 14}, {0, 0, 1u << 0}, {6, 3, 1u << 27}, {1, 1, 1u << 5},
            {7, 0, 0},         // the kind-7 key has its own bit
            {77, 0, 0},        // so has a star key
            {2, 4, 0},         // no character 4
            {2, 0x2A0001, 0},  // a whole parameter word is no character
        };
        for (const Case& c : cases) {
            save_word(3) = 0;
            save_word(1) = save_word(2) = 0;
            second_key_word() = 0;
            SetRabbitKeyBit(c.kind, c.character);
            EXPECT_EQ(save_word(3), c.bit) << c.kind << " " << c.character;
            EXPECT_EQ(second_key_word(), c.bit) << c.kind << " " << c.character;
            EXPECT_EQ(save_word(1) | save_word(2), 0u) << "no other word";
            if (c.bit) EXPECT_TRUE(HasRabbitKey(c.kind, s32(c.character)));
        }
    });
}

TEST_F(KeyBits, AllFourCharactersHoldAKindOnlyWithEveryBit) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        for (u32 held = 0; held < 16; ++held) {
            save_word(3) = held << 8;  // kind 2
            EXPECT_EQ(HasRabbitKey(2, -1), held == 0xF) << held;
            EXPECT_FALSE(HasRabbitKey(1, -1)) << held;
            EXPECT_FALSE(HasRabbitKey(3, -1)) << held;
        }
        save_word(3) = 0xFFFFFFFF;
        EXPECT_FALSE(HasRabbitKey(7, -1)) << "kind 7 has no per-character bits";
        EXPECT_FALSE(HasRabbitKey(2, 4));
        EXPECT_EQ(CountRabbitKeys(), 28u);
    });
}

TEST_F(KeyBits, StarKeysAreTakenInOrderAndStopAtEight) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        for (u32 n = 0; n < 8; ++n) {
            EXPECT_EQ(CountStarKeys(), n);
            AddStarKey();
            EXPECT_EQ(save_word(2), ((1u << (n + 1)) - 1) << 20) << n;
            EXPECT_EQ((save_word(1) & 0x80) != 0, n == 7) << "the eighth sets word 1 bit 0x80";
        }
        const u32 word2 = save_word(2), word1 = save_word(1);
        AddStarKey();
        EXPECT_EQ(save_word(2), word2) << "no ninth key (bit 28 stays clear)";
        EXPECT_EQ(save_word(1), word1);
        EXPECT_EQ(CountStarKeys(), 8u);
    });
}

TEST_F(KeyBits, AStarKeyKeepsTheOtherBitsOfItsWord) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(2) = 0x20000 | 0x10000 | 0x80;
        save_word(2) |= 1u << 20;
        AddStarKey();
        EXPECT_EQ(save_word(2), 0x20000u | 0x10000u | 0x80u | (3u << 20));
    });
}

}  // namespace
