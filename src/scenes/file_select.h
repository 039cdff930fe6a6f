// The file select's view of the save data: the six services the front end
// hands the title engine, the numbered system commands behind the last of
// them, the three file records and the shared record with their copy, erase
// and format, the summary the menus draw from, and the start of an adventure
// on the chosen file.
//
// Start: no records array until command 20 allocates it; the title scene's
// cleanup frees it (FileSelect::FreeRecords). Stop: never. State: the summary,
// the pending music change and the power option byte are statics here; the
// current record, the shared record behind it and the current-slot byte are
// the game's save block (data_0209caa0). Every command runs whole inside its
// call. Game thread.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

inline constexpr u32 kFileRecordBytes = 68, kSharedRecordBytes = 740, kFileCount = 3, kSharedSlot = 3;

// The summary table, as the engine's menus read it.
struct FileSelectSummary {
    P32<u8> records;  // the three file records
    u32 resume;       // the engine's resume word
    u8 sceneState;
    u8 pad9[3];
    u8 soundChoice;  // 1 output mode 0, 2 mode 1, 0 mode 2
    u8 powerOption;
    u8 pad14;
    u8 written[3];         // +15: file-written bit per file
    u8 unlockLevel[3];     // +18: 1 + highest unlock bit of 2, 1, 0 set; 0 none
    u8 courseStars[3][15]; // +21: displayed stars less the bit-0 star
    u8 courseCoins[3][15]; // +66
    u8 courseFirst[3][15]; // +111: bit 0 of the course's star byte
    u8 secretStars[3];     // +156: the secret courses' stars
};
static_assert(offsetof(FileSelectSummary, soundChoice) == 12);
static_assert(offsetof(FileSelectSummary, powerOption) == 13);
static_assert(offsetof(FileSelectSummary, written) == 15);
static_assert(offsetof(FileSelectSummary, unlockLevel) == 18);
static_assert(offsetof(FileSelectSummary, courseStars) == 21);
static_assert(offsetof(FileSelectSummary, courseCoins) == 66);
static_assert(offsetof(FileSelectSummary, courseFirst) == 111);
static_assert(offsetof(FileSelectSummary, secretStars) == 156);
FileSelectSummary& file_select_summary();

// The pending music change (-1: none) with its fade counter.
struct PendingMusic {
    s32 id;
    u16 frames;
};
PendingMusic& file_select_pending_music();
// The power option byte the other scenes show.
u8& power_option_byte();

// The six front-end services, in table order.
void* FrontEndAlloc(u32 bytes);
void FrontEndFree(void* block);
u32 FrontEndLargestFree();
void* LoadFileStub(u32 file_id);
void FreeFileStub(void* block);

namespace FileSelect {
u8 SystemCommand(u8 command);

// The save block's parts: the current record, the shared record behind it and
// the current-slot byte behind that.
u8* CurrentRecord();
u8* SharedRecord();
u8& CurrentSlot();

u8* RecordAt(u32 file);
void SetRecords(u8* block);
// The records array back to the heap (the title scene's cleanup).
void FreeRecords();
s32 SelectRecord(u32 slot, const u8* source, s32 target, u8* destination);
s32 ReadRecord(u32 file, u8* record);
s32 EraseRecord(u32 file, u8* record);
s32 ReadSharedRecord();
s32 WriteSharedRecord();
s32 QueueMusic(s32 id, u16 frames);
// Counts the pending change down; at 0 starts it (the title scene's frame).
void StepMusic();
void RefreshSummary(u32 file);
void PowerOptionOn();
void PowerOptionOff();
}  // namespace FileSelect

// The game bytes the adventure start writes beside the game's own words (the
// current character copied from record byte +65, and the character swap that
// ResetPlayerStats sets to none): the byte it clears, and the second byte
// ResetPlayerStats sets (0).
struct StartFileBytes {
    u8 cleared;
    u8 statsSecond;
};
StartFileBytes& start_file_bytes();

void StartFile(s8 level, u8 entrance);
void StartFileDefault();
void ResetPlayerStats();
