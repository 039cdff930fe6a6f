// The save file on the program's own road, on the extracted demo cartridge,
// each run a child in a folder of its own: file 1's record (save slot 0) with
// a star and a coin record is read back by a fresh run as it was written, and
// so is a record a run wrote through the game's slot write; a
// first copy damaged on disk is refused with one line and the copy in the
// chip's second half is read; a record damaged in both copies reads as
// damaged, with one line; a save file of the wrong size is left alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/save/save_data.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/save_image.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr u32 kSecondHalf = save_image::kChipBytes / 2;
constexpr u32 kPayload = 10;  // checksum and magic before a block's payload
constexpr int kCourse = 0;
constexpr u8 kCoins = 5;

std::vector<u8> demo_chip() {
    std::ifstream in(build_paths::demo_save, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo's file 1 with star 0 of the course collected and its coin record.
std::vector<u8> record_with_star() {
    const std::vector<u8> chip = demo_chip();
    std::vector<u8> record(chip.begin() + kPayload, chip.begin() + kPayload + kSaveRecordBytes);
    record[offsetof(SaveFileRecord, stars) + kCourse] |= 1;
    record[offsetof(SaveFileRecord, coinRecords) + kCourse] = kCoins;
    return record;
}

std::string hex(const std::vector<u8>& bytes) {
    std::string out;
    char two[3];
    for (u8 b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// A fresh run of the title on the placed save; the save probe reads slot 0
// through the game's block read at frame 2.
VornaxRun read_back(const std::vector<u8>& chip) {
    TempDir dir;
    place_demo_cartridge(dir);
    dir.write("save/vornax.sav", std::string(chip.begin(), chip.end()));
    return run_vornax(demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "5"},
                                             {"VORNAX_SAVE_PROBE", "read"},
                                             {"VORNAX_SAVE_PROBE_FRAME", "2"},
                                             {"VORNAX_SAVE_TRACE", "1"}}));
}

std::string probe_line(int rc) {
    return "[savepx] READ slot0 rc=" + std::to_string(rc) + " ";
}

// Each read of slot 0 begins with its first copy's checksum.
int slot0_reads(const std::string& err) { return occurrences(err, "[backup] read  0000 +2\n"); }

TEST(SaveRoad, AFreshRunReadsTheStarAndTheCoinRecordOfFileOne) {
    std::vector<u8> chip = demo_chip();
    const std::vector<u8> record = record_with_star();
    save_image::write_block(chip, 0, record);
    const VornaxRun run = read_back(chip);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(probe_line(0)));
    EXPECT_THAT(run.err, HasSubstr(" bytes=" + hex(record) + "\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[save] ")));
}

TEST(SaveRoad, ADamagedFirstCopyIsRefusedWithOneLineAndTheSecondCopyIsRead) {
    std::vector<u8> chip = demo_chip();
    const std::vector<u8> record = record_with_star();
    save_image::write_block(chip, 0, record);
    chip[kPayload + offsetof(SaveFileRecord, coinRecords) + kCourse] = 99;  // the first copy only
    const VornaxRun run = read_back(chip);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(probe_line(0)));
    EXPECT_THAT(run.err, HasSubstr(" bytes=" + hex(record) + "\n"));
    const std::string line = "[save] save slot 0's first copy is damaged; its second copy is read\n";
    ASSERT_GE(slot0_reads(run.err), 2) << "the title's read and the probe's";
    EXPECT_EQ(occurrences(run.err, line), slot0_reads(run.err)) << "one line for each read";
    EXPECT_EQ(occurrences(run.err, "[save] "), occurrences(run.err, line));
    EXPECT_THAT(run.err, HasSubstr("[backup] read  1000 +2\n")) << "the second half's copy was read";
}

TEST(SaveRoad, ARecordDamagedInBothCopiesReadsAsDamagedWithOneLine) {
    std::vector<u8> chip = demo_chip();
    save_image::write_block(chip, 0, record_with_star());
    chip[kPayload + 20] ^= 0x5A;
    chip[kSecondHalf + kPayload + 20] ^= 0x5A;
    const VornaxRun run = read_back(chip);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[savepx] READ slot0 rc=1 "));
    const std::string line = "[save] save slot 0 is damaged in both copies: it reads as damaged\n";
    EXPECT_EQ(occurrences(run.err, line), slot0_reads(run.err));
    EXPECT_GE(occurrences(run.err, line), 1);
}

// One run writes file 1's record through the game's slot write (the save
// probe's marked record); a fresh run in the same folder reads it back from
// the file on disk, and once its first copy is damaged there, from the
// second copy, with one line for each read.
TEST(SaveRoad, ARecordARunWroteIsReadBackByAFreshRunAndSurvivesADamagedFirstCopy) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    auto run_with = [&](const char* mode) {
        return run_vornax(demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "5"},
                                                 {"VORNAX_SAVE_PROBE", mode},
                                                 {"VORNAX_SAVE_PROBE_FRAME", "2"},
                                                 {"VORNAX_SAVE_TRACE", "1"}}));
    };
    const VornaxRun wrote = run_with("write");
    ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
    ASSERT_THAT(wrote.err, HasSubstr("[savepx] WRITE slot0 ok=1 "));
    const std::string line = "[save] save slot 0's first copy is damaged; its second copy is read\n";

    const VornaxRun read = run_with("read");
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_THAT(read.err, HasSubstr("[savepx] READ slot0 rc=0 survived=1 "));
    EXPECT_THAT(read.err, HasSubstr("[savepx] READ file_payload_equals_savedata=1\n"));
    EXPECT_EQ(occurrences(read.err, line), 0);

    std::string chip = dir.read("save/vornax.sav");
    ASSERT_EQ(chip.size(), save_image::kChipBytes);
    chip[kPayload + 11] = static_cast<char>(chip[kPayload + 11] ^ 0x5A);
    dir.write("save/vornax.sav", chip);
    const VornaxRun damaged = run_with("read");
    ASSERT_EQ(damaged.exit_code, 0) << damaged.err;
    EXPECT_THAT(damaged.err, HasSubstr("[savepx] READ slot0 rc=0 survived=1 "));
    EXPECT_EQ(occurrences(damaged.err, line), slot0_reads(damaged.err));
    EXPECT_GE(occurrences(damaged.err, line), 1);
}

TEST(SaveRoad, ASaveFileOfTheWrongSizeIsLeftAloneWithOneLine) {
    TempDir dir;
    place_demo_cartridge(dir);
    const std::string short_file(100, '\x11');
    dir.write("save/vornax.sav", short_file);
    const VornaxRun run = run_vornax(demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "5"}}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, "[backup] " + dir.path() +
                                       "/save/vornax.sav is 100 bytes, not 8192 -- treating this run as a fresh "
                                       "cartridge and leaving the file alone\n"),
              1)
        << run.err;
    EXPECT_EQ(dir.read("save/vornax.sav"), short_file);
}

}  // namespace
