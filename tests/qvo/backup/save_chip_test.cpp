// The save chip's image, its save file and the chip's command model.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "qvo/backup/backup.h"
#include "tests/qvo/backup/save_fixture.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A card state of the test's own with its command record, for calling the chip
// model directly.
class Chip {
public:
    // The model is handed just the state and a command number, so it finds the arguments through
    // state_->command. The record must be linked before the first command.
    Chip() : state_(low_new<CardState>()), record_(low_new<CardCommandRecord>()) {
        state_->command = record_;
        state_->lock_owner = kCardLockFree;
    }
    ~Chip() {
        low_delete(state_);
        low_delete(record_);
    }
    // Fills the record and runs one command. An address left at its default of 0 means no memory
    // was given, while 0 as a chip offset is valid.
    bool command(int number, u32 source = 0, u32 destination = 0, u32 length = 0, u32 type = 0) {
        // 0xAA is neither of the two results expected below, so a command that returns without
        // storing its result fails the check.
        record_->result = 0xAA;
        record_->backup_type = type;
        record_->source = source;
        record_->destination = destination;
        record_->length = length;
        bool ok = backup_card_command(state_, number);
        // The result in the record must agree with the returned bool: 0 for success, 1 for
        // failure.
        EXPECT_EQ(record_->result, ok ? 0u : 1u);
        return ok;
    }
    // Command 6 takes a chip offset as its source and a memory address as its destination. The
    // record holds that address in 32 bits, hence the low-arena buffer.
    std::vector<u8> read(u32 offset, u32 length) {
        LowBuffer buffer(length);
        EXPECT_TRUE(command(6, offset, p32_narrow(buffer.data()), length));
        return buffer.bytes();
    }
    // Command 8 is the mirror of read: memory is the source and the chip offset the destination.
    // The outcome is returned rather than expected here, because several tests need the write to
    // fail.
    bool write(u32 offset, const std::vector<u8>& bytes) {
        LowBuffer buffer(bytes.size());
        buffer.fill(bytes);
        return command(8, p32_narrow(buffer.data()), offset, static_cast<u32>(bytes.size()));
    }
    CardState* state() { return state_; }

private:
    CardState* state_;
    CardCommandRecord* record_;
};

// 0xFF is what every byte of a chip without a usable save file reads as.
std::vector<u8> blank() { return std::vector<u8>(kBackupChipSize, 0xFF); }

// Works on its own copy of the image, so calls can be nested and the caller's vector stays as it
// was. The copy is unchecked: offset plus the size of bytes must not pass the end of the image.
std::vector<u8> with(std::vector<u8> image, u32 offset, const std::vector<u8>& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
    return image;
}

using SaveChip = SaveTest;

TEST_F(SaveChip, MissingFileStartsABlankChipSilentlyUnlessTraced) {
    for (bool trace : {false, true}) {
        if (trace) {
            trace_on();
        } else {
            restart();
        }
        // The save file is looked at on first use, so the capture has to begin before the first
        // read to catch the load message.
        CaptureStderr();
        Chip chip;
        EXPECT_EQ(chip.read(0, kBackupChipSize), blank());
        std::string err = GetCapturedStderr();
        if (trace) {
            EXPECT_THAT(err, HasSubstr("[backup] fresh chip, no file at " + path_ + "\n"));
        } else {
            EXPECT_EQ(err, "");
        }
        // Reading a blank chip must not create the save; that is left to the first write.
        EXPECT_FALSE(dir_.exists("save/vornax.sav"));
    }
}

TEST_F(SaveChip, DefaultPathIsSaveVornaxSavBesideTheProgram) {
    env_unset("VORNAX_SAVE_PATH");
    backup_reset_for_tests();
    // Noted before backup_file_path() is called, since that call is what creates the folder.
    bool existed = dir_exists(program_dir() + "/save");
    EXPECT_EQ(backup_file_path(), program_dir() + "/save/vornax.sav");
    EXPECT_TRUE(dir_exists(program_dir() + "/save"));
    std::error_code ignored;
    // Removes the folder if this test brought it into being. remove() refuses a directory that
    // still has something in it, and that error is ignored.
    if (!existed) std::filesystem::remove(program_dir() + "/save", ignored);
}

