// The save-data queries, the star setters and the star-slot table.
#include "src/save/save_data.h"

#include <cstring>

#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/save/save_data_services.h"

namespace {

// Points into the live save block: writes through it take effect there at once, but reach the
// backup memory only by a separate write.
SaveFileRecord* active() { return reinterpret_cast<SaveFileRecord*>(data_0209caa0()); }

// Tells the narrow-return audit of a byte result, then returns the byte.
u8 report_u8(u32 value, const char* name, const void* caller) {
    // The audit gets the full value beside the byte, so a value over 255 can be told from its cut
    // form. Each public function takes its own return address, because one taken here would name
    // that function and not its caller.
    const u8 result = static_cast<u8>(value);
    if (narrowret_armed()) narrowret_audit(value, result, 1, name, caller);
    return result;
}

// The star byte of a course; null for a course outside 0..29, whose byte the
// record does not hold (the table's course -1 marks a level without stars).
u8* star_byte(int course) {
    // Only the low byte counts: 255 becomes -1 and gives null, while 259 becomes 3.
    const int c = static_cast<s8>(course);
    if (c < 0 || c >= kCourseCount) return nullptr;
    return &active()->stars[c];
}

// Counts the set bits of the whole byte: 0x85 gives 3.
u32 count_low_bits(u8 byte) { return static_cast<u32>(__builtin_popcount(byte)); }

}  // namespace

u32* save_cannon_word() { return &active()->cannonWord; }

namespace SaveData {

// Returns the star's mask and not 1: star 3 gives 8, so test for nonzero. Stars 8 to 31 pass the
// check but give 0, as the byte has no such bits.
u32 IsStarCollected(int course, int n) {
    const u8* b = star_byte(course);
    if (b == nullptr || n < 0 || n > 31) return 0;
    return *b & (1u << n);
}

u32 IsStarCollectedInLevel(int level, int n) { return IsStarCollected(GetCourseOfLevel(level), n); }
u32 IsStarCollectedHere(int n) { return IsStarCollectedInLevel(game_current_level(), n); }

// The last star is remembered before the course and star are checked, so it changes even when no
// bit is stored.
void SetStarCollected(int course, int n) {
    *game_last_collected_star() = n;
    u8* b = star_byte(course);
    if (b == nullptr || n < 0 || n > 7) return;
    *b = static_cast<u8>(*b | (1u << n));
}

void SetStarCollectedInLevel(int level, int n) { SetStarCollected(GetCourseOfLevel(level), n); }
void SetStarCollectedHere(int n) { SetStarCollectedInLevel(game_current_level(), n); }

// The argument is used as a course number, with no lookup through the level table.
u8 CountStarsCollectedInLevel(u32 course) {
    const u8* b = star_byte(static_cast<int>(course));
    const u32 count = b == nullptr ? 0 : count_low_bits(*b);
    return report_u8(count, "_ZN8SaveData26CountStarsCollectedInLevelEj", __builtin_return_address(0));
}

// Character 3 tests bit 27 and returns 0x08000000. A character of 8 or more would shift past bit
// 31, so it gives 0.
u32 IsCharacterBitSet() {
    if (!CheckCharAndModeBytes()) return 0;
    const u32 c = active()->character;
    if (24 + c > 31) return 0;
    return active()->fileFlags & (1u << (24 + c));
}

}  // namespace SaveData

// The character chosen for the coming level (0-3), kept in the active record.
void save_block_character_set(int character) { active()->character = static_cast<u8>(character); }

namespace SaveData {

u32 IsUnlockBitSet(int n) {
    if (n < 0 || n > 31) return 0;
    return active()->unlockWord & (1u << n);
}

// The whole record is zeroed first, so the fields set after it are the only nonzero ones. The tag
// fills its four bytes with no terminator.
void Reset(void* record) {
    auto* r = static_cast<SaveFileRecord*>(record);
    std::memset(r, 0, kSaveRecordBytes);
    std::memcpy(r->tag, "8000", 4);
    r->unlockWord = 1u << 3;
    r->character = 3;
    r->controlScheme = 0;
}

void ResetSecondRecord(void* record) {
    std::memset(record, 0, kSecondRecordBytes);
    std::memcpy(record, "5000", 4);
}

int WriteSlot(u32 slot, void* record) {
    auto* r = static_cast<SaveFileRecord*>(record);
    // Set in the caller's record before the write, so the bit stays set even when the write fails
    // and 0 is returned.
    r->fileFlags |= 1u;
    return save_block_write(r, kSaveRecordBytes, slot) == kSaveBlockOk ? 1 : 0;
}

int LastCollectedStar() { return *game_last_collected_star(); }

u8 GetCoinRecord(int course) {
    const u32 value = course >= 0 && course < kCoinRecordCourses ? active()->coinRecords[course] : 0;
    return report_u8(value, "_ZN8SaveData13GetCoinRecordEj", __builtin_return_address(0));
}

void SetCoinRecord(int course, u8 coins) {
    if (course < 0 || course >= kCoinRecordCourses) return;
    u8& record = active()->coinRecords[course];
    // Keeps the larger: with 40 stored, 35 changes nothing and 52 replaces it.
    if (coins > record) record = coins;
}

}  // namespace SaveData

