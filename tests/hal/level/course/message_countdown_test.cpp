// The message box's countdown over a synthetic bank of 663 empty messages:
// nothing while the box is shut; a plain message gets the box's display
// update; a chained one counts down by the frame step to its done flag, the
// save question saving on its first frame only; a chained save question that
// closes opens its answer, and any other chained message that closes ends the
// chain. The message box's step and the save are the game's own: the box
// waits on its last page, and an advance request closes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/boot/boot_os.h"
#include "hal/level/level_services.h"
#include "hal/level/message_countdown.h"
#include "hosting/message/message_box.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup.h"
#include "qvo/io/io.h"
#include "src/actors/common/message_box_start.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/run_vornax.h"
#include "src/message/text_services.h"
#include "test_wraps.h"

namespace {

constexpr u32 kMessages = 663;
std::vector<u8> g_bank;
int g_steps = 0, g_saves = 0;

// The box on its last page: it stays shown through the step, or, asked to
// advance, closes in it.
void box_on_last_page(bool stays_shown) {
    MessageBoxState& s = message_box_state();
    s.state = kMessageLastPage;
    s.advance_request = stays_shown ? 0 : 1;
}

// The header (text base at 4, count at 8), 663 entries of width 0 and one
// line from 16, and one shared text (its end byte) after them.
std::vector<u8> bank_of_empty_messages() {
    const u32 text_at = 16 + kMessages * 8;
    std::vector<u8> b(text_at, 0);
    const u32 base = text_at - 40;
    std::memcpy(b.data() + 4, &base, 4);
    b[8] = u8(kMessages);
    b[9] = u8(kMessages >> 8);
    for (u32 n = 0; n < kMessages; ++n) b[16 + n * 8 + 6] = 1;
    b.push_back(255);
    return b;
}

}  // namespace

// The message box's step, counted on its way to its own body.
extern "C" {
bool REAL_MessageBox_Step();
bool WRAP_MessageBox_Step() {
    ++g_steps;
    return REAL_MessageBox_Step();
}
}
// The save is the game's own, counted on its way: it writes the current file
// to a save memory of the program's own (a file in a folder of the process's,
// blank at the start), on a low stack as the game's thread runs it (the card
// driver is handed the addresses of its locals).
extern "C" {
void REAL_SaveGame();
void WRAP_SaveGame() {
    ++g_saves;
    static TempDir dir;
    static const bool blank = [] {
        env_set("VORNAX_SAVE_PATH", dir.file("save/vornax.sav").c_str());
        backup_reset_for_tests();
        return true;
    }();
    (void)blank;
    run_on_low_stack(
        64 * 1024,
        [](void*) {
            REAL_SaveGame();
            return 0;
        },
        nullptr);
}
}

namespace {

struct MessageCountdown : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        g_bank = bank_of_empty_messages();
        publish_message_bank(g_bank);
        g_steps = g_saves = 0;
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
        game_frame_step_word() = 1;
        const MessageBoxCountdownWords w = message_box_countdown_words();
        ASSERT_NE(w.open, nullptr);
        ASSERT_NE(w.countdown, nullptr);
        ASSERT_NE(w.done, nullptr);
        ASSERT_NE(w.chain, nullptr);
        *w.open = 0;
        *w.countdown = 0;
        *w.done = 0;
        *w.chain = 0;
    }
    static MessageBoxCountdownWords words() { return message_box_countdown_words(); }
};

