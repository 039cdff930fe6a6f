// Save blocks, card lock ids, the card lock and the backup transfers.
#include <string>
#include <vector>

#include "hal/cartridge/card.h"
#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/card_backup.h"
#include "qvo/backup/save_blocks.h"
#include "tests/qvo/backup/save_fixture.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Tests the save path in layers: the block checksum, blocks written and read by slot, the lock ids
// and the card lock, a transfer handed to the card worker, and the priority-ordered thread list
// the worker sits in. A block is stored twice, half a chip apart, so most expected offsets come in
// pairs. Tests that damage a save take the chip's bytes, change them, put them back and restart
// before reading. The thread tests swap their own records into the live thread manager and must
// restore it afterwards.
constexpr u32 kHalf = kBackupChipSize / 2;

// The payload is copied into a low buffer that outlives the call, and the call itself runs on the
// low stack. The result is the block layer's own code, so callers can expect failures too.
s32 write_block(const std::vector<u8>& payload, u32 slot) {
    LowBuffer buffer(payload.size());
    buffer.fill(payload);
    return on_low_stack([&] { return save_block_write(buffer.data(), static_cast<u32>(payload.size()), slot); });
}

// Reads a block; *payload gets what the read left in the buffer.
s32 read_block(u32 length, u32 slot, std::vector<u8>* payload = nullptr) {
    LowBuffer buffer(length);
    s32 result = on_low_stack([&] { return save_block_read(buffer.data(), length, slot); });
    // The bytes are handed out whatever the result was, so a caller must check the result before
    // trusting them.
    if (payload) *payload = buffer.bytes();
    return result;
}

// A block as it lies on the chip: checksum, magic, payload.
std::vector<u8> block_bytes(const std::vector<u8>& payload) {
    // The sum goes in low byte first, and the payload starts after the 10 header bytes: 2 of
    // checksum and 8 of magic.
    u16 sum = save_block_checksum(payload.data(), static_cast<u32>(payload.size()));
    std::vector<u8> out(kSaveBlockHeader + payload.size());
    out[0] = static_cast<u8>(sum);
    out[1] = static_cast<u8>(sum >> 8);
    std::memcpy(out.data() + 2, kSaveBlockMagic, sizeof kSaveBlockMagic);
    std::copy(payload.begin(), payload.end(), out.begin() + kSaveBlockHeader);
    return out;
}

// Nothing is checked here: at + n must not exceed the size of v.
std::vector<u8> slice(const std::vector<u8>& v, std::size_t at, std::size_t n) {
    return std::vector<u8>(v.begin() + at, v.begin() + at + n);
}

using SaveBlocks = SaveTest;

TEST(SaveBlockChecksum, StartsFromTheMagicAndRotates) {
    // 'q'+'v'+' '+'p'+'e'+'l'+'l'+'o' = 0x323.
    EXPECT_EQ(save_block_checksum(nullptr, 0), 0x0323);
    const u8 one[] = {0x01};
    // Each step rotates the sum left by one and then mixes in a byte: 0x0323 becomes 0x0646, and
    // with 0x01 it is 0x0647.
    EXPECT_EQ(save_block_checksum(one, 1), 0x0647);
    const u8 two[] = {0x01, 0x80};
    // The byte is mixed in by exclusive or, not by addition: 0x0647 rotates to 0x0C8E, and 0x80
    // clears a bit to give 0x0C0E, where a sum would give 0x0D0E.
    EXPECT_EQ(save_block_checksum(two, 2), 0x0C0E);
    // The seventh rotation carries the top bit round to bit 0.
    const u8 zeros[7] = {};
    // Six rotations turn 0x0323 into 0xC8C0; the seventh gives 0x9180 plus the bit carried round,
    // 0x9181.
    EXPECT_EQ(save_block_checksum(zeros, 7), 0x9181);
}

TEST_F(SaveBlocks, ABlankChipReadsAsNoSave) {
    for (u32 slot : {0u, 1u, 2u}) EXPECT_EQ(read_block(kSaveFileRecordSize, slot), kSaveBlockBlank) << slot;
    EXPECT_EQ(read_block(kSaveExtraRecordSize, kSaveExtraSlot), kSaveBlockBlank);
}

