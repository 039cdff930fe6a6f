// The helpers around the host arena that the game's code shares with the host:
// the VRAM bank resets and the OAM shadow check, the matrix initialisers, the
// hosted heap and collision tables with their traps, the texture upload log and
// the forward of the DMA-style copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hal/display/display_resets.h"
#include "hal/memory/hosted_tables.h"
#include "hal/memory/matrix_init.h"
#include "hal/memory/memory_helper_services.h"
#include "hal/display/texture_upload.h"
#include "hosting/p32.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/gx/gx_intake.h"
#include "render/texture/texture_cache.h"
#include "src/twod/twod_game.h"
#include "tests/support/fresh_process.h"

namespace {

// Checks the display and memory helpers by filling registers, matrices and tables with
// recognisable values, calling the helper, and comparing both what had to change and what had to
// stay. The bank tests share a fixture whose control bytes are all different and nonzero. The
// hosted heap table is seated before its slots are read or dispatched. Upload tests first bring up
// I/O and then map a texture window of two pieces. Tests that depend on the log switch or on the
// FIFO handler's counters run in a fresh process, because that state lasts as long as the process
// does.
constexpr u32 kBankControls[] = {0x04000240, 0x04000241, 0x04000242, 0x04000243, 0x04000244,
                                 0x04000245, 0x04000246, 0x04000248, 0x04000249};
// Lies between the controls of banks G and H, so a loop that simply counted up from bank A's
// address would hit it at index 7.
constexpr u32 kWorkMemoryControl = 0x04000247;
constexpr u32 kMainDisplay = 0x04000000, kSubDisplay = 0x04001000;

class VramBanks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        // Bank i holds 0x81 + i, so a byte that was cleared, or written with another bank's value,
        // can be told from an untouched one.
        for (int i = 0; i < 9; ++i) io_write(kBankControls[i], 0x81 + i, 1);
        io_write(kWorkMemoryControl, 0x03, 1);
        // All ones, so that any display bit a reset switches off is visible.
        io_write(kMainDisplay, 0xFFFFFFFF, 4);
        io_write(kSubDisplay, 0xFFFFFFFF, 4);
    }
    // The banks whose control byte reads 0, as a bank set.
    static u16 cleared_banks() {
        u16 set = 0;
        for (int i = 0; i < 9; ++i)
            if (io_read(kBankControls[i], 1) == 0) set |= 1u << i;
        return set;
    }
    // Takes the banks that were allowed to change; the rest must still hold their SetUp value, so
    // SetUp has to run again before each case.
    static void expect_untouched_except(u16 released) {
        for (int i = 0; i < 9; ++i)
            if (!(released & (1u << i))) {
                EXPECT_EQ(io_read(kBankControls[i], 1), 0x81u + i) << "bank " << i;
            }
        EXPECT_EQ(io_read(kWorkMemoryControl, 1), 0x03u) << "the work-memory control byte is no bank";
    }
};

