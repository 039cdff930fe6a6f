// What the versus entry's states leave in the text layers, printed by the
// message-box printer on a synthetic bank: the join screen's caption and the
// host's name row, the questions with their two captions under the buttons,
// the control modes' text and captions, and the results' name rows of every
// player; and the control mode taken into the player's own controller record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_box_printer.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"
#include "tests/src/versus/entry/entry_fixture.h"
#include "platform/low_stack.h"
#include "tests/support/printer_bank.h"
#include "tests/support/thread_child.h"

namespace vs_texts {

using namespace vs_test;

constexpr u16 kBlank = 767;
constexpr u16 kKeyA = 0x01, kSelect = 0x04, kDown = 0x80;

// Every message of the bank: three glyphs on one line.
std::vector<u8> synthetic_bank() {
    std::vector<PrinterBankMessage> messages;
    for (int i = 0; i < 40; ++i) messages.push_back({{1, 2, 3, 255, 253}, 24, 1});
    return build_printer_bank(messages);
}

u16* sub_map() { return reinterpret_cast<u16*>(static_cast<std::uintptr_t>(G2S::GetBG0ScrPtr())); }

// The map entries of a range that differ from the blank tile.
std::vector<int> written(const u16* map, int from, int to) {
    std::vector<int> at;
    for (int i = from; i < to; ++i)
        if (map[i] != kBlank) at.push_back(i);
    return at;
}

// A name row: 12 entries numbered from `first`, the row below from first + 12.
void expect_name_row(const u16* map, int column, const std::string& what) {
    const u16 first = map[column];
    EXPECT_GE(first, 512) << what;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(map[column + i], first + i) << what << ", entry " << i;
        EXPECT_EQ(map[column + 32 + i], first + 12 + i) << what << ", lower entry " << i;
    }
}

class VsEntryTexts : public ::testing::Test {
protected:
    void SetUp() override {
        drop_scene_data();
        use_printer_bank(synthetic_bank());
        reset_world(1);
        VsSetupDisplay();
        std::memset(&printer_words(), 0, sizeof(PrinterWords));
        printer_words().message = -1;
    }
    void TearDown() override {
        use_printer_bank({});
        reset_world(1);
    }
};

TEST_F(VsEntryTexts, TheJoinScreenShowsItsCaptionUnderTheButtonAndTheHostsNameRow) {
    Console host = console(0, kVsMenuScene, 0);
    std::fill(sub_map(), sub_map() + 1024, u16(0x1234));
    enter(host, kVsJoinScreen);
    const u16* map = sub_map();
    expect_name_row(map, 0, "the host's name row");
    // The caption is centred in the button's rows (20 and 21), nothing else.
    const std::vector<int> caption = written(map, 640, 704);
    ASSERT_FALSE(caption.empty()) << "message 24 under the button";
    EXPECT_EQ(caption.front() - 640 + caption.back() - 640 - 32, 31) << "centred in the row";
    EXPECT_TRUE(written(map, 64, 640).empty()) << "the rest of the layer is cleared";
    EXPECT_TRUE(written(map, 704, 1024).empty());
}

struct QuestionCase {
    const char* name;
    u16 profile;
    int state;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }
const QuestionCase kQuestions[] = {
    {"the one-player question", kVsMenuScene, kVsOnePlayerQuestion},
    {"the menu's quit question", kVsMenuScene, kVsQuitQuestion},
    {"the results' quit question", kVsResultsScene, kVsQuitQuestion},
};
class VsEntryQuestions : public VsEntryTexts, public ::testing::WithParamInterface<QuestionCase> {};
INSTANTIATE_TEST_SUITE_P(Each, VsEntryQuestions, ::testing::ValuesIn(kQuestions));

// The two captions stand under the two buttons at x 80 and 176 (tiles 5-14
// and 17-26 of rows 20 and 21), the question from row 8.
TEST_P(VsEntryQuestions, TheQuestionAndTheCaptionsOfItsTwoButtons) {
    Console host = console(0, GetParam().profile, 0);
    std::fill(sub_map(), sub_map() + 1024, u16(0x1234));
    enter(host, GetParam().state);
    const u16* map = sub_map();
    const std::vector<int> left = written(map, 640 + 5, 640 + 15), right = written(map, 640 + 17, 640 + 27);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(left.front() - 645 + left.back() - 645, 9) << "centred under the left button";
    EXPECT_EQ(right.front() - 657 + right.back() - 657, 9) << "centred under the right button";
    EXPECT_TRUE(written(map, 640, 645).empty());
    EXPECT_TRUE(written(map, 655, 657).empty());
    EXPECT_TRUE(written(map, 667, 672).empty());
    EXPECT_FALSE(written(map, 256, 288).empty()) << "the question's row";
    EXPECT_TRUE(written(map, 0, 256).empty()) << "nothing above it";
}

