// What the versus entry's states leave in the text layers, printed by the
// message-box printer on a synthetic bank: the join screen's caption and the
// host's name row, the questions with their two captions under the buttons,
// the control modes' text and captions, and the results' name rows of every
// player; and the control mode taken into the player's own controller record.
#include <gtest/gtest.h>

#include <algorithm>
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

// The results show the winner's name on its line of the lower screen (the
// line's place is the scene's data): the local player's when it won, else the
// first winner's; with no winner the line is cleared. Every player's name
// has as many characters as its slot + 1, and every glyph of the font sheet
// is solid (16 pixels wide on an advance of 8), so the n characters of the
// shown name light 8n + 8 columns of the line.
constexpr u16 kWinnerLine[2] = {448, 128};
struct WinnerCase {
    const char* name;
    u8 stars[4];
    u16 points[4];
    int shown;  // -1: the line cleared
};
void PrintTo(const WinnerCase& c, std::ostream* os) { *os << c.name; }
class VsWinnerName : public VsEntryTexts, public ::testing::WithParamInterface<WinnerCase> {};
INSTANTIATE_TEST_SUITE_P(Each, VsWinnerName,
                         ::testing::Values(WinnerCase{"the local player won", {1, 3, 2, 0}, {0, 0, 0, 0}, 1},
                                           WinnerCase{"others won", {3, 1, 3, 0}, {5, 9, 5, 0}, 0},
                                           WinnerCase{"a tie broken by points", {3, 1, 3, 0}, {4, 9, 5, 0}, 2},
                                           WinnerCase{"no winner", {0, 0, 0, 0}, {0, 0, 0, 0}, -1}));

struct WinnerRecord {
    s32 result;
    u16 lower[1024];
    u8 tiles[0x4000];  // the lower text layer's characters from tile 512
    u8 nameIndex;
};
WinnerCase g_winner;

TEST_P(VsWinnerName, TheResultsShowTheWinnersNameOnItsLine) {
    WinnerRecord r{};
    g_winner = GetParam();
    const ChildRun run = run_in_child({}, r, [](WinnerRecord& rec) {
        reset_world(3);
        session_words().mode = 0;
        for (int p = 0; p < 4; ++p) {
            vs_globals().stars[p] = g_winner.stars[p];
            vs_globals().points[p] = g_winner.points[p];
            u8* name = session_words().names[p];
            std::memset(name, 0, kNameRecordBytes);
            name[1] = static_cast<u8>(p + 1);
            for (int i = 0; i <= p; ++i) name[2 + 2 * i] = static_cast<u8>('A' + i);
        }
        VsEntrySceneData d{};
        d.winnerNameLine = kWinnerLine;
        use_scene_data(d);
        local_player_index_set(1);
        static Console k;
        k = console(1, kVsResultsScene, 0);
        VsSetupDisplay();
        u8* sheet = reinterpret_cast<u8*>(static_cast<std::uintptr_t>(G2::GetBG3CharPtr() + 0x8000));
        std::memset(sheet, 0x11, 0x8000);
        std::fill_n(sub_map(), 1024, u16(0x1234));
        rec.result = run_on_low_stack(64 * 1024, [](void*) { return dScEntry_c_InitResources(k.scene); }, nullptr);
        std::memcpy(rec.lower, sub_map(), sizeof rec.lower);
        std::memcpy(rec.tiles, reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(G2S::GetBG0CharPtr() + 0x4000)),
                    sizeof rec.tiles);
        rec.nameIndex = printer_words().nameIndex;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.result, 1);
    const int at = kWinnerLine[0], tiles = kWinnerLine[1] / 8;
    expect_name_row(r.lower, 64, "the local player's row");
    if (GetParam().shown < 0) {
        for (int i = 0; i < tiles; ++i) {
            EXPECT_EQ(r.lower[at + i], kBlank) << "entry " << i;
            EXPECT_EQ(r.lower[at + 32 + i], kBlank) << "lower entry " << i;
        }
        return;
    }
    EXPECT_EQ(r.nameIndex, GetParam().shown);
    // The upper row's tiles as the map names them: its lit pixel columns.
    int lit = 0;
    for (int i = 0; i < tiles; ++i) {
        const int tile = r.lower[at + i] & 0x3FF;
        EXPECT_EQ(r.lower[at + 32 + i] & 0x3FF, tile + tiles) << "lower entry " << i;
        ASSERT_GE(tile, 512) << "entry " << i << " names a text tile";
        ASSERT_LT(tile, 1024);
        const u8* t = r.tiles + (tile - 512) * 32;
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            for (int y = 0; y < 8; ++y) on = on || ((t[y * 4 + x / 2] >> (x & 1 ? 4 : 0)) & 15);
            lit += on;
        }
    }
    EXPECT_EQ(lit, 8 * (GetParam().shown + 1) + 8) << "the shown name's glyphs";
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