TEST_F(VramBanks, ReleaseClearsTheSetAndZeroesTheControlByteOfEachBankInIt) {
    struct Case {
        const char* name;
        u16 set;
        u16 cleared;
    };
    const Case cases[] = {
        {"nothing recorded", 0x0000, 0x0000},
        {"bank A", 0x0001, 0x0001},
        {"bank G, the last below the gap", 0x0040, 0x0040},
        {"bank H sits after the gap", 0x0080, 0x0080},
        {"bank I", 0x0100, 0x0100},
        {"every bank", 0x01FF, 0x01FF},
        {"bits above I name no bank", 0xFE00, 0x0000},
        {"a mixed set", 0x8123, 0x0123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        u16 set = c.set;
        // The return value is the recorded set as it was, including bits that name no bank: 0x8123
        // comes back whole although just A, B, F and I (0x0123) are cleared.
        EXPECT_EQ(vram_banks_release(&set), c.set);
        EXPECT_EQ(set, 0u);
        EXPECT_EQ(cleared_banks(), c.cleared);
        expect_untouched_except(c.cleared);
    }
}

TEST_F(VramBanks, PurposeResetsReleaseTheirSetAndSwitchTheirDisplayBitOff) {
    struct Case {
        const char* name;
        u16 (*reset)();
        VramPurpose purpose;
        // No register under test has address 0, so a row with 0 expects both display words
        // unchanged.
        u32 display;  // 0: none switched
        unsigned bit;
    };
    const Case cases[] = {
        {"BG", vram_reset_bg, VramPurpose::Bg, 0, 0},
        {"OBJ", vram_reset_obj, VramPurpose::Obj, 0, 0},
        {"sub BG", vram_reset_sub_bg, VramPurpose::SubBg, 0, 0},
        {"sub OBJ", vram_reset_sub_obj, VramPurpose::SubObj, 0, 0},
        {"BG extended palette", vram_reset_bg_ext_palette, VramPurpose::BgExtPalette, kMainDisplay, 30},
        {"OBJ extended palette", vram_reset_obj_ext_palette, VramPurpose::ObjExtPalette, kMainDisplay, 31},
        {"sub BG extended palette", vram_reset_sub_bg_ext_palette, VramPurpose::SubBgExtPalette, kSubDisplay, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The other purposes all record bank E. Their records, and E's control byte, must survive
        // a reset of the purpose under test.
        for (int p = 0; p < kVramPurposeCount; ++p) vram_purpose_banks(static_cast<VramPurpose>(p)) = 0x0010;
        // Bits 0, 7 and 8, chosen so that the set reaches across the gap in the control addresses.
        vram_purpose_banks(c.purpose) = 0x0181;  // A, H, I
        EXPECT_EQ(c.reset(), 0x0181u);
        EXPECT_EQ(vram_purpose_banks(c.purpose), 0u);
        for (int p = 0; p < kVramPurposeCount; ++p)
            if (static_cast<VramPurpose>(p) != c.purpose) {
                EXPECT_EQ(vram_purpose_banks(static_cast<VramPurpose>(p)), 0x0010u) << "purpose " << p;
            }
        EXPECT_EQ(cleared_banks(), 0x0181u);
        expect_untouched_except(0x0181);
        for (u32 display : {kMainDisplay, kSubDisplay}) {
            // For the sub BG extended palette this gives 0xBFFFFFFF at the sub display and
            // 0xFFFFFFFF at the main one.
            const u64 want = display == c.display ? 0xFFFFFFFFu & ~(1u << c.bit) : 0xFFFFFFFFu;
            EXPECT_EQ(io_read(display, 4), want) << std::hex << display;
        }
    }
}

TEST(OamShadow, TheBuffersMustLie8And32BytesAfterTheirBase) {
    alignas(4) static unsigned char block[64];
    struct Case {
        long first, second;
        bool ok;
        const char* line;
    };
    const Case cases[] = {
        {8, 32, true, ""},
        {8, 36, false, "  [oam] SHADOW NOT CONTIGUOUS: e67c +8 (want 8), e694 +36 (want 32) -- dual-OAM mode would fill garbage\n"},
        {12, 32, false, "  [oam] SHADOW NOT CONTIGUOUS: e67c +12 (want 8), e694 +32 (want 32) -- dual-OAM mode would fill garbage\n"},
        {32, 8, false, "  [oam] SHADOW NOT CONTIGUOUS: e67c +32 (want 8), e694 +8 (want 32) -- dual-OAM mode would fill garbage\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StderrCapture capture;
        // Just the distances from the base count. The base sits 16 bytes into the block, and both
        // buffers stay inside it even at the largest offset, 36.
        const OamShadowLayout layout{block + 16, block + 16 + c.first, block + 16 + c.second};
        EXPECT_EQ(oam_shadow_layout_holds(layout), c.ok);
        // The check is silent when the layout holds and prints one line with both distances when
        // it does not, even if only one is wrong.
        EXPECT_EQ(capture.text(), c.line);
    }
    // A base above its buffers gives negative distances.
    StderrCapture capture;
    // 32 - 40 = -8 and 8 - 40 = -32. The plus sign is fixed text in the message, which is why it
    // reads +-8.
    EXPECT_FALSE(oam_shadow_layout_holds({block + 40, block + 32, block + 8}));
    EXPECT_NE(capture.text().find("e67c +-8 (want 8), e694 +-32 (want 32)"), std::string::npos);
}

TEST(OamShadow, TheImageLayoutHolds) {
    StderrCapture capture;
    EXPECT_TRUE(oam_shadow_layout_ok());
    EXPECT_EQ(capture.text(), "");
}

// ---- Matrices ----

Matrix3x3 garbage33() {
    Matrix3x3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = 0x1111 * (3 * r + c + 1);
    return m;
}

TEST(Matrices, InitialisersWriteTheDiagonalAndClearEverythingElse) {
    struct Case {
        const char* name;
        void (*make)(Matrix3x3*);
        fx32 x, y, z;
    };
    // 4096 is 1.0 with 12 fraction bits. Scale takes its factors in that same form and stores them
    // unconverted: 0x2000 is 2.0, -0x800 is -0.5 and 1 is the smallest step.
    const Case cases[] = {
        {"identity", [](Matrix3x3* m) { Mtx33::Identity(m); }, 4096, 4096, 4096},
        {"scale", [](Matrix3x3* m) { Mtx33::Scale(m, 0x2000, -0x800, 1); }, 0x2000, -0x800, 1},
        {"scale by zero", [](Matrix3x3* m) { Mtx33::Scale(m, 0, 0, 0); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3 m = garbage33();
        c.make(&m);
        const fx32 diagonal[3] = {c.x, c.y, c.z};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_EQ(m.m[r][col], r == col ? diagonal[r] : 0) << r << "," << col;
    }
}

TEST(Matrices, IdentityOfAFourByThreeRotationLeavesItsTranslation) {
    fx32 mtx43[12];
    for (int i = 0; i < 12; ++i) mtx43[i] = 0x7000 + i;
    // The first nine words are the rotation, the last three the translation. Identity may write
    // nine words and no more, or it would wipe 0x7009 to 0x700B.
    Mtx33::Identity(reinterpret_cast<Matrix3x3*>(mtx43));
    const fx32 want[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0x7009, 0x700A, 0x700B};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mtx43[i], want[i]) << "word " << i;
}

TEST(Matrices, ThreeByThreeBecomesTheUpperLeftOfAFourByFour) {
    // The extreme 32-bit values must come through unchanged. The lowest one is written as a
    // subtraction because its magnitude does not fit a signed 32-bit literal.
    const Matrix3x3 in = {{{1, 2, 3}, {-4, 5, -6}, {7, 0x7FFFFFFF, -0x7FFFFFFF - 1}}};
    Matrix4x4 out;
    for (auto& row : out.m)
        for (fx32& v : row) v = 0x5A5A5A5A;
    mtx33_to_mtx44(&in, &out);
    const Matrix4x4 want = {{{1, 2, 3, 0}, {-4, 5, -6, 0}, {7, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0}, {0, 0, 0, 4096}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], want.m[r][c]) << r << "," << c;
}

TEST(Matrices, AFourByFourOverItsOwnSourceKeepsTheRows) {
    // The game converts in place: the 3x3 is the first nine words of the 4x4.
    Matrix4x4 m;
    fx32* words = &m.m[0][0];
    for (int i = 0; i < 16; ++i) words[i] = 0x99;
    const fx32 rows[9] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    for (int i = 0; i < 9; ++i) words[i] = rows[i];
    // Word 3 holds 20, the start of the second source row, and is also the fourth cell of the
    // first output row. Storing that cell's 0 before word 3 has been read would lose the 20, so
    // the order of reads and writes matters.
    mtx33_to_mtx44(reinterpret_cast<const Matrix3x3*>(words), &m);
    const Matrix4x4 want = {{{10, 11, 12, 0}, {20, 21, 22, 0}, {30, 31, 32, 0}, {0, 0, 0, 4096}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], want.m[r][c]) << r << "," << c;
}

// ---- Hosted tables ----

template <class F> u32 raw(F* function) { return Fn32<F>(function).raw; }

using ExpandingHeapTraps = ::testing::TestWithParam<int>;

TEST_P(ExpandingHeapTraps, AnUndispatchedSlotStopsWithItsNumber) {
    // This style starts the test program again for the child process, which then runs the body
    // from the top and seats the table for itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int slot = GetParam();
    seat_expanding_heap_table();
    alignas(4) static unsigned char heap[24];
    // The text is matched as a regular expression, hence the escaped parentheses.
    const std::string line = "FATAL: ExpandingHeap vtable slot " + std::to_string(slot) +
                             " dispatched with no caller evidence \\(see heap_vtable\\)\n";
    // Table words are 32 bits wide, so the entry is widened to pointer size before the cast; this
    // works only while the functions lie in the low 4 GB.
    auto* trap = reinterpret_cast<void (*)(void*)>(static_cast<std::uintptr_t>(expanding_heap_table().word[slot]));
    EXPECT_DEATH(trap(heap), line);
}

// The same seven slots are listed as traps in the next test. A slot that gains a real entry has to
// leave both lists.
INSTANTIATE_TEST_SUITE_P(Slots, ExpandingHeapTraps, ::testing::Values(0, 1, 2, 5, 10, 11, 12));

TEST(HostedTables, ExpandingHeapSlotsForwardOrAnswerConstants) {
    using namespace heap_slot;
    seat_expanding_heap_table();
    const ExpandingHeapSeat& t = expanding_heap_table();
    struct Forward {
        int slot;
        u32 target;
    };
    // Slots 7 and 15 lead to stubs: one does nothing, the other returns 0. The rest must hold
    // exactly the address of their forwarding function.
    const Forward forwards[] = {
        {3, raw(entry<Alloc, &expanding_heap_alloc>)},
        {4, raw(entry<Free, &expanding_heap_free>)},
        {7, raw(empty<Dump>)},
        {8, raw(entry<ResizeBlock, &expanding_heap_resize_block>)},
        {9, raw(entry<GetBlockSize, &expanding_heap_block_size>)},
        {13, raw(entry<SetNodeID, &expanding_heap_set_node_id>)},
        {14, raw(entry<GetNodeID, &expanding_heap_node_id>)},
        {15, raw(returns<Slot15, 0>)},
    };
    for (const Forward& f : forwards) EXPECT_EQ(t.word[f.slot], f.target) << "slot " << f.slot;
    alignas(4) static unsigned char heap[24];
    // The heap is just 24 zero bytes that were never set up as a heap, and the self-check still
    // has to answer 1.
    EXPECT_EQ(t.get<IsValid>()(heap), 1u) << "the self-check";
    EXPECT_EQ(t.get<Slot15>()(heap), 0u);
    t.get<Dump>()(heap);
    // Every trap slot has its own entry, so a stop names the slot dispatched.
    const int traps[] = {0, 1, 2, 5, 10, 11, 12};
    for (int a : traps) {
        EXPECT_NE(t.word[a], 0u) << "slot " << a;
        for (int b : traps)
            if (a != b) {
                EXPECT_NE(t.word[a], t.word[b]) << a << " and " << b;
            }
    }
}

// ---- Texture uploads and the DMA-style copy ----

TEST(TextureUpload, WindowsResetToTheirStartValues) {
    TextureUploadWindows& w = texture_upload_windows();
    // Walks the structure as seven consecutive words from its first field, so the expected list
    // below depends on the field order.
    u32* words = &w.a_begin;
    for (int i = 0; i < 7; ++i) words[i] = 0xDEAD0000 + i;
    texture_upload_windows_reset();
    const u32 want[7] = {0, 0x20000, 0x20000, 0x40000, 0, 0, 0x18000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(words[i], want[i]) << "word " << i;
}

// The texture-image banks A and C: a window of two pieces, the first 0x20000
// bytes at bank A's LCDC address and the rest at bank C's.
void map_two_texture_pieces() {
    twod_game_state() = {};
    // Has to follow the reset on the line before, which would overwrite it.
    twod_game_state().bgCopyChannel = -1;
    GX::SetBanks(kRoleTexImage, kBankA | kBankC);
}

// Uses the console address itself as a host pointer, so the emulated memory must already be mapped
// at that same address.
u8* lcdc(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

TEST(TextureUpload, TheLogLineShowsOffsetSizeAndBothWindows) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        map_two_texture_pieces();
        // Must come before the first question about the switch, since the answer is kept. Being
        // set is what counts: an empty value still means on.
        env_set("VORNAX_TEX_LOG", "");
        c.expect(texture_log_enabled(), "an empty value switches the log on");
        texture_upload_windows_reset();
        // Moved after the reset so that the line is seen to print the current window, 2a000, and
        // not the start value 20000.
        texture_upload_windows().b_begin = 0x2A000;
        StderrCapture capture;
        static const u8 texels[0x200] = {};
        texture_upload_logged(texels, 0x1234, 0x200);
        // An upload of size 0 still gets its log line.
        texture_upload_logged(texels, 0x23456, 0);
        c.eq(capture.text(),
             std::string("[texup]  off=01234 size=00200  A[00000..20000) B[2a000..40000)\n"
                         "[texup]  off=23456 size=00000  A[00000..20000) B[2a000..40000)\n"),
             "log lines");
        env_unset("VORNAX_TEX_LOG");
        c.expect(texture_log_enabled(), "decided once");
    });
}

TEST(TextureUpload, WithoutTheSwitchNothingIsPrinted) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        map_two_texture_pieces();
        env_unset("VORNAX_TEX_LOG");
        StderrCapture capture;
        static const u8 texels[0x80] = {};
        texture_upload_logged(texels, 0x40, 0x80);
        c.eq(capture.text(), std::string(), "stderr");
        // Setting the variable now comes too late, because the upload above has already fixed the
        // answer as off.
        env_set("VORNAX_TEX_LOG", "1");
        c.expect(!texture_log_enabled(), "decided once");
    });
}

