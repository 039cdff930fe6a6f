/*
 * Keeps the save files' working records, carries out the front end's numbered commands and starts
 * the chosen file. Command 20 reads every file into one block on the default heap; selecting a
 * file copies its record into the current record, which the summary and the game start read.
 * SystemCommand runs a command and then rebuilds the summary of the current slot. Music changes
 * are queued and take effect through repeated StepMusic calls. The shared state lives in the image
 * band, except the current record, the shared record and the slot byte, which lie back to back in
 * game memory.
 */
#include "src/scenes/file_select.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/seats/seat.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/save/save_data.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"

namespace {

// The file select's words, kept in the image so that a savestate carries them.
struct FileSelectWords {
    FileSelectSummary summary;
    PendingMusic music;
    StartFileBytes start_bytes;
    u8 power_option;
};
VX_IMAGE_BAND_OBJECT(FileSelectWords, vornax_band_file_select, 192);

// StepMusic tests the id against -1 alone, so an id of 0 would count as a queued track and be
// loaded.
VX_IMAGE_BAND_START(file_select_band_start) { vornax_band_file_select.music.id = -1; }

// Record fields the view reads.
inline constexpr u32 kFlags = 4, kUnlock = 8, kMask = 12, kStars = 20, kByte65 = 65, kCharacter = 66;
inline constexpr u32 kSharedMask = 4;

// Records are plain byte buffers; memcpy reads a word without assuming alignment or breaking
// aliasing rules.
u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void word_put(u8* p, u32 v) { std::memcpy(p, &v, 4); }

Heap* default_heap() { return static_cast<Heap*>(Memory::default_heap()); }

// Commands 11-16: the (from, to) pair of each.
struct CopyRow {
    u8 from, to;
};
constexpr CopyRow kCopies[6] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};

// Returns 0 for success and 1 for failure, the reverse of the record functions below, which return
// 1 for success. Unknown commands return 0.
u8 run_command(u8 command) {
    using namespace FileSelect;
    switch (command) {
        case 1: Sound::SetOutputMode(2); return 0;
        case 2: Sound::SetOutputMode(0); return 0;
        case 3: Sound::SetOutputMode(1); return 0;
        case 4: PowerOptionOn(); return 0;
        case 5: PowerOptionOff(); return 0;
        case 8:
        case 9:
        case 10: {
            // Command 9 gives file 1. The reset record is written to the backup and then made
            // current; with no records loaded the command does nothing.
            const u32 f = command - 8u;
            if (RecordAt(f)) {
                EraseRecord(f, RecordAt(f));
                SelectRecord(f, RecordAt(f), -1, CurrentRecord());
            }
            return 0;
        }
        case 11: case 12: case 13: case 14: case 15: case 16: {
            // Command 14 takes row 3, {1, 2}: file 1 is copied over file 2 and written to slot 2.
            // The second SelectRecord then makes the target the current file, even when the write
            // failed.
            const CopyRow row = kCopies[command - 11];
            if (!RecordAt(row.from)) return 1;
            const s32 ok = SelectRecord(row.from, RecordAt(row.from), row.to, RecordAt(row.to));
            SelectRecord(row.to, RecordAt(row.to), -1, CurrentRecord());
            return ok ? 0 : 1;
        }
        case 17: QueueMusic(55, 8); return 0;
        case 18: QueueMusic(56, 8); return 0;
        case 19: Sound::StopMusic(60); return 0;
        case 20: {
            // Releasing the old block first makes the command repeatable without a leak. If the
            // allocation then fails, the pointer stays null and RecordAt returns null for every
            // file.
            FreeRecords();
            auto* block = static_cast<u8*>(Memory::AllocFromHeap(kFileCount * kFileRecordBytes, 4, default_heap()));
            if (!block) return 1;
            SetRecords(block);
            u8 damaged = 0;
            for (u32 f = 0; f < kFileCount; ++f) {
                if (ReadRecord(f, RecordAt(f)) == 0) damaged = 1;
                // RefreshSummary reads the current record, so each file has to be selected before
                // its summary is built. After the loop the last file is the current one.
                SelectRecord(f, RecordAt(f), -1, CurrentRecord());
                RefreshSummary(f);
            }
            return damaged;
        }
        case 21: return ReadSharedRecord() ? 0 : 1;
        case 22:
            // Files with bit 0 of the flags clear get a reset record in the backup; files with the
            // bit set are left alone.
            for (u32 f = 0; f < kFileCount; ++f)
                if (RecordAt(f) && !(RecordAt(f)[kFlags] & 1)) EraseRecord(f, RecordAt(f));
            return 0;
        case 23: WriteSharedRecord(); return 0;
        default: return 0;
    }
}

}  // namespace

