// The fixed-range reservation, run in fresh processes with parts of the address
// space taken beforehand: retries, the lost mask, the holder walk, main memory in
// pieces and the reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/paths.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// Runs the fixed-range reservation after taking chosen parts of the address space, and checks the
// outcome through masks, counts, pieces and report texts. The usual order is to occupy, call the
// early reservation, call io_init and then read the results; some tests leave out the early call,
// so that io_init does the work alone. Attempts, losses and mappings last as long as the process,
// which is why each of these tests gets a fresh one. The final test needs no reservation: it
// builds holder records by hand and checks the names made from them.
const char* const kPrivate = "private memory (a heap, a stack or a reservation)";

// Builds the report's first line. The attempts are the total over all calls, while first_call
// names just the earliest one.
std::string report_of(const std::string& first_call, unsigned attempts) {
    return "[io] could not reserve the fixed QV ranges (first tried at " + first_call + ", " +
           std::to_string(attempts) + " attempt(s))\n";
}

TEST(Reservation, WithEveryRangeFreeOneAttemptHoldsAll) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        io_reserve_fixed_ranges(1);
        // Everything is held already, so io_init adds no attempt and the count below stays 1.
        c.expect(io_init(), "io_init");
        c.expect(io_is_ready(), "ready");
        c.eq(io_attempt_count(), 1u, "attempts");
        c.eq(io_lost_mask(), 0u, "lost");
        c.eq(io_ready_stage(), 1, "stage");
        c.eq(io_failure_report(), std::string(), "report");
        c.eq(io_failure_user_text(), std::string(), "user text");
        c.eq_hex(io_main_memory_bytes(), 0x400000, "main memory bytes");
        c.expect(!io_main_memory_in_pieces(), "no pieces");
        // Compares with the exact base, since a range held at another address would be no use to
        // code with fixed addresses.
        for (int row = 0; row < kIoRangeCount; ++row)
            c.expect(io_range_held(row) == reinterpret_cast<void*>(std::uintptr_t{kIoRanges[row].base}),
                     std::string("held at its base: ") + kIoRanges[row].name);
        c.eq_hex(*reinterpret_cast<volatile u32*>(0x06123450), 0, "ranges start zeroed");
    });
}

TEST(Reservation, FromMainAloneTheStageIsTwoAndTheLateSwitchDefersToIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_IO_LATE", "1");
        // With the late switch set this call must do nothing, which leaves the first attempt to
        // io_init and makes the stage 2.
        io_tls_attach();
        c.eq(io_attempt_count(), 0u, "the late switch skips the process-start call");
        c.expect(io_init(), "io_init");
        c.eq(io_ready_stage(), 2, "stage");
        c.eq(io_attempt_count(), 1u, "attempts");
    });
}

TEST(Reservation, VideoMemoryHeldByPrivateMemoryFailsWithItsHolderNamed) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(fixed_reserve(0x06000000, 0x900000, MemProt::ReadWrite), "occupy video memory");
        io_reserve_fixed_ranges(1);
        c.expect(!io_init(), "io_init fails");
        c.expect(!io_is_ready(), "not ready");
        c.eq(io_attempt_count(), 8u, "four attempts per call");
        // The mask has one bit per range: 0x01 is main memory, 0x08 video memory and 0x10 sprite
        // memory.
        c.eq_hex(io_lost_mask(), 0x08, "lost");
        c.eq(io_ready_stage(), 0, "no stage");
        c.eq(io_hw_image_size(), 0u, "no hardware image");
        c.eq(io_failure_report(),
             report_of("process start, before the CRT", 8) +
                 "[io]   LOST 06000000..06900000  video memory (required)\n"
                 "[io]   in 06000000: 06000000..06900000 committed -> " + kPrivate + "\n",
             "report");
        const std::string text = io_failure_user_text();
        c.expect(text.rfind("The game needs one fixed range of memory addresses", 0) == 0, "user text opening");
        c.contains(text, "What went wrong: the range the game calls video memory was already in use.\nIt was held by: ",
                   "user text names the range");
        // The text has no newline at its end, so the holder's name closes it.
        const std::string last = text.substr(text.rfind('\n') + 1);
        c.eq(last, std::string("It was held by: ") + kPrivate, "last line");
        // The memory at this address is mapped, by the test itself, so the 0 comes from io_read
        // refusing before a working init and not from a missing page.
        c.eq(io_read(0x06000000, 4), 0u, "reads before a working init yield 0");
    });
}

