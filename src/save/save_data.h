// src/save: the game's questions to its active save record and its star
// bookkeeping: which stars of a course are collected, how many there are,
// which characters and features are unlocked, the level tables these rely on
// (course and part of a level, area visibility, the star camera settings), the
// table of the stars present in the level, the versus star counts, the reset
// of a fresh record and the write of a record to the backup memory. It calls
// the framework's narrow-return audit, the backup memory (qvo/backup) and,
// through save_data_services.h, the game data it reads.
//
// Start and stop: nothing to start; every operation reads the records where the
// game's data image keeps them. State: the active save record is the first 68
// bytes of the game's save block; the star-slot table, the versus counts and the
// last collected star are game words of the image (save_data_services.h).
// Registers: none. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hal/boot/small_game_routines_services.h"
#include "hosting/types.h"

// The active save record as these operations read it; the other bytes belong
// to their own users.
struct SaveFileRecord {
    char tag[4];       // "8000"
    u32 fileFlags;     // bit 0 written; bit 24 + c character c unlocked
    u32 unlockWord;    // bit 3 set in a fresh record; bit 7 centred text boxes
    u32 collection;    // bits 0-27 counted by the text number handler
    u32 cannonWord;    // bit n: the cannon of course n is open
    u8 stars[30];      // one per course; bit n star n collected
    u8 coinRecords[15];  // one per main course (0-14): the most coins it was left with
    u8 character;      // current character (3 in a fresh record)
    u8 controlScheme;  // read by the message box's advance test
    u8 other67;
};
static_assert(sizeof(SaveFileRecord) == 68);
static_assert(offsetof(SaveFileRecord, fileFlags) == 4);
static_assert(offsetof(SaveFileRecord, unlockWord) == 8);
static_assert(offsetof(SaveFileRecord, collection) == 12);
static_assert(offsetof(SaveFileRecord, cannonWord) == 16);
static_assert(offsetof(SaveFileRecord, stars) == 20);
static_assert(offsetof(SaveFileRecord, coinRecords) == 50);
static_assert(offsetof(SaveFileRecord, character) == 65);
static_assert(offsetof(SaveFileRecord, controlScheme) == 66);

inline constexpr u32 kSaveRecordBytes = 68;
inline constexpr u32 kSecondRecordBytes = 740;
inline constexpr int kCourseCount = 30;
inline constexpr int kCoinRecordCourses = 15;

// One entry of the star-slot table: a null owner marks a free entry.
struct StarSlot {
    P32<void> owner;
    u8 kind;  // 2 a star still to collect, 3 one already collected
    u8 pad[3];
};
static_assert(sizeof(StarSlot) == 8);
inline constexpr int kStarSlotCount = 12;

namespace SaveData {
u32 IsStarCollected(int course, int n);
u32 IsStarCollectedInLevel(int level, int n);
u32 IsStarCollectedHere(int n);
void SetStarCollected(int course, int n);
void SetStarCollectedInLevel(int level, int n);
void SetStarCollectedHere(int n);
u8 CountStarsCollectedInLevel(u32 course);
u32 IsCharacterBitSet();
void Reset(void* record);
void ResetSecondRecord(void* record);
// Sets file-flags bit 0 and writes the 68 bytes to backup slot `slot`; 1 when
// the write succeeded.
int WriteSlot(u32 slot, void* record);
// The star remembered by the last SetStarCollected (-1 before any).
int LastCollectedStar();
// Course n's coin record (0 for a course outside 0-14, which keeps none),
// reported to the narrow-return audit; and its raise, which keeps the larger.
u8 GetCoinRecord(int course);
void SetCoinRecord(int course, u8 coins);
}  // namespace SaveData

// The current file's record to its backup slot (WriteSlot) and, when that
// went through, the shared record (src/save/save_game.cpp).
void SaveGame();

// The active record's cannon word (bit n: the cannon of course n is open).
u32* save_cannon_word();

u8 CountStarsCollectedInLevelToDisplay(u32 course);
u8 NumStars();
u32 TestGlobalFlagBit(int n);
// The course of a level (-1 for a level the table does not hold).
int GetCourseOfLevel(int level);
s8 GetLevelPart(int level);
u8 IsAreaShowing(int area);
u8 GetStarCameraSetting(int n);
void AddVsStarCount(int player, int delta);

namespace SlotTable12 {
// Takes the first free entry for (owner, kind); -1 when the star is refused
// or all twelve are taken. Kind 2 of a collected star is stored as kind 3.
int Take(void* owner, int star, int kind);
void Set(int entry, void* owner, int kind);
// Frees the entry the byte names (when not negative) and sets the byte to 255.
void Release(u8* entry);
}  // namespace SlotTable12

// The per-player record's four touch words (byte 22) and its word at byte 32.
u16* PlayerTouchRecord(int player);
u16* PlayerTouchFlags(int player);