TEST_F(SaveBlocks, ABlockIsWrittenTwiceAndReadBack) {
    std::vector<u8> record = pattern(kSaveFileRecordSize, 0x31);
    ASSERT_EQ(write_block(record, 1), kSaveBlockOk);
    std::vector<u8> image = save_bytes();
    ASSERT_EQ(image.size(), kBackupChipSize);
    // Slots are 128 bytes apart, so slot 1 starts at 128. The block is 78 bytes: the 10-byte
    // header and a record of 68.
    EXPECT_EQ(slice(image, 128, 78), block_bytes(record));
    EXPECT_EQ(slice(image, kHalf + 128, 78), block_bytes(record));
    // Slot 0 still holds the 0xFF of a blank chip, so the write kept to its own slot.
    EXPECT_EQ(slice(image, 0, 128), std::vector<u8>(128, 0xFF));

    restart();
    std::vector<u8> back;
    EXPECT_EQ(read_block(kSaveFileRecordSize, 1, &back), kSaveBlockOk);
    EXPECT_EQ(back, record);
}

// Damage done to the chip's copies, and what a read makes of it.
TEST_F(SaveBlocks, TheFirstGoodCopyIsRead) {
    const std::vector<u8> record = pattern(kSaveFileRecordSize, 0x52);
    const u32 first = 128, second = kHalf + 128;
    const std::string first_damaged = "[save] save slot 1's first copy is damaged; its second copy is read\n";
    const std::string both_damaged = "[save] save slot 1 is damaged in both copies: it reads as damaged\n";
    struct Case {
        const char* name;
        std::vector<u32> damaged;  // chip offsets whose byte is changed
        s32 result;
        std::string line;  // what the read prints
    };
    // Within a copy, bytes 0 and 1 are the checksum, 2 to 9 the magic and the payload starts at
    // 10, so first + 3 breaks the magic and first + 10 makes the checksum wrong. A read reports
    // blank only when neither copy has its magic; one magic with a wrong checksum is enough to
    // report damage.
    const std::vector<Case> cases = {
        {"untouched", {}, kSaveBlockOk, ""},
        {"first payload byte changed", {first + 10 + 20}, kSaveBlockOk, first_damaged},
        {"first checksum changed", {first}, kSaveBlockOk, first_damaged},
        {"first magic broken", {first + 3}, kSaveBlockOk, first_damaged},
        {"second damaged only", {second + 10}, kSaveBlockOk, ""},
        {"both checksums wrong", {first + 10, second + 11}, kSaveBlockFailed, both_damaged},
        {"first checksum wrong, second magic broken", {first + 10, second + 2}, kSaveBlockFailed, both_damaged},
        {"first magic broken, second checksum wrong", {first + 2, second + 10}, kSaveBlockFailed, both_damaged},
        {"neither has the magic", {first + 9, second + 4}, kSaveBlockBlank, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the record anew, so damage from the case before cannot carry over.
        restart();
        ASSERT_EQ(write_block(record, 1), kSaveBlockOk);
        std::vector<u8> image = save_bytes();
        // Exclusive or with a value other than zero changes the byte whatever it held.
        for (u32 at : c.damaged) image[at] ^= 0x5A;
        put_save(image);
        restart();
        std::vector<u8> back;
        CaptureStderr();
        EXPECT_EQ(read_block(kSaveFileRecordSize, 1, &back), c.result);
        EXPECT_EQ(GetCapturedStderr(), c.line);
        if (c.result == kSaveBlockOk) {
            EXPECT_EQ(back, record);
        }
    }
}

TEST_F(SaveBlocks, ABlockMustFitInItsHalf) {
    struct Case {
        u32 slot, length;
        bool fits;
    };
    // A block ends at slot * 128 + 10 + length, which may not pass 4096: slot 0 takes 4086 bytes,
    // and slot 31, starting at 3968, takes 118. Slot 32 starts at the end of the half, so even an
    // empty block is refused. Slot 0x02000000 times 128 wraps to 0 in 32 bits and would pass for
    // slot 0 if only the product were checked.
    for (Case c : {Case{0, 4086, true}, Case{0, 4087, false}, Case{31, 118, true}, Case{31, 119, false},
                   Case{32, 0, false}, Case{32, 1, false}, Case{0xFFFFFFFFu, 1, false},
                   Case{0x02000000u, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " length " << c.length);
        restart();
        // No file may exist yet, which counts as empty text, so the comparison below also catches
        // a refused write that creates one.
        const std::string before = dir_.exists("save/vornax.sav") ? save_file() : "";
        std::vector<u8> payload = pattern(c.length, 3);
        EXPECT_EQ(write_block(payload, c.slot), c.fits ? kSaveBlockOk : kSaveBlockFailed);
        std::vector<u8> back;
        EXPECT_EQ(read_block(c.length, c.slot, &back), c.fits ? kSaveBlockOk : kSaveBlockFailed);
        if (c.fits) {
            EXPECT_EQ(back, payload);
        } else {
            EXPECT_EQ(dir_.exists("save/vornax.sav") ? save_file() : "", before);
        }
    }
}

TEST_F(SaveBlocks, TransfersGoInChunksOf256WithEachChunkVerified) {
    trace_on();
    CaptureStderr();
    ASSERT_EQ(write_block(pattern(600, 1), 0), kSaveBlockOk);
    std::string err = GetCapturedStderr();
    std::string expected;
    // The copy's digit and the three digits after it form one chip address, as the second copy
    // starts at 0x1000. Checksum and magic go out as pieces of their own; the 600 payload bytes
    // start at 0x00a and split into 256, 256 and 88.
    for (const char* copy : {"0", "1"}) {
        for (const char* piece : {"000 +2", "002 +8", "00a +256", "10a +256", "20a +88"}) {
            expected += std::string("[backup] write ") + copy + piece + "\n";
        }
    }
    EXPECT_EQ(err, "[backup] fresh chip, no file at " + path_ + "\n" + expected);
}

TEST_F(SaveBlocks, FileAndSharedRecordsGoToTheirSlots) {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    std::vector<u8> record = pattern(kSaveFileRecordSize, 0x10);
    std::vector<u8> shared = pattern(kSaveExtraRecordSize, 0x20);
    std::copy(record.begin(), record.end(), block);
    // The file record fills the first 0x44 bytes, 68 in decimal, and the shared record follows it
    // directly. The byte at 0x328 is the current file number, which picks the slot.
    std::copy(shared.begin(), shared.end(), block + 0x44);
    block[0x328] = 2;
    EXPECT_TRUE(on_low_stack([] { return save_file_and_extra_write(); }));
    std::vector<u8> back;
    EXPECT_EQ(read_block(kSaveFileRecordSize, 2, &back), kSaveBlockOk);
    EXPECT_EQ(back, record);
    EXPECT_EQ(read_block(kSaveExtraRecordSize, kSaveExtraSlot, &back), kSaveBlockOk);
    EXPECT_EQ(back, shared);

    // A file number beyond the three files would land on the shared record.
    block[0x328] = 5;
    // The whole chip is compared with this copy, so a write to any slot would show, not just one
    // to the shared record.
    std::vector<u8> before = save_bytes();
    CaptureStderr();
    EXPECT_FALSE(on_low_stack([] { return save_file_and_extra_write(); }));
    EXPECT_EQ(GetCapturedStderr(),
              "[backup] the current save file number 5 is not 0-2; its record was not written\n");
    EXPECT_EQ(save_bytes(), before);
    EXPECT_EQ(read_block(kSaveExtraRecordSize, kSaveExtraSlot, &back), kSaveBlockOk);
    EXPECT_EQ(back, shared);
    // The block is global game data, so it is zeroed again for whatever runs next in this process.
    std::fill(block, block + 0x32C, 0);
}

TEST_F(SaveBlocks, LockIdsComeFromTwoWordsUntilNoneIsLeft) {
    card_lock_id_init();
    volatile u32* words = reinterpret_cast<volatile u32*>(std::uintptr_t{kCardLockIdWords});
    // A set bit is a free id, the top bit first: 32 ids in the first word and 16 in the upper half
    // of the second, 48 in all, from 0x40 to 0x6F.
    ASSERT_EQ(words[0], 0xFFFFFFFFu);
    ASSERT_EQ(words[1], 0xFFFF0000u);
    std::vector<s32> ids;
    for (int i = 0; i < 48; ++i) ids.push_back(card_lock_id_alloc());
    for (int i = 0; i < 48; ++i) EXPECT_EQ(ids[i], 0x40 + i);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(card_lock_id_alloc(), kCardLockFree);
    card_lock_id_free(0x45);
    card_lock_id_free(0x3F);  // outside the ids: nothing changes
    card_lock_id_free(0x80);
    // Id 0x45 is the sixth id, so its bit is 31 - 5 = 26, which is 0x04000000.
    EXPECT_EQ(words[0], 0x04000000u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(card_lock_id_alloc(), 0x45);
    card_lock_id_free(0x45);
    card_lock_id_free(0x61);
    EXPECT_EQ(card_lock_id_alloc(), 0x45);  // the first word goes first
    EXPECT_EQ(card_lock_id_alloc(), 0x61);
    // Both freed ids were handed out again above, so all 48 are in use here and giving them back
    // must restore the starting words.
    for (s32 id : ids) card_lock_id_free(id);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0xFFFF0000u);
    // With no id to be had, the blocks fail cleanly.
    for (int i = 0; i < 48; ++i) card_lock_id_alloc();
    EXPECT_EQ(write_block(pattern(4, 0), 0), kSaveBlockFailed);
    EXPECT_EQ(read_block(4, 0), kSaveBlockFailed);
    // The ids live in words outside this test, so they are returned; left taken, they would make
    // later block calls fail.
    for (s32 id : ids) card_lock_id_free(id);
}

TEST_F(SaveBlocks, TheCardLockNestsForItsOwnerAndKeepsItsKind) {
    CardState* state = card_state();
    card_access_lock(0x50, kCardAccessBackup);
    // The same owner may lock again: the count goes to 2, and it takes as many unlocks to free the
    // lock. Only the last one resets the owner and the kind.
    card_access_lock(0x50, kCardAccessBackup);
    EXPECT_EQ(state->lock_owner, 0x50);
    EXPECT_EQ(state->lock_count, 2u);
    EXPECT_EQ(state->access_kind, kCardAccessBackup);
    card_access_unlock(0x50, kCardAccessBackup);
    EXPECT_EQ(state->lock_owner, 0x50);
    card_access_unlock(0x50, kCardAccessBackup);
    EXPECT_EQ(state->lock_owner, kCardLockFree);
    EXPECT_EQ(state->lock_count, 0u);
    EXPECT_EQ(state->access_kind, 0u);
}

TEST_F(SaveBlocks, WrongUseOfTheCardLockStopsTheGame) {
    // In this style the child starts the test program afresh and runs up to the statement, instead
    // of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three misuses follow: locking again with another kind, unlocking by an id that does not hold
    // the lock, and unlocking with the wrong kind. The locks are taken in the child, so this
    // process never holds them.
    EXPECT_DEATH(
        {
            card_access_lock(0x50, kCardAccessBackup);
            card_access_lock(0x50, kCardAccessRom);
        },
        "game Crash\\(\\) reached");
    EXPECT_DEATH(card_access_unlock(0x51, kCardAccessBackup), "game Crash\\(\\) reached");
    EXPECT_DEATH(
        {
            card_access_lock(0x50, kCardAccessRom);
            card_access_unlock(0x50, kCardAccessBackup);
        },
        "game Crash\\(\\) reached");
}

// The asynchronous form hands the transfer to the card worker; here the test
// runs the worker's function as the worker thread would.
TEST_F(SaveBlocks, AnAsynchronousTransferRunsOnTheWorkerAndCallsItsCompletion) {
    CardState* state = card_state();
    LowBuffer data(300);
    data.fill(pattern(300, 7));
    // Static, because a lambda that captures nothing can still reach them and so can be passed as
    // a plain completion function. They are reset below in case the test is repeated in one
    // process.
    static int completions;
    static void* seen;
    completions = 0;
    auto done = [](void* argument) {
        ++completions;
        seen = argument;
    };
    card_access_lock(0x52, kCardAccessBackup);
    // The call returns before anything is transferred: it marks the card busy and leaves a
    // function for the worker. The data buffer must therefore stay alive until that function has
    // run.
    EXPECT_TRUE(card_backup_write(0x200, data.data(), 300, done, data.data(), true));
    EXPECT_TRUE(state->flags & kCardBusy);
    EXPECT_TRUE(state->flags & kCardOnWorker);
    EXPECT_EQ(state->running_thread.get(), card_worker_thread(state));
    // Asserted, not just expected, because the function is called a few lines further on.
    ASSERT_TRUE(state->worker_function);
    EXPECT_EQ(completions, 0);
    state->worker_function(state);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seen, data.data());
    EXPECT_EQ(state->flags & (kCardBusy | kCardOnWorker), 0u);
    EXPECT_EQ(slice(save_bytes(), 0x200, 300), pattern(300, 7));

    LowBuffer back(300);
    // A null completion is accepted; the bytes in the buffer then show that the transfer ran.
    EXPECT_TRUE(card_backup_read(0x200, back.data(), 300, nullptr, nullptr, true));
    state->worker_function(state);
    EXPECT_EQ(back.bytes(), pattern(300, 7));
    card_access_unlock(0x52, kCardAccessBackup);
    backup_release_for_lock(0x52);
}

// Console thread records with only the fields the list operations use.
struct FakeThread {
    // Raw bytes aligned for 4-byte fields. The accessors copy words in and out by byte offset:
    // 0x68 is the next record, 0x6C the id and 0x70 the priority.
    alignas(4) u8 bytes[kOsThreadRecordSize] = {};
    OsThreadRecord* record() { return reinterpret_cast<OsThreadRecord*>(bytes); }
    void set(u32 offset, u32 value) { std::memcpy(bytes + offset, &value, 4); }
    u32 get(u32 offset) const {
        u32 v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
};

// The thread manager's current thread and list head.
P32<OsThreadRecord>& manager_word(u32 offset) {
    // Returns a reference into the live manager, so assigning through it changes the real list or
    // the current thread.
    return *reinterpret_cast<P32<OsThreadRecord>*>(reinterpret_cast<u8*>(&data_020a6134()) + offset);
}
P32<OsThreadRecord>& current_thread() { return manager_word(0x08); }
P32<OsThreadRecord>& thread_list() { return manager_word(0x0C); }

// Puts five records of its own into the real thread manager. SetUp saves the manager's state and
// empties the list, and TearDown puts everything back, so the tests may leave the list in any
// order.
class ThreadList : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // One reschedule first, so that the thread layer's one-time boot is
        // behind us; then reschedules are held back (the blocked depth) while
        // the list holds the test's records.
        func_02057f54();
        saved_head_ = thread_list();
        saved_current_ = current_thread();
        // These 8 bytes end where the current-thread word begins, so that word and the list head
        // are saved on their own. The copy has to be made before the blocked depth is changed
        // below.
        std::memcpy(saved_flags_, &data_020a6134(), sizeof saved_flags_);
        const u16 blocked = 1;
        std::memcpy(reinterpret_cast<u8*>(&data_020a6134()) + 4, &blocked, 2);
        thread_list() = nullptr;
        for (u32 i = 0; i < 5; ++i) {
            // The records are linked through 32-bit fields, so they must come from low memory.
            threads_[i] = low_new<FakeThread>();
            threads_[i]->set(0x6C, i + 2);  // ids: none of them the idle thread
        }
    }
    void TearDown() override {
        // The old head goes back before the records are freed, so that the manager never points to
        // freed memory.
        thread_list() = saved_head_;
        current_thread() = saved_current_;
        std::memcpy(&data_020a6134(), saved_flags_, sizeof saved_flags_);
        for (FakeThread* t : threads_) low_delete(t);
        SaveTest::TearDown();
    }
    void add(u32 index, u32 priority) {
        // The priority has to be set first, since the insertion places the record by it.
        threads_[index]->set(0x70, priority);
        os_thread_insert_by_priority(threads_[index]->record());
    }
    // The list as thread indices.
    std::vector<int> order() const {
        std::vector<int> out;
        // The limit of 10 ends the walk if a broken list loops; five records can never reach it in
        // a sound one.
        for (OsThreadRecord* at = thread_list().get(); at && out.size() < 10;
             at = p32_widen<OsThreadRecord>(reinterpret_cast<FakeThread*>(at)->get(0x68))) {
            for (int i = 0; i < 5; ++i) {
                if (threads_[i]->record() == at) out.push_back(i);
            }
        }
        return out;
    }
    P32<OsThreadRecord> saved_head_, saved_current_;
    u8 saved_flags_[8];  // pending, boot word, blocked depth
    FakeThread* threads_[5];
};