// Where the bytes of an upload land: the offset is mapped through the two
// pieces of the texture-image window, an upload across the first piece's end
// going on at the start of the second.
TEST(TextureUpload, TheBytesLandThroughTheTwoPiecesOfTheWindow) {
    ASSERT_TRUE(io_init());
    map_two_texture_pieces();
    struct Case {
        const char* what;
        u32 offset, size;
        u32 first_at, first_bytes;  // where the head lands and how much of it
        u32 rest_at;                // where the rest lands
    };
    // In the middle row 0x20000 - 0x1FFF0 = 16 bytes still fit in bank A; the other 16 start bank
    // C at 0x06840000. In the last row 0x20100 - 0x20000 = 0x100 is the offset into bank C. A rest
    // address of 0 means the upload is not split.
    const Case cases[] = {
        {"wholly in the first piece", 0x1000, 32, 0x06801000, 32, 0},
        {"across the pieces", 0x1FFF0, 32, 0x0681FFF0, 16, 0x06840000},
        {"wholly in the second piece", 0x20100, 32, 0x06840100, 32, 0},
    };
    u8 texels[32];
    for (int i = 0; i < 32; ++i) texels[i] = static_cast<u8>(0xA0 + i);
    for (const Case& k : cases) {
        // Clears the target first, so bytes left by an earlier upload cannot make the comparison
        // pass.
        std::memset(lcdc(k.first_at), 0, k.first_bytes);
        if (k.rest_at) std::memset(lcdc(k.rest_at), 0, k.size - k.first_bytes);
        texture_upload_logged(texels, k.offset, k.size);
        EXPECT_EQ(std::memcmp(lcdc(k.first_at), texels, k.first_bytes), 0) << k.what;
        if (k.rest_at)
            EXPECT_EQ(std::memcmp(lcdc(k.rest_at), texels + k.first_bytes, k.size - k.first_bytes), 0) << k.what;
    }
    // The bank between the pieces (B) is not texture memory of this mapping.
    std::memset(lcdc(0x06820000), 0x5A, 16);
    // If the window were taken as one run of addresses from bank A, byte 16 of this upload (0xB0)
    // would land on 0x06820000.
    texture_upload_logged(texels, 0x1FFF0, 32);
    EXPECT_EQ(lcdc(0x06820000)[0], 0x5A);
}