// Leaving the scene switches its text off: no text is left on either screen's
// text layer, and the printer has no message to go on with, so a caller that
// steps it by its state (the level's message box) prints nothing of the
// entry's.
TEST_F(VsEntryTexts, LeavingTheSceneLeavesNoVersusTextAndNothingToPrint) {
    Console host = console(0, kVsMenuScene, 0);
    enter(host, kVsJoinScreen);
    u16* upper = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(G2::GetBG3ScrPtr()));
    TextBox::PrintPlayerRow(165, 0, true);
    TextBox::SetMessage(24);
    ASSERT_FALSE(written(sub_map(), 0, 1024).empty()) << "the join screen's texts";
    ASSERT_FALSE(written(upper, 0, 1024).empty()) << "a name row on the upper screen";
    EXPECT_EQ(dScEntry_c_CleanupResources(host.scene), 1);
    EXPECT_TRUE(written(sub_map(), 0, 1024).empty()) << "the lower text map blank";
    EXPECT_TRUE(written(upper, 0, 1024).empty()) << "the upper text map blank";
    const u8* sub_chars = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(G2S::GetBG0CharPtr() + 0x4000));
    const u8* main_chars = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(G2::GetBG3CharPtr() + 0x4000));
    EXPECT_EQ(std::count(sub_chars, sub_chars + 0x2000, 0), 0x2000) << "the lower text tiles cleared";
    EXPECT_EQ(std::count(main_chars, main_chars + 0x2000, 0), 0x2000) << "the upper text tiles cleared";
    EXPECT_EQ(printer_words().message, -1);
    EXPECT_EQ(TextBox::State(), kPrinterReady);
    TextBox::LayoutLine();
    EXPECT_EQ(printer_words().glyphCount, 0) << "no text of the entry's to lay out";
    EXPECT_EQ(TextBox::State(), kPrinterFinished);
}

// Every frame of the join screen the name rows of players 1-3 (their places
// are the scene's data) are cleared; the host's row and the caption stay. A
// place that does not fit the map is told and skipped; without the data the
// rows are none and nothing is cleared.
constexpr u16 kJoinRows[3] = {64, 128, 192};
constexpr u16 kDamagedJoinRows[3] = {64, 1000, 192};
TEST_F(VsEntryTexts, TheJoinScreenClearsTheNameRowsOfPlayers1To3) {
    struct Case {
        const char* name;
        const u16* rows;
        bool cleared[3];
    } const cases[] = {
        {"the rows of the data", kJoinRows, {true, true, true}},
        {"a row past the map", kDamagedJoinRows, {true, false, true}},
        {"no rows in the data", nullptr, {false, false, false}},
    };
    constexpr u16 kWrittenRows[3] = {64, 128, 192};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world(1);
        VsEntrySceneData d{};
        d.joinRows = c.rows;
        if (c.rows)
            use_scene_data(d);
        else
            drop_scene_data();
        Console host = console(0, kVsMenuScene, 0);
        enter(host, kVsJoinScreen);
        const std::vector<int> caption = written(sub_map(), 640, 704);
        for (int k = 0; k < 3; ++k) TextBox::PrintPlayerRow(kWrittenRows[k], static_cast<u32>(k + 1), false);
        frame(&host, 1);
        expect_name_row(sub_map(), 0, "the host's row");
        EXPECT_EQ(written(sub_map(), 640, 704), caption) << "the caption";
        for (int k = 0; k < 3; ++k) {
            const int at = kWrittenRows[k];
            EXPECT_EQ(written(sub_map(), at, at + 12).empty() && written(sub_map(), at + 32, at + 44).empty(),
                      c.cleared[k])
                << "player " << k + 1 << "'s row";
        }
    }
}

TEST_F(VsEntryTexts, AModeForAPlayerWithoutARecordTouchesNoRecord) {
    u8 before[4][24];
    for (int p = 0; p < 4; ++p) std::memcpy(before[p], PlayerTable_GameRecord(p), 24);
    SetControlMode(4, 2);
    SetControlMode(-1, 2);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(std::memcmp(before[p], PlayerTable_GameRecord(p), 24), 0) << p;
}

}  // namespace vs_texts