TEST_F(ThreadList, ThreadsAreKeptInPriorityOrderNewestFirstAmongEquals) {
    add(0, 16);
    add(1, 4);
    add(2, 16);
    add(3, 32);
    // A lower number comes first, so 1 with priority 4 leads and 3 with 32 is last. Threads 0 and
    // 2 both have 16, and 2 was added later, so it goes ahead.
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_TRUE(os_thread_set_priority(threads_[3]->record(), 4));
    // A changed priority takes the thread out and inserts it again, so 3 counts as the newest of
    // the two with priority 4 and passes 1.
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(os_thread_priority(threads_[3]->record()), 4u);
    EXPECT_TRUE(os_thread_set_priority(threads_[1]->record(), 4));  // unchanged: stays where it is
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_FALSE(os_thread_set_priority(threads_[4]->record(), 1));  // not in the list
    // Id 1 marks the idle thread. It is in the list this time, so the refusal below comes from its
    // id and not from its absence.
    threads_[4]->set(0x6C, 1);
    add(4, 20);
    EXPECT_FALSE(os_thread_set_priority(threads_[4]->record(), 1));  // the idle thread
    EXPECT_EQ(os_thread_priority(threads_[4]->record()), 20u);
}

TEST_F(ThreadList, TheWorkerPriorityFollowsTheSetting) {
    CardState* state = card_state();
    OsThreadRecord* worker = card_worker_thread(state);
    const u32 saved_setting = state->worker_priority;
    struct Case {
        u32 setting, caller, expected;
    };
    // Setting 32 means one step ahead of the caller, not below 0: caller 10 gives 9 and caller 0
    // stays 0. Setting 33 means one step behind, not above 31: caller 10 gives 11 and caller 31
    // stays 31. The other settings, 4 and 7, are used as they are.
    for (Case c : {Case{32, 10, 9}, Case{32, 0, 0}, Case{33, 10, 11}, Case{33, 31, 31}, Case{33, 30, 31},
                   Case{4, 10, 4}, Case{7, 0, 7}}) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.caller);
        thread_list() = nullptr;
        add(0, c.caller);
        current_thread() = threads_[0]->record();
        // The list was just emptied, so the worker's record is wiped too and inserted as new,
        // without links from the round before.
        std::memset(worker, 0, kOsThreadRecordSize);
        // Id 9 differs from the test threads' 2 to 6 and from the idle thread's 1. Priority 16 is
        // no case's expected value, so a worker left unchanged fails.
        u32 worker_id = 9, priority = 16;
        std::memcpy(reinterpret_cast<u8*>(worker) + 0x6C, &worker_id, 4);
        std::memcpy(reinterpret_cast<u8*>(worker) + 0x70, &priority, 4);
        os_thread_insert_by_priority(worker);
        state->worker_priority = c.setting;
        state->flags = 0;
        // The function does nothing, as this test looks only at what the start itself sets: the
        // priority, the flag and the running thread.
        card_worker_start([](CardState*) {});
        EXPECT_EQ(os_thread_priority(worker), c.expected);
        EXPECT_EQ(state->flags, kCardOnWorker);
        EXPECT_EQ(state->running_thread.get(), worker);
    }
    // The card state is not part of what TearDown restores for the thread list, so the setting,
    // flags and running thread are put back here.
    state->worker_priority = saved_setting;
    state->flags = 0;
    state->running_thread = nullptr;
}

}  // namespace