TEST_F(MessageCountdown, OneFrameOfEachCase) {
    struct Case {
        const char* what;
        u8 open;
        bool shown, chain;
        u16 message, countdown;
        u32 step;
        // After the frame.
        int steps, saves;
        u16 countdown_after;
        u8 done, chain_after;
        u16 message_after;
    };
    const Case cases[] = {
        {"the box shut", 0, true, true, 661, 60, 1, 0, 0, 60, 0, 1, 661},
        {"a plain message", 1, true, false, 661, 60, 1, 1, 0, 60, 0, 0, 661},
        {"the save question's first frame", 1, true, true, 661, 60, 1, 1, 1, 59, 0, 1, 661},
        {"the save question later", 1, true, true, 661, 59, 1, 1, 0, 58, 0, 1, 661},
        {"another chained message at 60", 1, true, true, 12, 60, 1, 1, 0, 59, 0, 1, 12},
        {"the last frame", 1, true, true, 661, 1, 1, 1, 0, 0, 1, 1, 661},
        {"a step past what is left", 1, true, true, 661, 3, 4, 1, 0, 0, 1, 1, 661},
        {"a step of two", 1, true, true, 12, 30, 2, 1, 0, 28, 0, 1, 12},
        {"the save question closes", 1, false, true, 661, 0, 1, 1, 0, 60, 0, 1, 662},
        {"another chained message closes", 1, false, true, 662, 0, 1, 1, 0, 0, 0, 0, 662},
        {"a plain message closes", 1, false, false, 661, 0, 1, 1, 0, 0, 0, 0, 661},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const MessageBoxCountdownWords w = words();
        *w.open = c.open;
        *w.chain = c.chain;
        *w.countdown = c.countdown;
        text_state().id = c.message;
        box_on_last_page(c.shown);
        game_frame_step_word() = c.step;
        message_countdown_step();
        EXPECT_EQ(g_steps, c.steps);
        EXPECT_EQ(g_saves, c.saves);
        EXPECT_EQ(*w.countdown, c.countdown_after);
        EXPECT_EQ(*w.done, c.done);
        EXPECT_EQ(*w.chain, c.chain_after);
        EXPECT_EQ(text_state().id, c.message_after);
    }
}

TEST_F(MessageCountdown, APlainMessageGetsTheBoxsDisplayUpdate) {
    GameDisplayState& d = game_display_state();
    d.layers[0] = 0x19;
    d.offsets[0][3][0] = 0x123;
    d.offsets[0][3][1] = 0x45;
    io_write(0x04000000, 0x00010000, 4);
    io_write(0x0400001C, 0, 4);
    *words().open = 1;
    box_on_last_page(true);
    message_countdown_step();
    EXPECT_EQ(io_read(0x0400001C, 4), (0x45u << 16) | 0x123u) << "BG3's offset from the box's values";
    EXPECT_EQ(io_read(0x04000000, 4), 0x00011900u) << "engine A's layer bits";
    // A chained message leaves the display alone.
    io_write(0x0400001C, 0, 4);
    *words().chain = 1;
    *words().countdown = 10;
    message_countdown_step();
    EXPECT_EQ(io_read(0x0400001C, 4), 0u);
}

// The save question opened by StartMessageBox and chained: it saves once,
// counts 60 frames to its done flag, then its close opens the answer, which
// counts down without saving; the answer's close ends the chain.
TEST_F(MessageCountdown, TheSaveQuestionThenItsAnswer) {
    StartMessageBox(u16(kSaveQuestionMessage));
    ASSERT_EQ(text_state().id, kSaveQuestionMessage);
    ASSERT_EQ(*words().open, 1);
    ASSERT_EQ(*words().countdown, kSaveCountdownStart);
    *words().chain = 1;
    ASSERT_EQ(message_box_state().state, kMessageLastPage) << "the one page of the empty message waits";
    int frames_to_done = 0;
    for (int f = 1; f <= 100 && !*words().done; ++f) {
        message_countdown_step();
        frames_to_done = f;
    }
    EXPECT_EQ(frames_to_done, 60);
    EXPECT_EQ(g_saves, 1);
    for (int f = 0; f < 5; ++f) message_countdown_step();
    EXPECT_EQ(*words().countdown, 0) << "it stays at 0";
    box_on_last_page(false);
    message_countdown_step();
    EXPECT_EQ(text_state().id, kSavedMessage);
    EXPECT_EQ(*words().open, 1) << "the answer's box is open";
    EXPECT_EQ(*words().countdown, kSaveCountdownStart);
    EXPECT_EQ(*words().chain, 1);
    *words().done = 0;
    ASSERT_EQ(message_box_state().state, kMessageLastPage) << "the answer's one page waits";
    for (int f = 0; f < 60; ++f) message_countdown_step();
    EXPECT_EQ(*words().done, 1);
    EXPECT_EQ(g_saves, 1) << "the answer does not save";
    box_on_last_page(false);
    message_countdown_step();
    EXPECT_EQ(*words().chain, 0);
    EXPECT_EQ(*words().open, 0);
    const int steps = g_steps;
    message_countdown_step();
    EXPECT_EQ(g_steps, steps) << "the shut box is not stepped";
}

}  // namespace
