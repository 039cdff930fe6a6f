// The host arena, the global delete's routing, the game's copy and fill
// routines with their census, Crash and the crash-report notes.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <string>
#include <vector>

#include "hal/boot/crash.h"
#include "hal/memory/host_arena.h"
#include "hal/memory/memory_helpers.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "tests/support/build_paths.h"
#include "tests/support/fresh_process.h"

namespace {

// The upper bound is exclusive: 0x08000000 plus 8 MiB (0x800000) gives 0x08800000, so the closing
// write to 0x087FFFFC touches the last word and would fault if the mapping stopped short.
TEST(HostArena, SitsAtItsFixedBaseWithTheDefaultSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.eq_hex(host_arena_base(), 0x08000000, "base");
        c.eq_hex(host_arena_low(), 0x08000000, "low");
        c.eq_hex(host_arena_high(), 0x08800000, "high");
        c.expect(port_arena_is_fixed(), "fixed");
        *reinterpret_cast<volatile u32*>(0x087FFFFC) = 1;
    });
}

// The switch is set before the first arena call of a fresh process. 16 MiB is 0x01000000 bytes, so
// the range ends at 0x09000000 and its last 4 KiB page starts at 0x08FFF000.
TEST(HostArena, TheSizeSwitchCountsMebibytes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "16");
        c.eq_hex(host_arena_high() - host_arena_base(), 16u << 20, "size");
        c.expect(port_arena_is_fixed(), "fixed");
        c.expect(range_is_mapped(0x08FFF000, 0x1000), "the last page is there");
    });
}

struct RefusedSize {
    const char* value;
};

// The values cover one past the limit, a negative number, and sizes whose byte count leaves 32
// bits: 4096 MiB is exactly 2^32 bytes, which would wrap to 0. Each must fall back to 8 MiB at the
// fixed base, not fail.
TEST(HostArena, ASizeThatDoesNotFitBelowTheImageIsRefusedByName) {
    const RefusedSize cases[] = {{"129"}, {"2047"}, {"4096"}, {"-1"}, {"99999999999"}};
    for (const RefusedSize& r : cases) {
        SCOPED_TRACE(r.value);
        EXPECT_IN_FRESH_PROCESS([&r](Checks& c) {
            env_set("VORNAX_HOST_ARENA_MB", r.value);
            // Capture has to start before the first arena query, because that query is what prints
            // the refusal.
            StderrCapture err;
            c.eq_hex(host_arena_high() - host_arena_base(), 0x800000, "size");
            c.expect(port_arena_is_fixed(), "fixed");
            c.eq(err.text(),
                 std::string("[arena] VORNAX_HOST_ARENA_MB=") + r.value +
                     " refused: the arena takes 1 to 128 MiB (the room between 0x08000000 and the program's image); "
                     "it keeps 8 MiB\n",
                 "line");
        });
    }
    // The largest size that fits is taken whole, and 0 is the default without a word.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // 128 MiB is 0x08000000 bytes, which added to the base gives 0x10000000.
        env_set("VORNAX_HOST_ARENA_MB", "128");
        StderrCapture err;
        c.eq_hex(host_arena_high(), 0x10000000, "high");
        c.expect(port_arena_is_fixed(), "fixed");
        c.eq(err.text(), std::string(), "no line");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "0");
        StderrCapture err;
        c.eq_hex(host_arena_high() - host_arena_base(), 0x800000, "size");
        c.eq(err.text(), std::string(), "no line");
    });
}

// The brk heap of a program laid out as this one starts anywhere in the
// gigabyte above the image, so a fixed base up there is taken by the heap in a
// few starts out of a thousand; below the image it never is.
TEST(HostArena, AThousandStartsAllGetTheFixedBase) {
    constexpr int kStarts = 1000;
    constexpr int kAtOnce = 2;
    int fixed = 0, moved = 0, other = 0;
    std::vector<pid_t> running;
    // Blocks until the given child ends and sorts it by exit status: 0 counts as fixed, 3 as
    // moved, and any other status or death by signal as other. WEXITSTATUS means something only
    // once WIFEXITED holds.
    auto reap = [&](pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++fixed;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) ++moved;
        else ++other;
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(build_paths::arena_probe), nullptr};
    char no_leak_check[] = "ASAN_OPTIONS=detect_leaks=0";  // the probe ends with its arena mapped
    // This list replaces the parent's environment, so a VORNAX_HOST_ARENA_MB set for the test run
    // cannot reach the probes.
    char* envp[] = {no_leak_check, nullptr};
    for (int i = 0; i < kStarts; ++i) {
        // Before a third child would start, the oldest is waited for, which keeps at most two
        // probes alive.
        if (running.size() == kAtOnce) {
            reap(running.front());
            running.erase(running.begin());
        }
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, build_paths::arena_probe, &actions, nullptr, argv, envp), 0);
        running.push_back(pid);
    }
    // Collects the children still running when the loop ends; without this the last ones would be
    // missing from the count.
    for (pid_t pid : running) reap(pid);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(fixed, kStarts) << moved << " start(s) found the fixed base taken, " << other << " failed otherwise";
}

