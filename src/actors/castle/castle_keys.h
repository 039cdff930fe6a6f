// The castle's key bits on the current save record's flag words: the rabbit
// keys (word 3, bit kind x 4 + character for kinds 0-6 and characters 0-3,
// also set in the second key word the game keeps beside the record), the
// kind-7 key (word 1 bit 0x40), the eight star keys (word 2 bits 20-27,
// taken in order; the eighth also sets word 1 bit 0x80), and the way from a
// collected key to the minigame menu. The rabbits, their keys, the castle
// people and the recreation-room cupboard use them.
//
// A save file is outside input: a record that already holds eight star keys
// gets no ninth (no bit past 27 is set), and a kind or character past the
// rabbit bits sets nothing.
//
// Start and stop: none; every routine reads and writes the record where the
// game's data keeps it (nothing happens without one), and the second key
// word in a band of the image. Game thread only.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kRabbitKeyKinds = 7;     // kinds 0-6 have a bit per character
inline constexpr u32 kKeyCharacters = 4;
inline constexpr u32 kStarKeyCount = 8;
inline constexpr u32 kStarKeyFirstBit = 20;   // word 2
inline constexpr u32 kKindSevenKeyBit = 0x40, kAllStarKeysBit = 0x80;  // word 1
inline constexpr u32 kMinigameMenuScene = 5;

// Word n (0-3) of the current save record's head; null without a record or
// for another n.
u32* save_flag_word(int n);
// The second key word the game keeps beside the save record: the rabbit keys
// set their bit in it too.
u32& game_second_key_word();

// Records the key of (kind, character): kinds 0-6 and characters 0-3 only.
void SetRabbitKeyBit(u32 kind, u32 character);
// Character 0-3: whether that key is held; negative: whether all four
// characters hold the kind's key. False for a kind or character past the bits.
bool HasRabbitKey(u32 kind, s32 character);
// The number of rabbit keys held (bits 0-27 of word 3).
u32 CountRabbitKeys();
// The star keys held (0-8).
u32 CountStarKeys();
// Takes the next star key; the eighth also sets word 1 bit 0x80. With eight
// held, nothing.
void AddStarKey();
// Stores the mode for the minigame menu and asks for its scene with the
// default fader.
void OpenMinigameMenu(u32 mode);