TEST(TextureUpload, BothFlushEntriesEmptyTheTextureCache) {
    for (void (*flush)() : {texcache_flush_thunk, texcache_flush_thunk2}) {
        const u32 before = texcache_generation();
        flush();
        // The second round flushes a cache that is already empty, and the generation still has to
        // rise by one.
        EXPECT_EQ(texcache_generation(), before + 1);
        EXPECT_EQ(texcache_entry_count(), 0u);
    }
}

// The handler has no argument for test data, so it reports through globals, which start at zero in
// the fresh process.
u32 g_seen_channel = 0;
int g_fifo_calls = 0;
void note_fifo(u32 channel, const void*, void*, u32) {
    g_seen_channel = channel;
    ++g_fifo_calls;
}

TEST(DmaCopyForward, PassesTheChannelsLowByteOn) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        const u32 source[4] = {1, 2, 3, 4};
        u32 memory[5] = {};
        // The count is in words: four are copied and the fifth stays 0. Of 0xABCD02 only the low
        // byte, channel 2, selects the channel.
        gx_dma_copy_forward(0xABCD02, source, memory, 4);
        for (int i = 0; i < 4; ++i) c.eq(memory[i], source[i], "copied word " + std::to_string(i));
        c.eq(memory[4], 0u, "the word after the copy");

        // ORed onto the current value so that the other interrupt enable bits stay as they are.
        io_write(0x04000210, io_read(0x04000210, 4) | (1u << 21), 4);
        gx_register_gxfifo_handler(note_fifo);
        const u32 nothing = 0;
        // With the geometry FIFO as its destination, the copy reaches the registered handler, once
        // for this single word, and 0x12345603 arrives as channel 3.
        gx_dma_copy_forward(0x12345603, &nothing, reinterpret_cast<void*>(std::uintptr_t{kGxFifoAddress}), 1);
        c.eq(g_fifo_calls, 1, "geometry-FIFO handler calls");
        c.eq_hex(g_seen_channel, 0x03, "the channel the engine saw");
        gx_register_gxfifo_handler(nullptr);
    });
}

}  // namespace
