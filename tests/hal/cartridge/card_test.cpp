// The host's card model, driven through its register handlers directly, and
// the driver's page reads through the register layer.
#include <gtest/gtest.h>

#include <cstring>

#include "cart_support.h"
#include "tests/support/cartridge_fixture.h"
#include "hal/cartridge/card.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/orvelfs.h"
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

}  // namespace