TEST(Reservation, AReservationWithNoAccessIsReportedAsReserved) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(fixed_reserve(0x07000000, 0x1000, MemProt::None), "occupy sprite memory");
        c.expect(!io_init(), "io_init fails");
        c.eq_hex(io_lost_mask(), 0x10, "lost");
        // io_init is the sole call here, hence 4 attempts instead of 8. The holder line gives the
        // full extent of the block, 0x1000 bytes, although the lost range is just 0x800 long, and
        // says "reserved" because the pages allow no access.
        c.eq(io_failure_report(),
             report_of("io_init, from main", 4) +
                 "[io]   LOST 07000000..07000800  sprite memory (required)\n"
                 "[io]   in 07000000: 07000000..07001000 reserved -> " + kPrivate + "\n",
             "report");
        c.contains(io_failure_user_text(), "the range the game calls sprite memory was already in use.",
                   "user text");
    });
}

// A file of `bytes` bytes mapped read-only at exactly `address`.
bool map_file_at(const std::string& path, std::uintptr_t address, std::size_t bytes) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The new file is empty, so it is stretched to the full length first; touching mapped pages
    // past a file's end would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    // MAP_FIXED_NOREPLACE fails instead of replacing a mapping. A kernel that does not know the
    // flag takes the address as a hint, so the returned address is compared too.
    void* got = mmap(reinterpret_cast<void*>(address), bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    return got == reinterpret_cast<void*>(address);
}

TEST(Reservation, MainMemoryPartlyTakenIsRecoveredInAlignedPieces) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The process id keeps test runs at the same time from sharing a file.
        const std::string path = "/tmp/vornax-holder-" + std::to_string(getpid()) + ".bin";
        c.expect(map_file_at(path, 0x02108000, 0x18000), "map the file into main memory");
        io_reserve_fixed_ranges(1);
        StderrCapture err;
        c.expect(io_init(), "io_init succeeds without main memory");
        // The second processor's power-on inside io_init may add its own lines.
        c.expect(err.text().rfind("[io] main RAM 02000000 NOT mapped\n", 0) == 0, "the NOT mapped line first");
        // The search starts at 1 to skip the "[io]" that opens the first line.
        c.expect(err.text().find("[io]", 1) == std::string::npos, "no other [io] line");
        c.eq_hex(io_lost_mask(), 0x01, "lost");
        c.eq(io_ready_stage(), 1, "stage");
        c.eq(io_attempt_count(), 8u, "attempts");
        c.eq(io_main_memory_piece_count(), 2, "pieces");
        c.eq_hex(io_main_memory_piece(0).start, 0x02000000, "piece 0 start");
        // The free space before the file is 0x108000 bytes long and is cut to a multiple of
        // 0x10000, so the 0x8000 bytes up to 02108000 stay unused. The file ends at 0x02108000 +
        // 0x18000 = 0x02120000, already aligned, so the second piece runs from there to 02400000.
        c.eq_hex(io_main_memory_piece(0).size, 0x100000, "piece 0 cut to 64 KiB");
        c.eq_hex(io_main_memory_piece(1).start, 0x02120000, "piece 1 start");
        c.eq_hex(io_main_memory_piece(1).size, 0x2E0000, "piece 1 size");
        // 0x100000 + 0x2E0000 = 0x3E0000 bytes, the 3968 KB in the report.
        c.eq_hex(io_main_memory_bytes(), 0x3E0000, "main memory bytes");
        c.eq(io_holder_count(), 1, "the pieces themselves are not holders");
        c.eq(io_failure_report(),
             report_of("process start, before the CRT", 8) +
                 "[io]   LOST 02000000..02400000  main memory\n"
                 "[io]   in 02000000: 02108000..02120000 committed -> " + path + "\n"
                 "[io]   main memory recovered in pieces: 3968 KB of 4096 KB\n",
             "report");
        c.eq(io_failure_user_text(), std::string(), "no user text: main memory is not required");
        // Ends exactly at 02100000, the end of the first piece; sixteen more bytes reach into the
        // hole.
        c.expect(io_span_is_backed(0x020FFFF0, 0x10), "inside the first piece");
        c.expect(!io_span_is_backed(0x020FFFF0, 0x20), "across the hole");
        c.expect(io_span_is_backed(0x02120000, 0x2E0000), "the whole second piece");
        c.expect(!io_span_is_backed(0x02110000, 4), "inside the hole");
        *reinterpret_cast<volatile u32*>(0x02300000) = 7;  // pieces are writable
        unlink(path.c_str());
    });
}

