// The camera layout as the image holds it: the camera-mode table's three runs
// found by their symbols, the record run and the communication block back to
// back in the program's own image (the per-player records and the input
// block read across their pieces), and a table the link laid out otherwise
// refused by the check with its line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/save/save_data_services.h"

namespace {

u32 address(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

// A mode table of `bytes` bytes whose three runs begin at `runs` (offsets).
struct ModeTable {
    alignas(16) u8 bytes[1400] = {};
    RomdataHostSym syms[3] = {};
    RomdataBuild build;
    ModeTable(u32 size, u32 second, u32 third) {
        const char* names[3] = {"data_02086fcc", "data_0208715c", "data_0208738c"};
        const u32 at[3] = {0, second, third};
        for (int i = 0; i < 3; ++i) syms[i] = {names[i], 0, 0, bytes + at[i]};
        build.cammod = bytes;
        build.cammod_size = size;
        build.host_syms = syms;
        build.host_sym_count = 3;
    }
};

std::string check_lines(const CameraLayout& l, int* result) {
    testing::internal::CaptureStderr();
    *result = camera_layout_check(l);
    return testing::internal::GetCapturedStderr();
}

TEST(CameraLayout, TheImageHoldsTheRunsAndPiecesAsTheCartridgeLaysThem) {
    ModeTable t(1320, 400, 960);
    const CameraLayout l = camera_layout_of(t.build);
    ASSERT_TRUE(l.hosted);
    EXPECT_EQ(l.mode_end - l.mode_start, 1320u);
    EXPECT_EQ(l.mode_expected, 1320u);
    EXPECT_EQ(l.marker_a, 400);
    EXPECT_EQ(l.marker_b, 960);
    int ok = 0;
    EXPECT_EQ(check_lines(l, &ok), "");
    EXPECT_EQ(ok, 1);
    // The record pieces are the per-player records, the communication words
    // the input block, as the game reads them.
    EXPECT_EQ(l.piece[0], address(game_player_record(0)));
    for (int i = 1; i < kPlayerRecords; ++i)
        EXPECT_EQ(address(game_player_record(i)), address(game_player_record(i - 1)) + kPlayerRecordBytes) << i;
    EXPECT_EQ(l.record_end, address(game_player_record(kPlayerRecords - 1)) + kPlayerRecordBytes);
    EXPECT_EQ(l.comms[0], address(game_input_block()));
    for (int k = 1; k < 9; ++k) EXPECT_GT(l.piece[k], l.piece[k - 1]) << k;
    for (int k = 1; k < 6; ++k) EXPECT_GT(l.comms[k], l.comms[k - 1]) << k;
    EXPECT_EQ(l.comms[5] + 16 - l.comms[0], 32u) << "the 31 bytes of the input block and a spare one";
    // The program's own layout is this one, over the table the game data holds.
    const CameraLayout image = camera_image_layout();
    EXPECT_TRUE(image.hosted);
    EXPECT_EQ(image.piece[0], l.piece[0]);
    EXPECT_EQ(image.comms[5], l.comms[5]);
}

TEST(CameraLayout, ATableLaidOutOtherwiseIsReported) {
    const struct {
        u32 size, second, third;
        const char* line;
    } rows[] = {
        {1280, 400, 960, "  [cam] MODE TABLE NOT CONTIGUOUS: 1280 bytes linked, 1320 expected\n"},
        {1320, 440, 960, "  [cam] MODE TABLE ORDER WRONG: +440 / +960\n"},
        {1320, 400, 1000, "  [cam] MODE TABLE ORDER WRONG: +400 / +1000\n"},
    };
    for (const auto& r : rows) {
        ModeTable t(r.size, r.second, r.third);
        int ok = 1;
        EXPECT_EQ(check_lines(camera_layout_of(t.build), &ok), r.line);
        EXPECT_EQ(ok, 0);
    }
    // A table without its runs' symbols has no marker to prove.
    ModeTable t(1320, 400, 960);
    t.build.host_sym_count = 1;
    const CameraLayout l = camera_layout_of(t.build);
    EXPECT_EQ(l.marker_a, -1);
    EXPECT_EQ(l.marker_b, -1);
    // Pieces out of line are reported too.
    CameraLayout moved = camera_layout_of(ModeTable(1320, 400, 960).build);
    moved.piece[6] += 4;
    moved.record_end += 36;
    int ok = 1;
    EXPECT_EQ(check_lines(moved, &ok),
              "  [cam] COMMS BLOCKS NOT CONTIGUOUS\n  [cam] COMMS RECORD RUN IS NOT SIXTEEN WIDE\n");
    EXPECT_EQ(ok, 0);
}

TEST(CameraLayout, WithoutTheTableThereIsNothingToProve) {
    RomdataBuild none;
    EXPECT_FALSE(camera_layout_of(none).hosted);
    int ok = 0;
    EXPECT_EQ(check_lines(camera_layout_of(none), &ok), "");
    EXPECT_EQ(ok, 1);
}

}  // namespace
