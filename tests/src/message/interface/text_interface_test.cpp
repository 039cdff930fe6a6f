// The text boxes' interface bytes read from their owners, linked as the
// program links them: the keys a player's console sends go through the input
// fan-out into the pad-state block, and the current player's newly pressed
// keys confirm a waiting yes/no box, by the save record's control scheme and
// the message system's confirm-mode byte; the VS-mode byte of the level words
// and the music's ducked flag shape the box that opens. Only the message file
// and the width tables (game data) are synthetic.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/shared_routines.h"
#include "src/framework/process_list.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/scenes/scenes_services.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/text_data.h"

namespace {

std::vector<u8> g_bank;
u8 g_widths[2][256];

// A bank of messages: the header (text base at 4, count at 8), the entry
// table at 16, the texts from 40 on.
std::vector<u8> make_bank(const std::vector<std::vector<u8>>& texts, u16 width, u8 lines) {
    std::vector<u8> b(40, 0);
    b[8] = u8(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const u32 offset = u32(b.size() - 40);
        u8* e = &b[16 + 8 * i];
        e[0] = u8(offset);
        e[1] = u8(offset >> 8);
        e[4] = u8(width);
        e[5] = u8(width >> 8);
        e[6] = lines;
        b.insert(b.end(), texts[i].begin(), texts[i].end());
    }
    return b;
}

constexpr u16 kA = 0x001, kSelect = 0x004, kStart = 0x008, kRight = 0x010, kR = 0x100, kX = 0x400;

// One frame of the received keys: slot i's console sends keys[i]; the fan-out
// writes the pad-state block as the frame loop's input step does.
void receive_keys(u16 slot0, u16 slot1) {
    mp_game_data().receive[0].keys = slot0;
    mp_game_data().receive[1].keys = slot1;
    comms_fanout_keys();
}

// Slot i's touch as its console sends it; the fan-out writes the touch records.
void receive_touch(int slot, bool down, u8 x, u8 y) {
    mp_game_data().receive[slot].touch = down ? 1 : 0;
    mp_game_data().receive[slot].stylus_x = x;
    mp_game_data().receive[slot].stylus_y = y;
    comms_fanout_touch();
}

ControllerRecord& controller_record(int player) {
    return *reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(player));
}

SaveFileRecord& save_record() { return *reinterpret_cast<SaveFileRecord*>(data_0209caa0()); }

}  // namespace

namespace {
// The two width tables, bound under their keys.
struct InterfaceTextTables {
    TestGameData data;
    InterfaceTextTables() { bind_text_tables(data, {{g_widths[0], g_widths[1]}, nullptr, nullptr, nullptr, 0, nullptr, nullptr}); }
} g_interface_text_tables;
}  // namespace

namespace {

struct TextInterfaceFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        for (int c = 0; c < 256; ++c) g_widths[0][c] = g_widths[1][c] = 6;
        mp_frame_step_reset_for_tests();
        fanout_reset_for_tests();
        SaveData::Reset(data_0209caa0());
        message_input_byte() = 0;
        game_level_words().versus_mode = 0;
        Sound::RestoreBgmVolume();
        game_current_player_index_set(1);
        // What the file select writes for every player when an adventure starts.
        for (int p = 0; p < 4; ++p) *game_player_health(p) = static_cast<s16>(0x0880);
        for (int p = 0; p < 4; ++p) controller_record(p) = ControllerRecord{};
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
    }
    void TearDown() override {
        mp_frame_step_reset_for_tests();
        fanout_reset_for_tests();
        game_current_player_index_set(0);
        game_level_words().versus_mode = 0;
        message_input_byte() = 0;
        Sound::RestoreBgmVolume();
    }
};