FileSelectSummary& file_select_summary() { return vornax_band_file_select.summary; }
PendingMusic& file_select_pending_music() { return vornax_band_file_select.music; }
u8& power_option_byte() { return vornax_band_file_select.power_option; }
StartFileBytes& start_file_bytes() { return vornax_band_file_select.start_bytes; }

void* FrontEndAlloc(u32 bytes) { return Memory::AllocFromHeap(bytes, 4, default_heap()); }
void FrontEndFree(void* block) { Memory::FreeToHeap(block, default_heap()); }
u32 FrontEndLargestFree() {
    Heap* heap = default_heap();
    return heap ? slot_call<heap_slot::GetAllocatableSize>(heap) : 0;
}
// The block goes back through FreeFileStub, not FrontEndFree, which returns blocks to the default
// heap.
void* LoadFileStub(u32 file_id) { return LoadFile(file_id); }
void FreeFileStub(void* block) {
    if (block) Deallocate(block);
}

namespace FileSelect {

u8* CurrentRecord() { return reinterpret_cast<u8*>(data_0209caa0()); }
// The shared record starts right after the current one and the slot byte right after that, so a
// change to either size moves everything behind it.
u8* SharedRecord() { return CurrentRecord() + kFileRecordBytes; }
u8& CurrentSlot() { return SharedRecord()[kSharedRecordBytes]; }

u8* RecordAt(u32 file) {
    u8* records = vornax_band_file_select.summary.records;
    return records && file < kFileCount ? records + file * kFileRecordBytes : nullptr;
}
void SetRecords(u8* block) { vornax_band_file_select.summary.records = block; }
void FreeRecords() {
    if (u8* records = vornax_band_file_select.summary.records) Memory::FreeToHeap(records, default_heap());
    vornax_band_file_select.summary.records = nullptr;
}

// Works in two ways. With a target of 0 or more, the copy in destination is written to that backup
// slot, and slot is ignored. With a negative target nothing is written; slot merely becomes the
// current slot, and the result is 1.
s32 SelectRecord(u32 slot, const u8* source, s32 target, u8* destination) {
    if (source != destination) std::memmove(destination, source, kFileRecordBytes);
    if (target >= 0) return SaveData::WriteSlot(static_cast<u32>(target), destination);
    CurrentSlot() = static_cast<u8>(slot);
    return 1;
}

// Returns 1 for a good or a blank block and 0 for any other result; in both cases without good
// data the record is reset, so the caller gets a usable one.
s32 ReadRecord(u32 file, u8* record) {
    const s32 r = save_block_read(record, kFileRecordBytes, file);
    if (r != kSaveBlockOk) {
        SaveData::Reset(record);
        return r == kSaveBlockBlank ? 1 : 0;
    }
    // Drops the bits the shared record lacks: 0xFF with a shared 0x0F becomes 0x0F. The shared
    // record should therefore be read (command 21) before the files (command 20).
    word_put(record + kMask, word_at(record + kMask) & word_at(SharedRecord() + kSharedMask));
    return 1;
}

s32 EraseRecord(u32 file, u8* record) {
    // The copy in memory is reset even if the write then fails.
    SaveData::Reset(record);
    return save_block_write(record, kFileRecordBytes, file) == kSaveBlockOk ? 1 : 0;
}

s32 ReadSharedRecord() {
    const s32 r = save_block_read(SharedRecord(), kSharedRecordBytes, kSharedSlot);
    if (r == kSaveBlockOk) return 1;
    SaveData::ResetSecondRecord(SharedRecord());
    return r == kSaveBlockBlank ? 1 : 0;
}

s32 WriteSharedRecord() {
    return save_block_write(SharedRecord(), kSharedRecordBytes, kSharedSlot) == kSaveBlockOk ? 1 : 0;
}

s32 QueueMusic(s32 id, u16 frames) {
    // Only one track can wait. A request made while another is pending is refused with 0, and the
    // music playing is not touched.
    if (vornax_band_file_select.music.id != -1) return 0;
    vornax_band_file_select.music.id = id;
    vornax_band_file_select.music.frames = frames;
    Sound::StopMusic(frames);
    return 1;
}

void StepMusic() {
    if (vornax_band_file_select.music.id == -1) return;
    // With 8 frames queued, seven calls only count down and the eighth reaches 0 and loads the
    // track in that same call. Clearing the id afterwards lets the next track be queued.
    if (vornax_band_file_select.music.frames > 0) --vornax_band_file_select.music.frames;
    if (vornax_band_file_select.music.frames != 0) return;
    Sound::LoadAndSetMusic_Layer1(vornax_band_file_select.music.id);
    vornax_band_file_select.music.id = -1;
}

// The file argument only picks the summary entry; the data comes from the current record, so the
// caller must have selected that file first.
void RefreshSummary(u32 file) {
    if (file >= kFileCount) return;
    const u32 mode = Sound::GetOutputMode();
    // Matches the order of commands 1 to 3: command 1 sets mode 2 and shows choice 0, command 2
    // sets mode 0 for choice 1, command 3 sets mode 1 for choice 2.
    vornax_band_file_select.summary.soundChoice = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    vornax_band_file_select.summary.powerOption = vornax_band_file_select.power_option;
    const u8* record = CurrentRecord();
    vornax_band_file_select.summary.written[file] = record[kFlags] & 1;
    const u32 unlock = word_at(record + kUnlock);
    u8 level = 3;
    // The level is the highest set bit of the low three, plus one: binary 011 gives 2, 101 gives
    // 3, and none set gives 0.
    for (int bit = 2; bit >= 0 && !(unlock & (1u << bit)); --bit) --level;
    vornax_band_file_select.summary.unlockLevel[file] = level;
    for (u32 c = 0; c < 15; ++c) {
        const u8 h = record[kStars + c] & 1;
        vornax_band_file_select.summary.courseFirst[file][c] = h;
        // Bit 0 of the star byte is shown on its own, so it is taken off the count: a count of 7
        // with the bit set becomes 1 and 6.
        vornax_band_file_select.summary.courseStars[file][c] = static_cast<u8>(CountStarsCollectedInLevelToDisplay(c) - h);
        vornax_band_file_select.summary.courseCoins[file][c] = SaveData::GetCoinRecord(static_cast<int>(c));
    }
    vornax_band_file_select.summary.secretStars[file] = CountStarsCollectedInLevelToDisplay(29);
}

void PowerOptionOn() {
    // The byte changes only when the request returns 0, so a refused request leaves the summary
    // showing the earlier setting.
    if (Power::Request(2, 1) == 0) vornax_band_file_select.power_option = 1;
}
void PowerOptionOff() {
    if (Power::Request(2, 0) == 0) vornax_band_file_select.power_option = 0;
}

u8 SystemCommand(u8 command) {
    const u8 result = run_command(command);
    // The slot is read after the command, because erasing, copying or loading may have changed
    // which file is current.
    RefreshSummary(CurrentSlot());
    return result;
}

}  // namespace FileSelect