TEST(HostArena, WithTheFixedBaseTakenItMovesToLowMemory) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // One page in the middle of 0x08000000 to 0x08800000 is enough to make the whole fixed
        // range unavailable. It must be taken before the first arena query.
        c.expect(fixed_reserve(0x08400000, 0x1000, MemProt::ReadWrite), "take part of the fixed range");
        StderrCapture err;
        const u32 base = host_arena_base();
        c.eq(err.text(), std::string("[savestate] arena not at fixed base; disk states off this run\n"), "line");
        c.expect(!port_arena_is_fixed(), "not fixed");
        c.expect(base != 0 && base % 0x10000 == 0, "64 KiB aligned");
        c.eq_hex(host_arena_high() - base, 0x800000, "size");
        *reinterpret_cast<volatile u32*>(std::uintptr_t{host_arena_high()} - 4) = 5;
    });
}

// Once seeded, the low bound lives in the shared block's word at 0x027FFDA0: host_arena_low reads
// it there and host_arena_set_low writes it there, so a value stored by the game is seen at once.
TEST(HostArena, SeedingMovesTheLowBoundIntoTheSharedBlock) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        host_arena_set_low(0x08001000);
        StderrCapture err;
        host_arena_seed_os();
        // The repeated call checks that seeding again prints no second line.
        host_arena_seed_os();
        c.eq(err.text(), std::string("[arena] OS arena 0 seeded: lo 08001000 hi 08800000\n"), "printed once");
        c.eq_hex(*reinterpret_cast<u32*>(0x027FFDA0), 0x08001000, "low word");
        c.eq_hex(*reinterpret_cast<u32*>(0x027FFDC4), 0x08800000, "high word");
        *reinterpret_cast<u32*>(0x027FFDA0) = 0x08200000;  // the game carves its heaps
        c.eq_hex(host_arena_low(), 0x08200000, "low read from the shared block");
        host_arena_set_low(0x08300000);
        c.eq_hex(*reinterpret_cast<u32*>(0x027FFDA0), 0x08300000, "set_low writes the shared block");
    });
}

// Ownership is the half-open range from base up to but not including high. The addresses are only
// compared, so testing one outside the arena is harmless.
TEST(HostArena, DeleteRoutesBlocksInsideTheArenaToTheGameHeap) {
    const u32 base = host_arena_base(), high = host_arena_high();
    ASSERT_NE(base, 0u);
    auto p = [](std::uintptr_t a) { return reinterpret_cast<const void*>(a); };
    EXPECT_TRUE(host_arena_owns(p(base)));
    EXPECT_TRUE(host_arena_owns(p(high - 1))) << "one byte below the high bound";
    EXPECT_FALSE(host_arena_owns(p(high))) << "the high bound itself";
    EXPECT_FALSE(host_arena_owns(p(base - 1)));
    EXPECT_FALSE(host_arena_owns(nullptr));
    // Blocks of the C runtime go back to it (what every other test does anyway).
    auto* block = new std::vector<int>(1000, 3);
    delete block;
    auto* aligned = new (std::align_val_t{256}) unsigned char[100];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    // A plain delete[] expression would pick the unaligned operator for unsigned char, so the
    // aligned form is called by name to match the aligned new.
    operator delete[](aligned, std::align_val_t{256});
    delete static_cast<int*>(nullptr);
}

// The count is in bytes and only whole words are written: 7 bytes fill one word, 16 fill four.
TEST(MemoryHelpers, Fill32IgnoresARemainder) {
    u32 words[4] = {1, 1, 1, 1};
    Memory::Fill32(0xDEADBEEF, words, 7);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
    EXPECT_EQ(words[1], 1u);
    Memory::Fill32(5, words, 16);
    EXPECT_EQ(words[3], 5u);
}

// What an element-by-element upward copy leaves, the order the game relies on.
std::vector<unsigned char> upward(std::vector<unsigned char> buf, std::size_t from, std::size_t to, std::size_t n,
                                  std::size_t element) {
    // Each step reads what earlier steps wrote, unlike memmove. With from 0, to 4, n 12 and
    // element 4, the first word ends up in all three words after it. A tail shorter than one
    // element is left out.
    for (std::size_t i = 0; i + element <= n; i += element)
        std::memcpy(&buf[to + i], &buf[from + i], element);
    return buf;
}