// A yes/no question waits at its two-way choice; another player's A leaves it
// waiting, the current player's new A answers it with the cursor's choice.
TEST_F(TextInterfaceFixture, TheCurrentPlayersNewAAnswersAWaitingQuestion) {
    g_bank = make_bank({{10, 11, 254, 5, 2, 0, 1, 12, 255}}, 64, 1);
    publish_message_bank(g_bank);
    StartMessageBox(0);
    MessageBoxState& s = message_box_state();
    ASSERT_EQ(s.state, 4) << "the question waits at its choice";

    receive_keys(0, 0);
    message_box_next(nullptr);
    EXPECT_EQ(s.answered, 0) << "no key";

    receive_keys(kA, 0);
    message_box_next(nullptr);
    EXPECT_EQ(s.answered, 0) << "player 0's A, while player 1 is the current player";

    receive_keys(kA, kA);
    message_box_next(nullptr);
    EXPECT_EQ(s.answered, 1) << "the current player's new A";
    EXPECT_EQ(s.answer, 1);
}

// The advance test, frame by frame through the fan-out: a key confirms on the
// frame it is newly pressed and not while it is held; which keys confirm is
// the save record's control scheme, and only Select and Start while the
// confirm-mode byte is set (as the game over sets it).
TEST_F(TextInterfaceFixture, TheAdvanceKeysAreTheCurrentPlayersNewKeysByTheSavedScheme) {
    struct Case {
        u8 scheme, confirmMode;
        u16 keys;
        u32 advances;
    };
    const Case cases[] = {
        {0, 0, kA, 1},      {0, 0, kX, 0},     {1, 0, kX, 1},     {1, 0, kRight, 0}, {2, 0, kRight, 1},
        {2, 0, kR, 0},      {3, 0, kA, 0},     {0, 1, kA, 0},     {0, 1, kStart, 1}, {0, 1, kSelect, 1},
        {2, 1, kRight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << int(c.scheme) << " confirm mode " << int(c.confirmMode)
                                        << " keys " << c.keys);
        save_record().controlScheme = c.scheme;
        message_input_byte() = c.confirmMode;
        receive_keys(0, 0);
        EXPECT_EQ(Message::CheckAdvanceInput(), 0u) << "no key";
        receive_keys(0, c.keys);
        EXPECT_EQ(Message::CheckAdvanceInput(), c.advances) << "the new press";
        receive_keys(0, c.keys);
        EXPECT_EQ(Message::CheckAdvanceInput(), 0u) << "the same key held";
        receive_keys(c.keys, 0);
        EXPECT_EQ(Message::CheckAdvanceInput(), 0u) << "another player's key";
    }
}

// The VS-mode byte of the level words places the main box: at the side in
// adventure, centred in a versus match, low in a scripted entry; the music's
// ducked flag and the scripted entry keep a box from ducking the music.
TEST_F(TextInterfaceFixture, TheLevelsVersusModeAndTheMusicsDuckShapeTheBox) {
    g_bank = make_bank({{10, 11, 255}}, 64, 2);  // 8 tiles
    publish_message_bank(g_bank);
    struct Case {
        u8 versusMode;
        u8 boxX, boxY;
    };
    const Case cases[] = {{0, 16, 100}, {1, ((30 - 8) / 2) * 8, 92 - 16}, {2, ((30 - 8) / 2) * 8, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.versusMode));
        game_level_words().versus_mode = c.versusMode;
        Message::Open(0);
        EXPECT_EQ(text_state().boxX, c.boxX);
        EXPECT_EQ(text_state().boxY, c.boxY);
    }
    // The save record's centred-layout bit does what a versus match does.
    game_level_words().versus_mode = 0;
    save_record().unlockWord |= 0x80;
    Message::Open(0);
    EXPECT_EQ(text_state().boxX, ((30 - 8) / 2) * 8);

    game_level_words().versus_mode = 0;
    EXPECT_TRUE(text_music_duck(100));
    Sound::DuckBgm();
    EXPECT_FALSE(text_music_duck(100)) << "the music is ducked already";
    Sound::RestoreBgmVolume();
    EXPECT_TRUE(text_music_duck(100));
    game_level_words().versus_mode = 2;
    EXPECT_FALSE(text_music_duck(100)) << "a scripted entry";
}

