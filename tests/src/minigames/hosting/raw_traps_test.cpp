// The traps of the words a fill left raw: each raw word takes its slot's
// trap and is kept beside it; a table trapped again keeps its words; the
// unseated count takes in the trapped words as the raw ones; a trap entered
// ends the run through the exit handlers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "hosting/p32.h"
#include "platform/env.h"
#include "platform/file_lock.h"
#include "platform/low_arena.h"
#include "qvo/backup/backup.h"
#include "src/minigames/hosting/mg_raw_traps.h"
#include "src/minigames/hosting/mg_seat_lists.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(MgRawTraps, EachRawWordTakesItsSlotsTrapAndIsKept) {
    static u32 table[4] = {0x020B0000, 0x10000000, 0x02100004, 0};
    EXPECT_EQ(mg_count_unseated(table, 4), 2u);
    EXPECT_EQ(mg_trap_raw_words(table, 4, "dScMgTest_c"), 2u);
    EXPECT_EQ(table[0], mg_raw_trap_word(0));
    EXPECT_EQ(table[1], 0x10000000u);
    EXPECT_EQ(table[2], mg_raw_trap_word(2));
    EXPECT_EQ(table[3], 0u);
    EXPECT_EQ(mg_trapped_word(table, 0), 0x020B0000u);
    EXPECT_EQ(mg_trapped_word(table, 2), 0x02100004u);
    EXPECT_EQ(mg_trapped_word(table, 1), 0u);
    EXPECT_EQ(mg_count_raw_words(table, 4), 0u);
    EXPECT_EQ(mg_count_unseated(table, 4), 2u) << "a trap is no seat";
    // Trapped again: nothing raw is left, and the kept words stay.
    EXPECT_EQ(mg_trap_raw_words(table, 4, "dScMgTest_c"), 0u);
    EXPECT_EQ(mg_trapped_word(table, 2), 0x02100004u);
    EXPECT_EQ(mg_count_unseated(table, 4), 2u);
}

// A trap ends the run with code 3 through the exit handlers, so a save write
// held back for want of the save's lock (another process holds it) reaches
// the disk once the lock is free, as at any other exit.
TEST(MgRawTraps, ATrapEndsTheRunThroughTheExitHandlersSoAHeldBackSaveIsWritten) {
    TempDir dir;
    const std::string path = dir.file("vornax.sav");
    env_set("VORNAX_SAVE_PATH", path.c_str());
    FileLock other;
    ASSERT_EQ(other.lock(path + ".lock", 0), FileLockResult::Held);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        backup_reset_for_tests();
        backup_set_lock_wait_ms(20);
        u8* bytes = static_cast<u8*>(low_alloc(2));
        bytes[0] = 0x12;
        bytes[1] = 0x34;
        const bool wrote = backup_file_write(0x700, bytes, 2);
        char c = wrote ? 'w' : (backup_write_pending() ? 'p' : 'x');
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(100);
        backup_set_lock_wait_ms(2000);
        static u32 table[2] = {0x020B0000, 0};
        mg_trap_raw_words(table, 2, "dScMgTest_c");
        u32 object = p32_narrow(table);
        p32_widen<u32(void*)>(table[0])(&object);
        _exit(101);  // the trap returned
    }
    ASSERT_GT(pid, 0);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'p') << "the write waits for the lock";
    other.unlock();
    char c = 'g';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
    std::ifstream file(path, std::ios::binary);
    const std::string save((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(save.size(), 0x701u) << "the held-back write reached the disk";
    EXPECT_EQ(u8(save[0x700]), 0x12);
    EXPECT_EQ(u8(save[0x701]), 0x34);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    env_unset("VORNAX_SAVE_PATH");
}

}  // namespace