u8 CountStarsCollectedInLevelToDisplay(u32 course) {
    u32 count = 0;
    // Courses 0 to 14 show their own count. Any other value, including a negative one turned
    // unsigned, shows the joint total of courses 15 to 29, at most 15 x 8 = 120.
    if (course <= 14) {
        const u8* b = star_byte(static_cast<int>(course));
        count = b == nullptr ? 0 : count_low_bits(*b);
    } else {
        for (int c = 15; c < kCourseCount; ++c) count = static_cast<u8>(count + count_low_bits(active()->stars[c]));
    }
    return report_u8(count, "CountStarsCollectedInLevelToDisplay", __builtin_return_address(0));
}

u8 NumStars() {
    u32 count = 0;
    // Thirty courses of eight bits give at most 240, so the byte cast in the sum loses nothing.
    for (int c = 0; c < kCourseCount; ++c) count = static_cast<u8>(count + count_low_bits(active()->stars[c]));
    return report_u8(count, "NumStars", __builtin_return_address(0));
}

u32 TestGlobalFlagBit(int n) {
    if (n < 0 || n > 31) return 0;
    return (1u << n) & game_global_flag_word();
}

int GetCourseOfLevel(int level) {
    const GameByteTable t = game_level_course_table();
    // The negative test comes before the unsigned comparison, and an absent table counts as
    // holding no level.
    if (level < 0 || t.bytes == nullptr || static_cast<u32>(level) >= t.count) return -1;
    // Read as signed, a table byte of 255 becomes -1, which star_byte turns into no stars.
    return static_cast<s8>(t.bytes[level]);
}

s8 GetLevelPart(int level) {
    const GameByteTable t = game_level_part_table();
    u32 value = 0;
    // A level the table does not hold gives part 0, which cannot be told from a real part 0.
    if (level >= 0 && t.bytes != nullptr && static_cast<u32>(level) < t.count) value = t.bytes[level];
    const s8 result = static_cast<s8>(value);
    if (narrowret_armed()) narrowret_audit(value, static_cast<u8>(result), 0, "GetLevelPart", __builtin_return_address(0));
    return result;
}

u8 IsAreaShowing(int area) {
    const GameByteTable t = game_area_table();
    u32 value = 0;
    // Entries are 12 bytes long and `count` is in entries, so the area is checked before scaling:
    // area 2 reads byte 28.
    if (area >= 0 && t.bytes != nullptr && static_cast<u32>(area) < t.count) value = t.bytes[area * 12 + 4];
    return report_u8(value, "IsAreaShowing", __builtin_return_address(0));
}

u8 GetStarCameraSetting(int n) {
    // Each setting is four bits: n = 3 shifts by 12. The shift wraps at 32, so n = 8 reads the
    // same bits as n = 0.
    const u32 value = (game_star_camera_word() >> ((4u * static_cast<u32>(n)) % 32)) & 15;
    return report_u8(value, "GetStarCameraSetting", __builtin_return_address(0));
}

void AddVsStarCount(int player, int delta) {
    if (player < 0 || player >= kVsPlayers) return;
    u8* counts = game_vs_star_counts();
    // The sum is stored modulo 256; a negative delta lowers the count, as 5 and -1 give 4.
    counts[player] = static_cast<u8>(counts[player] + delta);
}

namespace SlotTable12 {

// For kind 2, a star other than the current act's is refused when the course is below 15, and that
// includes -1 for a level outside the table. Other kinds skip both tests. The index returned is
// what Release later expects in the caller's byte.
int Take(void* owner, int star, int kind) {
    if (kind == 2) {
        if (star != game_current_act() && GetCourseOfLevel(game_current_level()) < 15) return -1;
        if (SaveData::IsStarCollectedHere(star)) kind = 3;
    }
    StarSlot* slots = game_star_slots();
    for (int i = 0; i < kStarSlotCount; ++i) {
        // Only a null owner marks an entry free, so taking one with a null owner leaves it open to
        // the next caller.
        if (slots[i].owner.get() != nullptr) continue;
        slots[i].owner = owner;
        slots[i].kind = static_cast<u8>(kind);
        return i;
    }
    return -1;
}

// Overwrites the entry even if it is taken; a null owner frees it.
void Set(int entry, void* owner, int kind) {
    if (entry < 0 || entry >= kStarSlotCount) return;
    StarSlot* slots = game_star_slots();
    slots[entry].owner = owner;
    slots[entry].kind = static_cast<u8>(kind);
}

void Release(u8* entry) {
    // Read as signed, 255 is -1, so releasing twice does nothing. Values 12 to 127 touch no entry
    // but are still set to 255.
    const s8 n = static_cast<s8>(*entry);
    if (n < 0) return;
    if (n < kStarSlotCount) {
        StarSlot* slots = game_star_slots();
        slots[n].owner = nullptr;
        slots[n].kind = 2;
    }
    *entry = 255;
}

}  // namespace SlotTable12

u16* PlayerTouchRecord(int player) {
    if (player < 0 || player >= kPlayerRecords) return nullptr;
    return reinterpret_cast<u16*>(game_player_record(player) + 22);
}

u16* PlayerTouchFlags(int player) {
    if (player < 0 || player >= kPlayerRecords) return nullptr;
    return reinterpret_cast<u16*>(game_player_record(player) + 32);
}

// The save's unlock bookkeeping of an entry with the character's bit set:
// nothing.
void save_unlock_bookkeeping() {}