// A message of four lines in a box of two waits at its first page's end; the
// current player's new A turns the page (another player's A, a held A, a
// player whose status does not let it advance the box and a versus box do
// not), and on the last page the same key closes the box.
TEST_F(TextInterfaceFixture, TheCurrentPlayersNewATurnsThePageAndClosesTheLastPage) {
    g_bank = make_bank({{1, 2, 253, 3, 4, 253, 5, 6, 253, 7, 8, 255}}, 64, 2);
    publish_message_bank(g_bank);
    StartMessageBox(0);
    MessageBoxState& s = message_box_state();
    ASSERT_EQ(s.state, 7) << "the first page waits at its end";
    const u32 pages = s.page_count;

    struct Blocked {
        const char* why;
        u16 slot0, slot1;
        u16 status;
        u8 versusMode;
    };
    const Blocked blocked[] = {
        {"no key", 0, 0, 0x0880, 0},
        {"another player's A", kA, 0, 0x0880, 0},
        {"status bit 7 clear", 0, kA, 0x0800, 0},
        {"a versus box", 0, kA, 0x0880, 2},
    };
    for (const Blocked& b : blocked) {
        SCOPED_TRACE(b.why);
        *game_player_health(1) = static_cast<s16>(b.status);
        game_level_words().versus_mode = b.versusMode;
        receive_keys(0, 0);
        receive_keys(b.slot0, b.slot1);
        message_box_next(nullptr);
        EXPECT_EQ(s.state, 7);
        EXPECT_EQ(s.page_count, pages);
    }
    *game_player_health(1) = static_cast<s16>(0x0880);
    game_level_words().versus_mode = 0;

    receive_keys(0, 0);
    receive_keys(0, kA);
    message_box_next(nullptr);
    ASSERT_EQ(s.state, 1) << "the current player's new A turns the page";
    EXPECT_EQ(s.page_count, pages + 1);
    EXPECT_EQ(s.new_page, 1);

    int steps = 0;
    while (s.state < 4 && ++steps < 200) message_box_next(nullptr);
    ASSERT_EQ(s.state, 8) << "the second page is the last";

    receive_keys(0, kA);
    message_box_next(nullptr);
    EXPECT_EQ(s.state, 8) << "A held since the last page turned";
    receive_keys(0, 0);
    receive_keys(0, kA);
    message_box_next(nullptr);
    EXPECT_EQ(s.state, 9) << "a new A closes the box";
    EXPECT_EQ(s.answered, 1);
}

// The step's words are the current player's: its controller record's stick
// and control mode, its new console keys and its touch through the fan-out,
// its status word's low byte; and the level's versus byte and the game's
// clocks. A second player's words, all different, never show.
TEST_F(TextInterfaceFixture, TheBoxReadsTheCurrentPlayersWordsAndTheGamesClocks) {
    for (int p = 0; p < 2; ++p) {
        ControllerRecord& r = controller_record(p);
        r.stickX = static_cast<s16>(p == 1 ? 129 : -3000);
        r.stickY = static_cast<s16>(p == 1 ? -129 : 3000);
        r.controlMode = static_cast<u8>(p == 1 ? 2 : 0);
    }
    *game_player_health(0) = static_cast<s16>(0x0800);
    *game_player_health(1) = static_cast<s16>(0x08C1);
    game_level_words().versus_mode = 1;
    const u32 kept_counter = game_frame_counter(), kept_step = game_frame_step_word();
    game_frame_counter() = 1234;
    game_frame_step_word() = 2;
    receive_keys(0x20, 0);
    receive_keys(0x10, 0x40);
    receive_touch(0, false, 0, 0);
    receive_touch(1, true, 40, 77);

    MessageBoxInput in = message_box_input();
    EXPECT_EQ(in.stick_x, 129);
    EXPECT_EQ(in.stick_y, -129);
    EXPECT_EQ(in.control_mode, 2);
    EXPECT_EQ(in.pressed, 0x40) << "the new console keys, direction bits kept";
    EXPECT_EQ(in.touching, 1);
    EXPECT_EQ(in.just_touched, 1);
    EXPECT_EQ(in.touch_y, 77);
    EXPECT_EQ(in.player_status, 0xC1);
    EXPECT_EQ(in.versus_mode, 1);
    EXPECT_EQ(in.frame_counter, 1234u);
    EXPECT_EQ(in.frame_step, 2u);

    receive_touch(1, true, 40, 80);
    in = message_box_input();
    EXPECT_EQ(in.just_touched, 0) << "a held touch";
    EXPECT_EQ(in.touch_y, 80);
    receive_touch(1, false, 40, 80);
    in = message_box_input();
    EXPECT_EQ(in.touching, 0);
    EXPECT_EQ(in.just_touched, 0) << "the release is no new touch";

    // Player 0 made current: its words.
    game_current_player_index_set(0);
    in = message_box_input();
    EXPECT_EQ(in.stick_x, -3000);
    EXPECT_EQ(in.control_mode, 0);
    EXPECT_EQ(in.player_status, 0x00);
    game_level_words().versus_mode = 0;
    game_frame_counter() = kept_counter;
    game_frame_step_word() = kept_step;
}

