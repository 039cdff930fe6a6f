// Processes that share one save file: each of two child processes writes its own
// part of the chip at the same time as the other, and no update may be lost.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/file_lock.h"
#include "qvo/backup/save_blocks.h"
#include "tests/qvo/backup/save_fixture.h"

namespace {

// Runs each body in a child process of its own; all start together once every
// child is running. Returns each child's exit code (-1 when it did not exit).
std::vector<int> run_children(const std::vector<std::function<int()>>& bodies) {
    int go[2];
    EXPECT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char start;
            if (read(go[0], &start, 1) != 1) _exit(100);
            // A child is a new process as far as the save memory goes.
            backup_reset_for_tests();
            _exit(body());
        }
        children.push_back(pid);
    }
    close(go[0]);
    std::vector<char> starts(children.size(), 'g');
    EXPECT_EQ(write(go[1], starts.data(), starts.size()), static_cast<ssize_t>(starts.size()));
    close(go[1]);
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

constexpr int kChildren = 2;
constexpr u32 kChipWrites = 60;
constexpr u32 kBlockRounds = 8;

u8 chip_value(int child, u32 k) { return static_cast<u8>(child * 0x40 + k); }

using TwoProcesses = SaveTest;

TEST_F(TwoProcesses, BothWriteTheChipAndNoUpdateIsLost) {
    std::vector<std::function<int()>> bodies;
    for (int c = 0; c < kChildren; ++c) {
        bodies.push_back([c] {
            int failures = 0;
            LowBuffer byte(1);
            for (u32 k = 0; k < kChipWrites; ++k) {
                byte.data()[0] = chip_value(c, k);
                if (!backup_file_write(c * 0x100 + k, byte.data(), 1)) ++failures;
            }
            return failures;
        });
    }
    EXPECT_EQ(run_children(bodies), std::vector<int>(kChildren, 0));
    std::vector<u8> image = save_bytes();
    ASSERT_EQ(image.size(), kBackupChipSize);
    for (int c = 0; c < kChildren; ++c) {
        for (u32 k = 0; k < kChipWrites; ++k) {
            EXPECT_EQ(image[c * 0x100 + k], chip_value(c, k)) << "child " << c << " write " << k;
        }
    }
}

TEST_F(TwoProcesses, BothSaveTheirBlocksAndEachKeepsItsLatest) {
    std::vector<std::function<int()>> bodies;
    for (int c = 0; c < kChildren; ++c) {
        bodies.push_back([c] {
            int failures = 0;
            LowBuffer record(kSaveFileRecordSize);
            for (u32 round = 1; round <= kBlockRounds; ++round) {
                std::vector<u8> payload = pattern(kSaveFileRecordSize, static_cast<u8>(c * 0x10 + round));
                record.fill(payload);
                int result = on_low_stack(
                    [&] { return save_block_write(record.data(), kSaveFileRecordSize, static_cast<u32>(c)); });
                if (result != kSaveBlockOk) ++failures;
            }
            return failures;
        });
    }
    EXPECT_EQ(run_children(bodies), std::vector<int>(kChildren, 0));
    restart();
    for (int c = 0; c < kChildren; ++c) {
        LowBuffer back(kSaveFileRecordSize);
        EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveFileRecordSize, static_cast<u32>(c)); }),
                  kSaveBlockOk);
        EXPECT_EQ(back.bytes(), pattern(kSaveFileRecordSize, static_cast<u8>(c * 0x10 + kBlockRounds)));
        // The second copy is good too.
        std::vector<u8> image = save_bytes();
        std::vector<u8> second(image.begin() + 4096 + c * 128 + 10, image.begin() + 4096 + c * 128 + 78);
        EXPECT_EQ(second, back.bytes());
    }
}

// A write held back for want of the lock reaches the disk when the process ends.
TEST_F(TwoProcesses, AHeldBackWriteIsWrittenAtExit) {
    std::vector<u8> previous = pattern(kBackupChipSize, 6);
    put_save(previous);
    FileLock other;
    ASSERT_EQ(other.lock(path_ + ".lock", 0), FileLockResult::Held);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        backup_reset_for_tests();
        backup_set_lock_wait_ms(20);
        LowBuffer bytes(2);
        bytes.data()[0] = 0x12;
        bytes.data()[1] = 0x34;
        bool wrote = backup_file_write(0x700, bytes.data(), 2);
        char c = wrote ? 'w' : (backup_write_pending() ? 'p' : 'x');
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(100);
        backup_set_lock_wait_ms(2000);
        std::exit(0);  // the exit flush runs here
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'p');
    EXPECT_EQ(save_bytes(), previous);
    other.unlock();
    char c = 'g';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    previous[0x700] = 0x12;
    previous[0x701] = 0x34;
    EXPECT_EQ(save_bytes(), previous);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

}  // namespace