TEST_F(SaveChip, SavePathFolderIsCreated) {
    env_set("VORNAX_SAVE_PATH", dir_.file("fresh/game.sav").c_str());
    backup_reset_for_tests();
    // Asking for the path is enough to create the missing folder; nothing has been read or written
    // yet.
    EXPECT_EQ(backup_save_path(), dir_.file("fresh/game.sav"));
    EXPECT_TRUE(dir_exists(dir_.file("fresh")));
}

TEST_F(SaveChip, LoadsAnExactSizeFile) {
    // Byte i is 3 + 7 * i modulo 256, giving 3, 10, 17 and so on. Any 256 neighbouring bytes
    // differ from one another, so small shifts in the loaded image show up.
    std::vector<u8> image = pattern(kBackupChipSize, 3);
    put_save(image);
    trace_on();
    CaptureStderr();
    Chip chip;
    EXPECT_EQ(chip.read(0, kBackupChipSize), image);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("[backup] loaded " + path_ + "\n"));
}

// A file of the wrong size is reported, the run starts blank, the file is left
// alone until the game writes, and then it is kept aside rather than lost.
TEST_F(SaveChip, WrongSizeFileIsKeptAsideNotOverwritten) {
    struct Case {
        std::size_t size;
        const char* shown;
    };
    // The sizes sit on both sides of 8192. Anything larger is shown as "8192 bytes+", so 8193 and
    // 20000 give the same text, and an empty file counts as a wrong size, not as a missing file.
    for (Case c : {Case{0, "0 bytes"}, Case{100, "100 bytes"}, Case{8191, "8191 bytes"},
                   Case{8193, "8192 bytes+"}, Case{20000, "8192 bytes+"}}) {
        SCOPED_TRACE(c.size);
        // A folder per case keeps the file count below exact. The fixture's save_bytes() and
        // save_folder() still look in dir_, so this test reads through fresh instead.
        TempDir fresh;
        path_ = fresh.file("vornax.sav");
        env_set("VORNAX_SAVE_PATH", path_.c_str());
        backup_reset_for_tests();
        std::vector<u8> original = pattern(c.size, 9);
        fresh.write("vornax.sav", std::string(original.begin(), original.end()));

        CaptureStderr();
        Chip chip;
        EXPECT_EQ(chip.read(0, kBackupChipSize), blank());
        EXPECT_EQ(GetCapturedStderr(), "[backup] " + path_ + " is " + c.shown +
                                           ", not 8192 -- treating this run as a fresh cartridge and leaving the "
                                           "file alone\n");
        EXPECT_EQ(fresh.read("vornax.sav"), std::string(original.begin(), original.end()));

        CaptureStderr();
        ASSERT_TRUE(chip.write(16, {1, 2, 3, 4}));
        std::string err = GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("was not a usable 8192-byte save file: kept it as " + path_ + ".kept-"));
        std::string saved = fresh.read("vornax.sav");
        // The new save is built on the blank image: bytes 16 to 19 are the written ones, and
        // nothing of the wrong-size file is mixed in.
        EXPECT_EQ(std::vector<u8>(saved.begin(), saved.end()), with(blank(), 16, {1, 2, 3, 4}));

        std::vector<std::string> files = list_files(fresh.path());
        ASSERT_EQ(files.size(), 3u);  // the save, its lock file and the kept file
        // The listing is sorted, so the plain name comes first and ".kept-" comes before ".lock".
        EXPECT_EQ(files[0], "vornax.sav");
        EXPECT_THAT(files[1], testing::StartsWith("vornax.sav.kept-"));
        EXPECT_EQ(files[2], "vornax.sav.lock");
        EXPECT_EQ(fresh.read(files[1]), std::string(original.begin(), original.end()));
        EXPECT_THAT(err, HasSubstr(files[1]));
    }
}