// A yes/no question across: the current player's stick beyond 128 picks a
// side (128 itself does not); within it, a new Left or Right flips the choice
// only in control mode 0.
TEST_F(TextInterfaceFixture, TheCurrentPlayersStickAndControlModeMoveAQuestionsCursor) {
    g_bank = make_bank({{10, 11, 254, 5, 2, 0, 1, 12, 255}}, 64, 1);
    publish_message_bank(g_bank);
    StartMessageBox(0);
    MessageBoxState& s = message_box_state();
    ASSERT_EQ(s.state, 4);
    ControllerRecord& r = controller_record(1);
    struct Step {
        s16 stickX;
        u8 controlMode;
        u16 keys;
        u8 choice;
    };
    const Step steps[] = {
        {128, 0, 0, 0}, {129, 0, 0, 1}, {-128, 0, 0, 1}, {-129, 0, 0, 0},
        {0, 0, 0x10, 1}, {0, 1, 0x20, 1}, {0, 0, 0x20, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "stick " << st.stickX << " mode " << int(st.controlMode) << " keys " << st.keys);
        r.stickX = st.stickX;
        r.controlMode = st.controlMode;
        controller_record(0).stickX = 4096;  // another player's stick never moves it
        receive_keys(0, 0);
        receive_keys(0, st.keys);
        message_box_next(nullptr);
        EXPECT_EQ(s.answered, 0);
        EXPECT_EQ(s.choice, st.choice);
    }
}

// A three-way choice follows the current player's stylus through the touch
// fan-out: the first frame of a touch anchors it, the travel below the anchor
// picks the choice; another player's stylus moves nothing.
TEST_F(TextInterfaceFixture, TheCurrentPlayersStylusMovesAThreeWayChoice) {
    g_bank = make_bank({{10, 254, 5, 2, 0, 2, 255}}, 64, 1);
    publish_message_bank(g_bank);
    StartMessageBox(0);
    MessageBoxState& s = message_box_state();
    ASSERT_EQ(s.state, 6);
    struct Step {
        int slot;
        bool down;
        u8 y;
        u8 choice;
    };
    const Step steps[] = {
        {1, true, 100, 0},  {1, true, 107, 0}, {1, true, 108, 1},  {1, true, 116, 2},
        {0, true, 90, 2},   {1, true, 114, 1}, {1, true, 106, 0},  {1, false, 106, 0},
        {0, true, 130, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "slot " << st.slot << " y " << int(st.y));
        receive_touch(st.slot, st.down, 50, st.y);
        message_box_next(nullptr);
        EXPECT_EQ(s.answered, 0);
        EXPECT_EQ(s.choice, st.choice);
    }
}

}  // namespace