TEST(Reservation, PiecesTakenLaterJoinTheEarlierOnes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(fixed_reserve(0x02100000, 0x10000, MemProt::ReadWrite), "a 64 KiB hole");
        io_reserve_fixed_ranges(1);
        c.eq(io_main_memory_piece_count(), 2, "pieces around the hole");
        c.expect(!io_span_is_backed(0x020F0000, 0x30000), "the hole is not backed");
        // Must come before io_init, whose own attempts then find the hole free.
        fixed_release(0x02100000, 0x10000);
        c.expect(io_init(), "io_init");
        // The earlier pieces are kept as they are and not merged, so the filled hole counts as a
        // third.
        c.eq(io_main_memory_piece_count(), 3, "the freed hole became a piece");
        c.eq_hex(io_main_memory_bytes(), 0x400000, "all of main memory");
        // 020F0000..02120000 touches all three pieces, so the check has to carry on from one piece
        // into the next.
        c.expect(io_span_is_backed(0x020F0000, 0x30000), "a span across adjacent pieces");
        c.expect(!io_span_is_backed(0x020F0000, 0), "length 0");
        // The report stays even though no byte is missing, because the range was not obtained as
        // one block.
        c.contains(io_failure_report(), "[io]   main memory recovered in pieces: 4096 KB of 4096 KB\n", "report");
    });
}

TEST(HolderName, NamesModulesMappedFilesAndKindsOfMemory) {
    MemQuery q;
    // The address of a function in this test program is known to lie in a loaded module.
    ASSERT_TRUE(memory_query(reinterpret_cast<std::uintptr_t>(&report_of), &q));
    ASSERT_EQ(q.kind, MemKind::Module);
    const IoHolderRecord code{0x02000000, static_cast<u32>(q.allocation_base), static_cast<u32>(q.region_base),
                              static_cast<u32>(q.region_size), static_cast<u32>(q.state),
                              static_cast<u32>(MemKind::Module), 5};
    struct Case {
        IoHolderRecord record;
        std::string name;
    } cases[] = {
        {code, program_path()},
        {{0, 0, 0x0B000000, 0x1000, 2, static_cast<u32>(MemKind::Private), 3}, kPrivate},
        {{0, 0, 0x0B000000, 0x1000, 2, static_cast<u32>(MemKind::Mapped), 1}, "a mapped file with no readable name"},
        {{0, 0x0B000000, 0x0B000000, 0x1000, 2, static_cast<u32>(MemKind::Module), 5},
         "a loaded module with no readable name"},
        {{0, 0, 0x0B000000, 0x1000, 2, static_cast<u32>(MemKind::None), 0}, "an unidentified allocation"},
    };
    // The first record points at this program's code and must give its path. The others have no
    // name to find, so the text depends on the kind of memory alone.
    for (const Case& c : cases) {
        char buffer[512];
        EXPECT_EQ(std::string(io_region_holder_name(c.record, buffer, sizeof buffer)), c.name);
    }
    // Eight bytes hold seven characters and the terminator, so the long text is cut to "private"
    // and still ends properly.
    char small[8];
    EXPECT_EQ(std::string(io_region_holder_name(cases[1].record, small, sizeof small)), "private");
}

}  // namespace