void ResetPlayerStats() {
    pending_level().lives = 4;
    u8* record = FileSelect::CurrentRecord();
    // The local player's character goes back into byte +66, which it came from.
    for (int p = 0; p < 4; ++p) {
        // The status word is the health word: full health.
        if (s16* status = game_player_health(p)) *status = 0x0880;
        SetPlayerCharacter(p, record[kCharacter]);
    }
    // The character swap, which the star select sets and the Player takes at
    // its entrance: none.
    if (s8* swap = game_queued_swap()) *swap = -1;
    vornax_band_file_select.start_bytes.statsSecond = 0;
}

// The chosen file must already be selected, since the character bytes used here and in
// ResetPlayerStats come from the current record.
void StartFile(s8 level, u8 entrance) {
    LevelWords& words = game_level_words();
    words.versus_mode = 0;
    LoadLevelNoReturn(level, entrance, 1, 0);
    ResetPlayerStats();
    // The current character, which the star select and the level's Player read.
    game_current_character_byte_set(FileSelect::CurrentRecord()[kByte65]);
    ResetObjectSlots(1);
    words.previous_level = 6;
    vornax_band_file_select.start_bytes.cleared = 0;
    Scene::StartSceneFade(3, 0, 0x7FFF);
}

void StartFileDefault() { StartFile(1, 0); }