// Offsets and length are in bytes; element is the unit the copy is expected to use, 1 or 4.
struct CopyCase {
    const char* name;
    std::size_t from, to, n, element;
};

TEST(MemoryHelpers, CopyMovesUpwardsInWordsOrBytes) {
    const CopyCase cases[] = {
        {"6 aligned bytes go byte by byte", 0, 4, 6, 1},
        {"aligned words overlapping forward", 0, 4, 24, 4},
        {"aligned words overlapping backward", 8, 4, 24, 4},
        {"unaligned source, short overlap", 1, 3, 12, 1},
        {"unaligned, long and apart", 1, 40, 20, 1},
        {"aligned words apart", 0, 40, 32, 4},
        {"three words overlapping", 0, 4, 12, 4},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The alignment makes each case's offsets decide whether its addresses are word aligned.
        alignas(16) unsigned char buf[96];
        // Since 7 is odd, the 96 values are all different modulo 256, so a misplaced byte shows
        // up.
        for (int i = 0; i < 96; ++i) buf[i] = static_cast<unsigned char>(i * 7 + 1);
        const std::vector<unsigned char> start(buf, buf + 96);
        Memory::Copy(buf + c.from, buf + c.to, static_cast<u32>(c.n));
        EXPECT_EQ(std::vector<unsigned char>(buf, buf + 96), upward(start, c.from, c.to, c.n, c.element));
    }
}

TEST(MemoryHelpers, CopyWordsAndCopy16RoundTheirCounts) {
    u32 src[4] = {1, 2, 3, 4}, dst[4] = {};
    // CopyWords rounds down, 7 bytes giving one word, whereas Copy16 below rounds up.
    Memory::CopyWords(src, dst, 7);
    EXPECT_EQ(dst[0], 1u);
    EXPECT_EQ(dst[1], 0u);
    u16 s16[4] = {9, 8, 7, 6}, d16[4] = {};
    Memory::Copy16(s16, d16, 3);
    EXPECT_EQ(d16[1], 8) << "3 bytes round up to two halfwords";
    EXPECT_EQ(d16[2], 0);
    Memory::Copy16(s16, d16 + 2, 0);
    Memory::Copy16(s16, d16 + 2, -4);
    EXPECT_EQ(d16[2], 0) << "nothing for 0 or less";
}

// The first three copies count, 8 + 8 + 4 = 20 bytes. A change is a first word that differs from
// the previous one: 0x11 counts, the repeated 0x11 does not, 0x33 does.
TEST(MemoryHelpers, CopiesToTheWindowRegistersAreCounted) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        const u32 a[2] = {0x11, 0x22}, b[2] = {0x33, 0x44};
        Memory::Copy(a, reinterpret_cast<void*>(0x04000040), 8);
        Memory::Copy(a, reinterpret_cast<void*>(0x04001040), 8);
        Memory::Copy(b, reinterpret_cast<void*>(0x04000040), 4);
        Memory::Copy(b, reinterpret_cast<void*>(0x04000044), 4);  // not a window register
        u64 copies = 0, bytes = 0, changes = 0;
        u32 last = 0;
        copy_census_read(&copies, &bytes, &last, &changes);
        c.eq(copies, 3u, "copies");
        c.eq(bytes, 20u, "bytes");
        c.eq(changes, 2u, "changes (the first counts)");
        c.eq_hex(last, 0x33, "last word");
        // Counting must not replace the copy: 0x22 is the second word of a.
        c.eq_hex(*reinterpret_cast<u32*>(0x04001044), 0x22, "the copy itself");
    });
}

TEST(Crash, PrintsTheStackAndAborts) {
    EXPECT_DEATH(Crash(), "FATAL: game Crash\\(\\) reached\n  frame 0: \\+0x[0-9a-f]{8}\n  frame 1: \\+0x");
}

// The return value is the total length so far: "a" gives 1, then the two separator characters and
// "b" give 4. The long note adds a separator and only 505 of its 600 characters, reaching 511.
TEST(CrashNotes, LinesAreJoinedWithCrLfAndCutAt511) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.eq(crash_note_append("a"), 1, "first");
        c.eq(crash_note_append("b"), 4, "second");
        c.eq(std::string(crash_notes()), std::string("a\r\nb"), "notes");
        const std::string long_text(600, 'x');
        c.eq(crash_note_append(long_text.c_str()), 511, "cut at 511");
        c.eq(std::string(crash_notes()).substr(0, 6), std::string("a\r\nb\r\nx").substr(0, 6), "separator kept");
        c.eq(crash_note_append("more"), 511, "full notes take nothing");
        c.eq(std::strlen(crash_notes()), 511u, "terminated");
    });
}

}  // namespace