TEST_F(SaveChip, KeptFilesNeverReplaceEachOther) {
    for (int round = 0; round < 3; ++round) {
        // Puts an unusable file over the save of the round before, so every round has something to
        // keep aside. The contents are the same each time, which leaves the name alone to tell the
        // copies apart.
        put_save({1, 2, 3});
        restart();
        Chip chip;
        CaptureStderr();
        ASSERT_TRUE(chip.write(0, {static_cast<u8>(round)}));
        // The text is not needed, but the capture must be ended: gtest allows one stderr capture
        // at a time, and the next round starts another.
        GetCapturedStderr();
    }
    int kept = 0;
    for (const std::string& name : save_folder()) {
        if (name.find(".kept-") != std::string::npos) {
            ++kept;
            EXPECT_EQ(dir_.read("save/" + name), std::string("\x01\x02\x03"));
        }
    }
    EXPECT_EQ(kept, 3);
}

TEST_F(SaveChip, FileWritesStayInsideTheChip) {
    struct Case {
        u32 offset, length;
        bool ok;
    };
    // 32 bytes longer than the chip, so the source also covers the 8193-byte request that has to
    // be refused.
    std::vector<u8> source = pattern(kBackupChipSize + 32, 1);
    LowBuffer buffer(source.size());
    buffer.fill(source);
    // 8180 + 12 ends exactly at 8192 and passes; 8180 + 16 ends at 8196 and fails. An empty write
    // is allowed at 8192 but not beyond. The last two cases wrap in 32 bits: 0xFFFFFFF0 + 0x20
    // gives 0x10, and 16 + 0xFFFFFFF8 gives 8, so a bounds check on the plain sum would let them
    // through.
    for (Case c : {Case{8180, 16, false}, Case{8180, 12, true}, Case{0, 8192, true}, Case{8192, 0, true},
                   Case{8193, 0, false}, Case{0, 8193, false}, Case{0xFFFFFFF0u, 0x20, false},
                   Case{16, 0xFFFFFFF8u, false}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " +" << c.length);
        restart();
        // restart() clears the memory but not the folder, so the writes of earlier cases are still
        // on disk and form the starting point of this one.
        std::vector<u8> before = dir_.exists("save/vornax.sav") ? save_bytes() : blank();
        EXPECT_EQ(backup_file_write(c.offset, buffer.data(), c.length), c.ok);
        if (c.ok) {
            EXPECT_EQ(save_bytes(),
                      with(before, c.offset, std::vector<u8>(source.begin(), source.begin() + c.length)));
        } else if (dir_.exists("save/vornax.sav")) {
            EXPECT_EQ(save_bytes(), before);
        }
    }
    // A null source with a length above zero is refused.
    EXPECT_FALSE(backup_file_write(0, nullptr, 4));
}

TEST_F(SaveChip, EveryWriteReachesTheDiskWholeWithNoTemporaryFileLeft) {
    Chip chip;
    ASSERT_TRUE(chip.write(0x100, {9, 8, 7}));
    // 0x1FFE + 2 is 0x2000, or 8192, so this write fills the last two bytes of the chip.
    ASSERT_TRUE(chip.write(0x1FFE, {6, 5}));
    EXPECT_EQ(save_bytes(), with(with(blank(), 0x100, {9, 8, 7}), 0x1FFE, {6, 5}));
    EXPECT_EQ(save_folder(), (std::vector<std::string>{"vornax.sav", "vornax.sav.lock"}));
}