TEST_F(VsEntryTexts, TheControlModesPrintTheirTextCaptionsAndTheButtonsCaption) {
    Console host = console(0, kVsMenuScene, 0);
    std::fill(sub_map(), sub_map() + 1024, u16(0x1234));
    enter(host, kVsControlModes);
    const u16* map = sub_map();
    EXPECT_FALSE(written(map, 192, 224).empty()) << "the text from entry 207's row";
    EXPECT_FALSE(written(map, 399, 404).empty()) << "the first caption";
    EXPECT_FALSE(written(map, 407, 412).empty()) << "the second caption";
    EXPECT_FALSE(written(map, 640, 672).empty()) << "the button's caption";
    EXPECT_TRUE(written(map, 0, 192).empty()) << "the layer was cleared";
}

// A mode touched or confirmed once is highlighted; confirmed again, or with
// Select, it is taken: into the current mode and the local player's
// controller record (no other player's).
struct ModeCase {
    const char* name;
    int player;
    std::vector<u16> keys;  // one frame each
    u8 mode;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
class VsEntryModes : public VsEntryTexts, public ::testing::WithParamInterface<ModeCase> {};
const ModeCase kModes[] = {
    {"the host takes mode 2 with Select", 0, {kDown, kDown, kKeyA, kSelect}, 2},
    {"a child takes mode 1 by confirming it twice", 1, {kDown, kKeyA, kKeyA}, 1},
    {"the host keeps mode 0 with Select", 0, {kSelect}, 0},
};
INSTANTIATE_TEST_SUITE_P(Each, VsEntryModes, ::testing::ValuesIn(kModes));

TEST_P(VsEntryModes, TheModeTakenGoesIntoThePlayersControllerRecord) {
    const ModeCase& c = GetParam();
    reset_world(2);
    for (int p = 0; p < 4; ++p) {
        u8* record = PlayerTable_GameRecord(p);
        ASSERT_NE(record, nullptr);
        std::memset(record, 0, 24);
        record[offsetof(ControllerRecord, controlMode)] = 0x77;
    }
    Console k = console(c.player, kVsMenuScene, 0);
    enter(k, kVsControlModes);
    // The player's published byte 4 before: other bits set, a mode that is
    // none of the three.
    game_player_record(c.player)[4] = 0xF3;
    for (size_t i = 0; i < c.keys.size(); ++i) {
        if (i + 1 == c.keys.size())
            EXPECT_EQ(PlayerTable_GameRecord(c.player)[offsetof(ControllerRecord, controlMode)], 0x77)
                << "nothing is taken before the last key";
        press(c.player, c.keys[i]);
        frame(&k, 1);
        release_input();
    }
    EXPECT_EQ(*vs_globals().controlMode, c.mode);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(PlayerTable_GameRecord(p)[offsetof(ControllerRecord, controlMode)], p == c.player ? c.mode : 0x77)
            << "player " << p;
    EXPECT_EQ(k.scene->cursor, 3);
    EXPECT_EQ(flag_byte(c.player, 4), 0xF0 | c.mode) << "the mode taken is published to the others in byte 4";
    EXPECT_EQ(GetPlayerFlagBits4(c.player), c.mode);
}

// The results' set-up writes a name row for every player above its panel on
// the upper screen, and the results state the local player's on the lower one;
// in a child process, since the set-up reaches the sound and file layers once.
struct RowsCase {
    int players;
    std::vector<int> columns;  // by ordinal
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.players << " players"; }
class VsResultsRows : public VsEntryTexts, public ::testing::WithParamInterface<RowsCase> {};
INSTANTIATE_TEST_SUITE_P(Each, VsResultsRows,
                         ::testing::Values(RowsCase{2, {293, 517}}, RowsCase{3, {229, 421, 613}},
                                           RowsCase{4, {165, 325, 485, 645}}));

struct RowsRecord {
    s32 result;
    u16 upper[1024];
    u16 lower[1024];
};
int g_players;

TEST_P(VsResultsRows, EveryPlayersNameRowOverItsPanelAndTheLocalOnesBelow) {
    RowsRecord r{};
    g_players = GetParam().players;
    const ChildRun run = run_in_child({}, r, [](RowsRecord& rec) {
        reset_world(g_players);
        local_player_index_set(1);
        static Console k;
        k = console(1, kVsResultsScene, 0);
        VsSetupDisplay();
        std::fill_n(reinterpret_cast<u16*>(static_cast<std::uintptr_t>(G2::GetBG3ScrPtr())), 1024, kBlank);
        rec.result = run_on_low_stack(64 * 1024, [](void*) { return dScEntry_c_InitResources(k.scene); }, nullptr);
        std::memcpy(rec.upper, reinterpret_cast<const u16*>(static_cast<std::uintptr_t>(G2::GetBG3ScrPtr())),
                    sizeof rec.upper);
        std::memcpy(rec.lower, sub_map(), sizeof rec.lower);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.result, 1);
    std::vector<bool> row(1024, false);
    for (size_t k = 0; k < GetParam().columns.size(); ++k) {
        const int at = GetParam().columns[k];
        expect_name_row(r.upper, at, "ordinal " + std::to_string(k));
        for (int i = 0; i < 12; ++i) row[at + i] = row[at + 32 + i] = true;
    }
    for (int i = 0; i < 1024; ++i)
        if (!row[i]) EXPECT_EQ(r.upper[i], kBlank) << "upper entry " << i;
    expect_name_row(r.lower, 64, "the local player's row");
}

// The options print the blocks of the sound output mode's texts: the first
// text of each mode comes from the scene's data; here only mode 1's texts
// (20-26) have glyphs, so only its blocks show. Cycling the mode with the
// right arrow prints the new mode's. Without the data nothing is printed.
std::vector<u8> option_bank() {
    std::vector<PrinterBankMessage> messages;
    for (int i = 0; i < 40; ++i)
        messages.push_back(i >= 20 && i <= 26 ? PrinterBankMessage{{1, 2, 3, 255, 253}, 24, 1}
                                              : PrinterBankMessage{{255, 253}, 0, 1});
    return build_printer_bank(messages);
}
constexpr u16 kOptionMessages[3] = {10, 20, 30};

TEST_F(VsEntryTexts, TheOptionsPrintTheBlocksOfTheSoundOutputModesTexts) {
    use_printer_bank(option_bank());
    VsEntrySceneData options{};
    options.optionMessages = kOptionMessages;
    use_scene_data(options);
    for (u32 mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        Sound::SetOutputMode(mode);
        Console host = console(0, kVsMenuScene, 0);
        std::fill(sub_map(), sub_map() + 1024, u16(0x1234));
        u16* upper = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(G2::GetBG2ScrPtr()));
        std::fill(upper, upper + 1024, u16(0));
        enter(host, kVsOptions);
        const u16* map = sub_map();
        EXPECT_EQ(map[0], kBlank) << "the blocks clear the layer";
        EXPECT_FALSE(written(map, 160, 224).empty()) << "the second text's rows at 169";
        EXPECT_FALSE(written(map, 320, 384).empty()) << "the fourth's at 329";
        // A centred text takes as many tiles as its glyphs: only mode 1's show.
        EXPECT_EQ(!written(map, 640, 704).empty(), mode == 1) << "the last text centred at 640";
        EXPECT_EQ(upper[16] >= 640 && upper[16] < 700, mode == 1) << "the first text centred on the main BG2 map";
    }
    Sound::SetOutputMode(0);
    Console host = console(0, kVsMenuScene, 0);
    enter(host, kVsOptions);
    ASSERT_TRUE(written(sub_map(), 640, 704).empty());
    touch(0, 244, 56, true);  // the right arrow
    frame(&host, 1);
    release_input();
    EXPECT_EQ(Sound::GetOutputMode(), 1u);
    EXPECT_FALSE(written(sub_map(), 640, 704).empty()) << "mode 1's texts after the arrow";
    Sound::SetOutputMode(0);

    drop_scene_data();
    Console plain = console(0, kVsMenuScene, 0);
    std::fill(sub_map(), sub_map() + 1024, u16(0x1234));
    enter(plain, kVsOptions);
    EXPECT_EQ(sub_map()[169], 0x1234) << "no texts without the scene's data";
}

TEST_F(VsEntryTexts, AModeForAPlayerWithoutARecordTouchesNoRecord) {
    u8 before[4][24];
    for (int p = 0; p < 4; ++p) std::memcpy(before[p], PlayerTable_GameRecord(p), 24);
    SetControlMode(4, 2);
    SetControlMode(-1, 2);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(std::memcmp(before[p], PlayerTable_GameRecord(p), 24), 0) << p;
}

}  // namespace vs_texts
