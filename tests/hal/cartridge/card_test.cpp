// The host's card model, driven through its register handlers directly, and
// the driver's page reads through the register layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cart_support.h"
#include "tests/support/cartridge_fixture.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/card_library.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/threads/boot2_thread.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"

namespace {

void set_command(const u8 (&bytes)[8]) {
    for (int i = 0; i < 8; ++i) *reinterpret_cast<volatile u8*>(std::uintptr_t(CARD_COMMAND) + i) = bytes[i];
}

// Starts a command through the ROMCTRL write hook, as a 4-byte register write.
void start(u32 romctrl) {
    console_word_set(CARD_ROMCTRL, romctrl);
    card_romctrl_write_hook(CARD_ROMCTRL, romctrl, 4);
}

Bytes drain() {
    Bytes out;
    while (console_word(CARD_ROMCTRL) & ROMCTRL_READY) {
        u64 word = 0;
        EXPECT_TRUE(card_data_port_read(4, &word));
        for (int i = 0; i < 4; ++i) out.push_back(u8(word >> (8 * i)));
    }
    return out;
}

class CardModelTest : public testing::Test {
protected:
    void SetUp() override {
        cart = standard_cart();
        cart.write(root);
        use_root(root);
        console_word_set(CARD_ROMCTRL, 0);
    }
    TempDir root;
    FixtureCart cart;
};

TEST_F(CardModelTest, B7ServesTheVirtualImageBlockByBlock) {
    auto [s, e] = cart.spans[3];  // data/sub/c.bin, 1100 bytes
    const u8 command[8] = {0xB7, u8(s >> 24), u8(s >> 16), u8(s >> 8), u8(s), 0, 0, 0};
    set_command(command);
    start(0xA1000000);
    Bytes block = drain();
    EXPECT_EQ(block, Bytes(cart.files[3].bytes.begin(), cart.files[3].bytes.begin() + 512));
    EXPECT_EQ(console_word(CARD_ROMCTRL) & (ROMCTRL_START | ROMCTRL_READY), 0u);
    EXPECT_EQ(card_model.blocks, 1u);
    EXPECT_EQ(card_model.full_blocks, 1u);
    EXPECT_EQ(card_model.words, 128u);
    (void)e;
}

TEST_F(CardModelTest, SecureAreaAddressesReadFrom0x8000Up) {
    const u8 command[8] = {0xB7, 0, 0, 0x02, 0x10, 0, 0, 0};  // 0x210: page 1 of the secure area
    set_command(command);
    start(0xA7000000);  // block code 7: one word
    Bytes word = drain();
    Bytes want(4);
    virtual_rom_read(0x8000 + 0x10, 4, want.data());
    EXPECT_EQ(want, Bytes(cart.ovt9.begin() + 16, cart.ovt9.begin() + 20));
    EXPECT_EQ(word, want);
    EXPECT_EQ(card_model.words, 1u);
    EXPECT_EQ(card_model.full_blocks, 0u);
}

TEST_F(CardModelTest, StrayReadsOtherCommandsAndBit31Clear) {
    u64 value = 0;
    EXPECT_TRUE(card_data_port_read(4, &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_TRUE(card_data_port_read(2, &value));
    EXPECT_EQ(card_model.stray_data_reads, 2u);
    EXPECT_EQ(card_model.odd_width_reads, 1u);
    card_data_write_hook(CARD_DATA, 0, 4);
    EXPECT_EQ(card_model.data_port_writes, 1u);

    start(0x21000000);  // bit 31 clear: nothing starts
    EXPECT_EQ(card_model.blocks, 0u);

    const u8 other[8] = {0x9F, 1, 2, 3, 4, 5, 6, 7};
    set_command(other);
    testing::internal::CaptureStderr();
    start(0xA7000000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(drain(), Bytes(4, 0xFF));
    EXPECT_EQ(card_model.other_commands, 1u);
    EXPECT_NE(err.find("[card] command 9f01020304050607 is not B7h; answered with 0xFF"), std::string::npos);

    // A block still running when the next command starts is cut short.
    const u8 b7[8] = {0xB7, 0, 0, 0xC0, 0, 0, 0, 0};
    set_command(b7);
    start(0xA1000000);
    start(0xA1000000);
    EXPECT_EQ(card_model.cut_short, 1u);
}

TEST_F(CardModelTest, BlockEndRaisesTheTransferInterruptWhenAsked) {
    *reinterpret_cast<volatile u16*>(std::uintptr_t(CARD_SPI_CONTROL)) = 0x4000;
    console_word_set(CARD_IF, 0);
    console_word_set(CARD_IE, 1u << 19);
    const u8 b7[8] = {0xB7, 0, 0, 0xC0, 0, 0, 0, 0};
    set_command(b7);
    start(0xA7000000);
    drain();
    EXPECT_TRUE(console_word(CARD_IF) & (1u << 19));
    EXPECT_EQ(card_model.if19_raised, 1u);
    EXPECT_EQ(card_model.if19_ie_enabled, 1u);
    *reinterpret_cast<volatile u16*>(std::uintptr_t(CARD_SPI_CONTROL)) = 0;
    console_word_set(CARD_IE, 0);
    io_write(CARD_IF, 1u << 19, 4);  // acknowledge
}

TEST_F(CardModelTest, SummaryLine) {
    testing::internal::CaptureStderr();
    card_summary();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "[card] summary: blocks=0 words=0 words_per_block=128 (every block) cut_short=0"),
              std::string::npos);
}

// Every command the driver sends, recorded from the register writes of its last
// byte: the cartridge offset of each B7h read.
std::vector<u32> g_b7_pages;
void record_command(u32 address, u64, unsigned) {
    if (address != CARD_COMMAND + 7) return;
    const volatile u8* bytes = reinterpret_cast<const volatile u8*>(std::uintptr_t(CARD_COMMAND));
    ASSERT_EQ(bytes[0], 0xB7);
    g_b7_pages.push_back(u32(bytes[1]) << 24 | u32(bytes[2]) << 16 | u32(bytes[3]) << 8 | bytes[4]);
}

// The bytes a read of the cartridge returns: the virtual image, with every
// offset below 0x8000 served from 0x8000 + (offset & 0x1FF).
Bytes cartridge_bytes(u32 offset, u32 length) {
    Bytes out(length);
    for (u32 i = 0; i < length; ++i) {
        u32 at = offset + i;
        if (at < 0x8000) at = 0x8000 + (at & 0x1FF);
        virtual_rom_read(at, 1, &out[i]);
    }
    return out;
}

// The driver's reads: a page goes straight into the destination when the read
// is page-aligned, the destination word-aligned and a whole page remains;
// otherwise it goes through the page cache, which serves the read up to the
// page's end. Each case lists the B7h commands sent.
TEST_F(CardModelTest, DriverReadsPagesDirectlyOrThroughTheCache) {
    static const bool recorder = io_hook_register(CARD_COMMAND, CARD_COMMAND + 8, nullptr, record_command);
    ASSERT_TRUE(recorder);
    const u32 file = cart.spans[3].first;  // data/sub/c.bin, on a page boundary
    ASSERT_EQ(file % 512, 0u);
    struct Case {
        const char* what;
        u32 offset;
        u32 length;
        u32 misalign;  // destination offset from a word boundary
        std::vector<u32> pages;
        bool cached;  // the page cache ends holding the last page
    };
    const Case cases[] = {
        {"10 bytes inside page 0", 0x1F0, 10, 0, {0x000}, true},
        {"10 bytes at 0x1FC: page 0 then page 0x200", 0x1FC, 10, 0, {0x000, 0x200}, true},
        {"1024 aligned bytes", file, 1024, 0, {file, file + 512}, false},
        {"1024 bytes into an unaligned destination", file, 1024, 1, {file, file + 512}, true},
        {"1000 bytes from a page boundary", file, 1000, 0, {file, file + 512}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card_reset_for_tests();
        std::memset(card_rom_page.cache, 0xA5, sizeof card_rom_page.cache);
        g_b7_pages.clear();
        u8* buffer = static_cast<u8*>(low_alloc(c.length + 8, 4));
        run_low([&] {
            thread_boot();
            EXPECT_TRUE(card_read_rom(0xFFFFFFFF, c.offset, buffer + c.misalign, c.length, nullptr, nullptr, false));
        });
        EXPECT_EQ(g_b7_pages, c.pages);
        EXPECT_EQ(card_model.blocks, c.pages.size());
        EXPECT_EQ(Bytes(buffer + c.misalign, buffer + c.misalign + c.length), cartridge_bytes(c.offset, c.length));
        if (c.cached) {
            EXPECT_EQ(card_rom_page.cached_page, c.pages.back());
        } else {
            EXPECT_EQ(card_rom_page.cached_page, 0xFFFFFFFFu);
            EXPECT_EQ(Bytes(card_rom_page.cache, card_rom_page.cache + 512), Bytes(512, 0xA5));
        }
        low_free(buffer);
    }
}

}  // namespace

namespace card_library_words {

// The static initialiser's first contents: whatever a run left in the card
// library's words and the driver state goes back to the constant template.
// The initialiser runs once, before main, while no card worker exists; an
// earlier test of this process may have started the worker, so the check runs
// in a fresh process of its own, as the program's start-up would.
static void first_contents_are_given() {
    card_library_state_word() = 1;
    data_020a8760() = const_cast<BackupDeviceRow*>(&data_port_backup_device());
    data_020a8764() = 7;
    card_page_size_answer() = 32;
    std::memcpy(card_save_tag(), "qv pello", 8);
    CardState* state = card_state();
    state->lock_owner = 5;
    state->dma_channel = 2;
    state->flags = kCardBusy;
    state->worker_priority = 33;
    state->command = nullptr;

    card_library_work_init();
    EXPECT_EQ(card_library_state_word(), 0u);
    EXPECT_EQ(data_020a8760().get(), nullptr);
    EXPECT_EQ(data_020a8764(), 0u);
    EXPECT_EQ(card_page_size_answer(), 0u);
    const char zero[8] = {};
    EXPECT_EQ(std::memcmp(card_save_tag(), zero, 8), 0);
    EXPECT_EQ(state->lock_owner, kCardLockFree);
    EXPECT_EQ(state->dma_channel, -1);
    EXPECT_EQ(state->flags, 0u);
    EXPECT_EQ(state->worker_priority, 4u);
    EXPECT_EQ(state->command.get(), &card_command_buffer);
}

TEST(CardLibrary, TheWorkBlockTakesItsFirstContents) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            first_contents_are_given();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Given once the card worker runs, the first contents would wipe its linked
// thread record and cut the scheduler's list: a broken order of the start-up,
// said at once instead of a later wait that never ends.
TEST(CardLibraryDeathTest, FirstContentsWhileTheCardWorkerRunsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            console_up();
            run_low([] {
                thread_boot();
                card_rom_init();  // starts the card worker
            });
            card_library_work_init();
        },
        "FATAL: the card library's work block was given its first contents while the card worker thread runs");
}

}  // namespace card_library_words