TEST_F(SaveChip, ChangesMadeByAnotherProcessAreReadAndKept) {
    put_save(blank());
    trace_on();
    Chip chip;
    // Loads the image first, so that the replacement below counts as a change to a known file and
    // not as a first load.
    EXPECT_EQ(chip.read(0x40, 4), std::vector<u8>(4, 0xFF));
    // Another process replaces the file between two reads.
    std::vector<u8> theirs = with(blank(), 0x40, {0xA1, 0xA2, 0xA3, 0xA4});
    ASSERT_TRUE(atomic_replace(path_, theirs.data(), theirs.size()));
    CaptureStderr();
    EXPECT_EQ(chip.read(0x40, 4), (std::vector<u8>{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("[backup] the file changed on disk since this process last "
                                               "touched it; reading it again\n"));
    // A write of ours elsewhere keeps their bytes.
    theirs = with(theirs, 0x800, {0xB1});
    ASSERT_TRUE(atomic_replace(path_, theirs.data(), theirs.size()));
    // No read comes between the replacement and this write, so the write itself must pick up the
    // new file before it adds its byte. Otherwise 0xB1 at 0x800 would be overwritten from the old
    // image.
    ASSERT_TRUE(chip.write(0x10, {0xC1}));
    EXPECT_EQ(save_bytes(), with(theirs, 0x10, {0xC1}));
}

TEST_F(SaveChip, ReloadKeepsTheImageWhenTheFileBecomesUnusable) {
    Chip chip;
    ASSERT_TRUE(chip.write(0, {1, 2}));
    // Three bytes cannot be a chip image, so the reload must keep the 1 and 2 in memory instead of
    // taking over the sevens.
    put_save({7, 7, 7});
    backup_reload_if_changed();
    EXPECT_EQ(chip.read(0, 2), (std::vector<u8>{1, 2}));
}

// A failed write, at any point of the replace, leaves the previous save whole;
// the first failure of the process is reported, later ones are not. "rename" is
// a crash between the written temporary file and its move into place.
TEST_F(SaveChip, FailedWriteLeavesThePreviousSaveWholeAndIsReportedOnce) {
    for (const char* point : {"open", "write", "fsync", "rename"}) {
        SCOPED_TRACE(point);
        // Starts a new process state for each point, which also makes the once-per-process report
        // due again.
        restart();
        std::vector<u8> previous = pattern(kBackupChipSize, 5);
        put_save(previous);
        Chip chip;
        CaptureStderr();
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Armed anew for each attempt, as it affects just the next replace.
            atomic_replace_fail_next(point);
            EXPECT_FALSE(chip.write(0x20, {0, 0, 0, 0}));
        }
        std::string err = GetCapturedStderr();
        const std::string line = "[backup] COULD NOT WRITE " + path_ + " -- the game's save did not reach the disk\n";
        // Compares the whole text, not a part of it, so a second report from the second attempt
        // would fail here.
        EXPECT_EQ(err, line);
        EXPECT_EQ(save_bytes(), previous);
        // No temporary file may remain, whichever step failed.
        EXPECT_EQ(save_folder(), (std::vector<std::string>{"vornax.sav", "vornax.sav.lock"}));
        // The next process finds the previous save.
        restart();
        Chip next;
        // The failed zeros went with the old process state. They would be noticed, since the
        // pattern holds 5 + 7 * 32 = 229 at 0x20.
        EXPECT_EQ(next.read(0, kBackupChipSize), previous);
    }
}

TEST_F(SaveChip, ATemporaryFileLeftByACrashIsIgnored) {
    std::vector<u8> previous = pattern(kBackupChipSize, 2);
    put_save(previous);
    // The load goes by the exact save name, so these 100 bytes must not be taken for the save.
    // Whether this file is removed is not checked, as a process 4242 may be running.
    dir_.write("save/vornax.sav.4242.tmp", std::string(100, 'x'));
    Chip chip;
    EXPECT_EQ(chip.read(0, kBackupChipSize), previous);
}

// A write killed before its rename leaves "<save>.<pid>.tmp" behind; the next
// process removes those of processes that no longer run when it first loads,
// and nothing else.
TEST_F(SaveChip, TemporaryFilesOfEndedProcessesAreRemovedAtStart) {
    put_save(pattern(kBackupChipSize, 4));
    const std::string mine = "vornax.sav." + std::to_string(process_id()) + ".tmp";
    // Ids above the largest the system hands out name processes that cannot run.
    const std::vector<std::string> ended = {"vornax.sav.99999999.tmp", "vornax.sav.4294967295.tmp",
                                            "vornax.sav.0.tmp"};
    // What must survive: files of running processes, this one's included, and names that do not
    // fit the form exactly, with letters or nothing as the id, extra text at the end or another
    // save's name. 99999999999 does not fit in 32 bits, unlike the 4294967295 above, and is not
    // taken as an id.
    const std::vector<std::string> kept = {mine,
                                           "vornax.sav.1.tmp",  // the first process runs
                                           "vornax.sav.abc.tmp", "vornax.sav..tmp", "vornax.sav.99999999.tmp.x",
                                           "other.sav.99999999.tmp", "vornax.sav.99999999999.tmp"};
    for (const std::string& name : ended) dir_.write("save/" + name, "half a save");
    for (const std::string& name : kept) dir_.write("save/" + name, "not ours to remove");

    CaptureStderr();
    Chip chip;
    // A pattern byte depends on its index and the seed alone, so four bytes made with seed 4 equal
    // the start of the full image.
    EXPECT_EQ(chip.read(0, 4), pattern(4, 4));
    EXPECT_EQ(GetCapturedStderr(), "[backup] removed 3 temporary file(s) left beside " + path_ +
                                       " by writes of processes that ended\n");
    std::vector<std::string> want = kept;
    want.push_back("vornax.sav");
    want.push_back("vornax.sav.lock");
    // save_folder() returns sorted names, so the expected list has to be in the same order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(save_folder(), want);
}

// The new save is whole on disk before the unusable file is kept aside, and the
// old file stays at the save path until the new one replaces it: a write that
// stops just before that replacement (as a kill there would) leaves the old
// file where it was.
TEST_F(SaveChip, AWrongSizeFileStaysInPlaceUntilTheNewSaveReplacesIt) {
    const std::vector<u8> original = pattern(100, 3);
    put_save(original);
    Chip chip;
    CaptureStderr();
    EXPECT_EQ(chip.read(0, 4), std::vector<u8>(4, 0xFF));
    // Stops the replace after the temporary file is written but before it is moved into place.
    atomic_replace_fail_next("rename");
    EXPECT_FALSE(chip.write(0, {7}));
    GetCapturedStderr();
    EXPECT_EQ(save_bytes(), original);
    int kept = 0;
    for (const std::string& name : save_folder()) {
        if (name.find(".kept-") == std::string::npos) continue;
        ++kept;
        EXPECT_EQ(dir_.read("save/" + name), std::string(original.begin(), original.end()));
    }
    // The failed write may or may not have made its kept copy by then; both are accepted, as long
    // as a copy that exists is complete.
    EXPECT_LE(kept, 1);

    CaptureStderr();
    // With no failure armed the same write goes through, which shows that the failed attempt left
    // nothing behind that blocks a retry.
    EXPECT_TRUE(chip.write(0, {7}));
    GetCapturedStderr();
    EXPECT_EQ(save_bytes(), with(blank(), 0, {7}));
}

TEST_F(SaveChip, AnUnwritableFolderIsReportedOnce) {
    // Several levels of this path are missing, unlike the single folder that
    // SavePathFolderIsCreated expects to be made, so the write has to fail.
    path_ = dir_.file("no/such/folder/vornax.sav");
    env_set("VORNAX_SAVE_PATH", path_.c_str());
    backup_reset_for_tests();
    Chip chip;
    CaptureStderr();
    EXPECT_FALSE(chip.write(0, {1}));
    EXPECT_FALSE(chip.write(1, {2}));
    EXPECT_EQ(GetCapturedStderr(),
              "[backup] COULD NOT WRITE " + path_ + " -- the game's save did not reach the disk\n");
    // The image keeps what the game wrote.
    EXPECT_EQ(chip.read(0, 2), (std::vector<u8>{1, 2}));
}

TEST_F(SaveChip, SomethingThatIsNotAFileIsLeftAloneAndTheWriteFails) {
    // Makes a directory at the save path itself, so something exists there that can be neither
    // read as a save nor replaced by one.
    ASSERT_TRUE(make_dirs(path_));
    CaptureStderr();
    Chip chip;
    EXPECT_EQ(chip.read(0, 4), std::vector<u8>(4, 0xFF));
    EXPECT_FALSE(chip.write(0, {1}));
    std::string err = GetCapturedStderr();
    // The reason in the brackets is left out of the comparison; only the fixed start of the
    // message is checked.
    EXPECT_THAT(err, HasSubstr("[backup] cannot read " + path_ + " ("));
    EXPECT_THAT(err, HasSubstr("[backup] COULD NOT WRITE " + path_));
    EXPECT_TRUE(dir_exists(path_));
}

TEST_F(SaveChip, CommandModel) {
    Chip chip;
    EXPECT_TRUE(chip.command(0));
    // Command 2 checks the backup type: 0 and the chip's own type are accepted, another value is
    // refused.
    EXPECT_TRUE(chip.command(2, 0, 0, 0, 0));
    EXPECT_TRUE(chip.command(2, 0, 0, 0, kBackupChipType));
    EXPECT_FALSE(chip.command(2, 0, 0, 0, 0x0D02));
    CaptureStderr();
    EXPECT_FALSE(chip.command(5));
    EXPECT_FALSE(chip.command(7));
    EXPECT_EQ(GetCapturedStderr(), "[backup] unmodelled card command 5\n[backup] unmodelled card command 7\n");

    // 32 bytes cover the longest request below, 0x20.
    LowBuffer buffer(32);
    const u32 at = p32_narrow(buffer.data());
    struct Bounds {
        u32 offset, length;
        bool ok;
    };
    for (Bounds b : {Bounds{8180, 12, true}, Bounds{8180, 16, false}, Bounds{8193, 0, false},
                     Bounds{0xFFFFFFF0u, 0x20, false}}) {
        SCOPED_TRACE(b.offset);
        EXPECT_EQ(chip.command(6, b.offset, at, b.length), b.ok);  // read
        // Depends on the read just before it: the buffer still holds those chip bytes, so an
        // in-range verify matches, while an out-of-range one is refused like the read.
        EXPECT_EQ(chip.command(9, at, b.offset, b.length), b.ok);  // verify of what was read
    }
    // Offset 0 is a valid place on the chip, so it is the missing memory address that makes these
    // three calls fail.
    EXPECT_FALSE(chip.command(6, 0, 0, 4));  // no destination
    EXPECT_FALSE(chip.command(9, 0, 0, 4));  // no source
    EXPECT_FALSE(chip.command(8, 0, 0, 4));

    ASSERT_TRUE(chip.write(0x300, {1, 2, 3}));
    buffer.fill({1, 2, 3});
    EXPECT_TRUE(chip.command(9, at, 0x300, 3));
    buffer.fill({1, 2, 4});
    // One differing byte, 4 against the stored 3, is enough to fail the verify.
    EXPECT_FALSE(chip.command(9, at, 0x300, 3));
}

TEST_F(SaveChip, TraceLines) {
    trace_on();
    Chip chip;
    CaptureStderr();
    ASSERT_TRUE(chip.write(0x10, {1, 2, 3, 4}));
    chip.read(0x10, 4);
    // The fresh-chip line comes first because the write is the first access and loads the image.
    // No line about a changed file follows: the process does not take its own write for someone
    // else's.
    EXPECT_EQ(GetCapturedStderr(), "[backup] fresh chip, no file at " + path_ +
                                       "\n[backup] write 0010 +4\n[backup] read  0010 +4\n");
}

// While another process holds the lock, a write is kept in memory, never done
// unlocked, and reaches the disk at the next access that gets the lock.
TEST_F(SaveChip, AWriteWaitsForTheLockAndIsNeverDoneWithoutIt) {
    std::vector<u8> previous = pattern(kBackupChipSize, 4);
    put_save(previous);
    backup_set_lock_wait_ms(30);
    Chip chip;
    // Loads the image while the lock is still free, so the captures below hold nothing but lock
    // messages.
    chip.read(0, 1);

    FileLock other;
    // A second FileLock object in the same process competes like another process would, so no
    // child process is needed here.
    ASSERT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::Held);
    CaptureStderr();
    EXPECT_FALSE(chip.write(0x80, {0xEE, 0xEF}));
    // Also held back, but without a second message; the text below must appear once for both
    // writes.
    EXPECT_FALSE(chip.write(0x90, {0xDD}));
    EXPECT_EQ(GetCapturedStderr(),
              "[backup] the save lock of " + path_ +
                  " was not free within 30 ms; this write waits in memory and is tried again at the next save "
                  "access\n");
    EXPECT_TRUE(backup_write_pending());
    EXPECT_EQ(save_bytes(), previous);
    // The game reads back what it wrote.
    CaptureStderr();
    EXPECT_EQ(chip.read(0x80, 2), (std::vector<u8>{0xEE, 0xEF}));
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("reading without it"));
    EXPECT_EQ(save_bytes(), previous);

    // The other process writes elsewhere and lets go.
    std::vector<u8> theirs = with(previous, 0x1000, {0x55});
    ASSERT_TRUE(atomic_replace(path_, theirs.data(), theirs.size()));
    other.unlock();
    CaptureStderr();
    // A read of an unrelated byte is enough to get the lock and write out what was held back.
    chip.read(0, 1);
    EXPECT_EQ(GetCapturedStderr(), "[backup] the held-back write reached " + path_ + "\n");
    EXPECT_FALSE(backup_write_pending());
    // Only the written ranges are laid over the newer file. Saving the whole old image instead
    // would lose the 0x55 at 0x1000.
    EXPECT_EQ(save_bytes(), with(with(theirs, 0x80, {0xEE, 0xEF}), 0x90, {0xDD}));
}

TEST_F(SaveChip, ACardLockHoldsTheFileLockUntilItsIdIsReleased) {
    backup_hold_for_lock(0x41);
    FileLock other;
    EXPECT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::TimedOut);
    // Takes inside the hold nest.
    ASSERT_TRUE(backup_mutex_take());
    // Ends the inner take alone; the file lock must stay with id 0x41, as the attempt after it
    // shows.
    backup_mutex_release();
    backup_release_for_lock(0x42);  // not the holder
    EXPECT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::TimedOut);
    backup_hold_for_lock(0x43);  // another id while one holds: nothing
    backup_release_for_lock(0x41);
    // The hold asked for by 0x43 was ignored, not queued, so releasing 0x41 frees the file at
    // once.
    EXPECT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::Held);
    other.unlock();
    backup_release_for_lock(0x43);
    // A negative id takes no hold, so the lock can still be had afterwards.
    backup_hold_for_lock(-1);
    EXPECT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::Held);
}

TEST(FileLock, WaitsForTheHolderAndGivesUpAtTheDeadline) {
    TempDir dir;
    const std::string path = dir.file("x.lock");
    FileLock first, second;
    ASSERT_EQ(first.lock(path, 0), FileLockResult::Held);
    EXPECT_EQ(first.lock(path, 0), FileLockResult::Held);  // already held by this object
    std::string error;
    EXPECT_EQ(second.lock(path, 20, &error), FileLockResult::TimedOut);
    EXPECT_THAT(error, HasSubstr("stayed locked for 20 ms"));
    // One unlock is enough although lock() succeeded twice on this object: repeated locks are not
    // counted.
    first.unlock();
    EXPECT_EQ(second.lock(path, 20), FileLockResult::Held);
    EXPECT_TRUE(second.held());
    FileLock third;
    // A lock file that cannot be opened gives Failed, not TimedOut, so callers can tell it from a
    // lock that is merely busy. Its missing folder is not created.
    EXPECT_EQ(third.lock(dir.file("no/such/x.lock"), 0, &error), FileLockResult::Failed);
    EXPECT_THAT(error, HasSubstr("cannot open"));
}

}  // namespace
