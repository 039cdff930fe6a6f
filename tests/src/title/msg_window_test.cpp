// The message window and the text layers over synthetic game data: the
// window's opening, holding, auto-close and closing by message number, a
// message shown while another closes, the answer lock of the questions, the
// eased scale; glyphs at unaligned pens, at the right edge, in the icon
// colour, lines and alignments, numbers, the file letter and the message
// range table.
#include <gtest/gtest.h>

#include <cstring>

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/msg_window.h"
#include "src/title/text.h"
#include "tests/src/title/text_fixture.h"
#include "tests/src/title/title_fixture.h"


namespace title {
namespace {

using text_fixture::layer_pixel;

// Drives the message window step by step and reads the text layers back from memory, so timing and
// pixels are checked without a screen. Set-up binds the font, the three layers and the message
// file to the static text code, then creates the window with its camera. A typical test calls
// Show, steps until the state changes, and uses the count of non-zero layer bytes to tell whether
// text was printed. The record and font tests further down run on this same fixture through
// aliases, so a change to its set-up reaches them too.
struct MsgWindowTest : title_fixture::TitleTest {
    text_fixture::Data* d = nullptr;
    TitleCamera* camera = nullptr;

    void SetUp() override {
        TitleTest::SetUp();
        d = make<text_fixture::Data>();
        text_fixture::fill(d, text_fixture::window_strings());
        const TitleFile file = text_fixture::message_file(d);
        // The zero is the font's base glyph: character code 0 is the first glyph of the data. The
        // font test at the end binds again with base 2 and a shorter size.
        Text::Setup(d->font, sizeof(d->font), 0, d->layers[0], d->layers[1], d->layers[2], &file);
        camera = TitleCamera::New();
        camera->distance = 16 * 4096;
        MsgWindow::Init(camera, nullptr, 0);
        // The flags are reached through static calls and can outlast a test. Clearing them means
        // that a set flag 0, the answer lock, was set by the window under test.
        for (s32 i = 0; i < Engine::kFlagCount; ++i) Engine::ClearFlag(i);
    }
    void TearDown() override {
        // Runs against the order of SetUp: the window goes first, then the text binding, and the
        // base fixture last.
        MsgWindow::Delete();
        text_fixture::unbind();
        TitleTest::TearDown();
    }
    u32 set_pixels(u32 layer) const {
        // This counts non-zero bytes, and a byte holds two pixels, so two set pixels side by side
        // may count once. The result suits a comparison with zero, not an exact pixel count.
        u32 n = 0;
        for (u32 i = 0; i < Text::kLayerBytes; ++i) n += d->layers[layer][i] != 0;
        return n;
    }
    // Steps until the state changes; the number of steps taken.
    static u32 steps_until_state_leaves(u32 state, u32 limit = 1000) {
        // The step that makes the change is counted too. If the state never changes the loop ends
        // at the limit, so a comparison with the expected count fails instead of the test hanging.
        u32 n = 0;
        while (MsgWindow::State().state == state && n < limit) MsgWindow::Step(), ++n;
        return n;
    }
};

TEST_F(MsgWindowTest, EachNumberOpensPrintsFromTheThresholdAndHoldsOnlyTheNotices) {
    struct Case {
        u32 n;
        u32 after_open;  // state once open
        u32 columns, rows;
    };
    // State 1 is kHolding, which the notices pass through first; state 2 is kShown, which the
    // other messages reach directly.
    const Case cases[] = {{1, 1, 24, 11}, {2, 1, 24, 11}, {3, 2, 24, 8},  {5, 2, 24, 8},  {6, 1, 24, 11},
                          {7, 1, 24, 11}, {8, 1, 24, 11}, {9, 2, 25, 13}, {10, 2, 24, 8}, {12, 2, 25, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(MsgWindow::Show(c.n), d->ids[c.n]) << c.n;
        const MsgWindowState& w = MsgWindow::State();
        EXPECT_EQ(w.state, MsgWindowState::kOpening);
        EXPECT_EQ(w.columns, c.columns) << c.n;
        EXPECT_EQ(w.rows, c.rows) << c.n;
        // The map is stored by rows with the window's own width as stride, and the border tiles
        // count four per row of a frame picture: 0, 1, 2 on top, 4 and 6 at the sides, 8, 9, 10
        // below. Inside stands 0xFFFF. For 24 by 11, map[23] is 2, map[24] is 4, map[47] is 6,
        // map[240] is 8 and map[263] is 10.
        EXPECT_EQ(w.map[0], 0);
        EXPECT_EQ(w.map[1], 1);
        EXPECT_EQ(w.map[c.columns - 1], 2);
        EXPECT_EQ(w.map[c.columns], 4);
        EXPECT_EQ(w.map[c.columns + 1], 0xFFFF);
        EXPECT_EQ(w.map[2 * c.columns - 1], 6);
        EXPECT_EQ(w.map[(c.rows - 1) * c.columns], 8);
        EXPECT_EQ(w.map[(c.rows - 1) * c.columns + 1], 9);
        EXPECT_EQ(w.map[c.rows * c.columns - 1], 10);
        EXPECT_EQ(w.text_row, 8u);
        EXPECT_TRUE(Engine::GetFlag(0)) << "no item answers while the window opens";
        // Open amounts 0, 256, ... : the text goes in on the step that starts at 2816.
        for (u32 step = 0; step < 11; ++step) {
            MsgWindow::Step();
            EXPECT_EQ(set_pixels(0), 0u) << c.n << " step " << step;
        }
        // Eleven steps of 256 have brought the amount to 2816, so this twelfth step is the one
        // that prints.
        MsgWindow::Step();
        EXPECT_GT(set_pixels(0), 0u) << c.n;
        // Twelve steps have left the amount at 3072. Four more reach 4096 and the fifth finds the
        // window fully open and changes the state, 17 steps in all, as many as closing takes
        // below.
        EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kOpening), 5u) << c.n;
        EXPECT_EQ(w.state, c.after_open) << c.n;
        EXPECT_EQ(w.open, 4096);
        // A notice stays in the holding state for 60 steps before it counts as shown; the other
        // messages skip this.
        if (c.after_open == MsgWindowState::kHolding) {
            EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kHolding), 60u) << c.n;
            EXPECT_EQ(w.state, MsgWindowState::kShown);
        }
        EXPECT_TRUE(MsgWindow::IsShown());
        MsgWindow::Close();
        EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kClosing), 17u) << c.n;
        EXPECT_FALSE(MsgWindow::IsBusy());
        EXPECT_EQ(MsgWindow::Message(), 0u);
        EXPECT_EQ(set_pixels(0), 0u) << "the text is cleared on the way down";
        EXPECT_FALSE(Engine::GetFlag(0));
    }
}

TEST_F(MsgWindowTest, AMessageShownWhileAnotherClosesRestartsAndPrintsOnlyPastTheThreshold) {
    MsgWindow::Show(3);
    while (!MsgWindow::IsShown()) MsgWindow::Step();
    MsgWindow::Close();
    // Four of the seventeen closing steps are too few to reach the point where the text is
    // cleared, so the Show below meets a window that still carries message 3's text.
    for (int i = 0; i < 4; ++i) MsgWindow::Step();
    ASSERT_EQ(MsgWindow::State().state, MsgWindowState::kClosing);
    ASSERT_GT(set_pixels(0), 0u) << "still above the threshold: the old text stands";
    MsgWindow::Show(4);
    const MsgWindowState& w = MsgWindow::State();
    EXPECT_EQ(w.state, MsgWindowState::kOpening);
    // The new message does not take over the amount the closing window had. It starts from 0,
    // which is why another eleven steps without text follow.
    EXPECT_EQ(w.open, 0);
    EXPECT_EQ(w.message, 4u);
    EXPECT_EQ(set_pixels(0), 0u) << "the layer is cleared at once";
    for (int i = 0; i < 11; ++i) MsgWindow::Step();
    EXPECT_EQ(set_pixels(0), 0u);
    MsgWindow::Step();
    EXPECT_GT(set_pixels(0), 0u);
}

TEST_F(MsgWindowTest, QuestionsUnlockTheAnswersWhenShownAndAutoCloseCountsOnlyOnceShown) {
    // The times are indexed by message number and count steps in the shown state. Message 9 is a
    // question that is shown directly, message 1 a notice that is held first.
    d->close_times[9] = 5;
    d->close_times[1] = 3;
    MsgWindow::Show(9);
    steps_until_state_leaves(MsgWindowState::kOpening);
    // The step that ends the opening leaves the lock set; the first step taken in the shown state
    // releases it.
    EXPECT_TRUE(Engine::GetFlag(0));
    MsgWindow::Step();
    EXPECT_FALSE(Engine::GetFlag(0)) << "yes and no may be pressed";
    // The step above already used one of the five shown frames, so four remain.
    EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kShown), 4u) << "closed on its fifth shown frame";
    EXPECT_EQ(MsgWindow::State().state, MsgWindowState::kClosing);
    MsgWindow::Step();
    EXPECT_TRUE(Engine::GetFlag(0)) << "locked again while it closes";

    // Message 9 is still closing here, so this Show also restarts the window.
    MsgWindow::Show(1);
    steps_until_state_leaves(MsgWindowState::kOpening);
    EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kHolding), 60u) << "no auto-close while held";
    // The 60 held steps took nothing from the close time: all three frames are still to run. No
    // shown step was taken beforehand, so the count is the full 3, unlike the 4 of 5 above.
    EXPECT_EQ(steps_until_state_leaves(MsgWindowState::kShown), 3u);
}

TEST_F(MsgWindowTest, BothBillboardsScaleByTheEasedOpenAmount) {
    MsgWindow::Show(10);
    const MsgWindowState& w = MsgWindow::State();
    // Twenty steps are more than the 17 that opening takes, so the loop also covers the window at
    // rest.
    for (int i = 0; i < 20; ++i) {
        MsgWindow::Step();
        const s64 open = w.open;
        // The curve rises fast and flattens at the end: an open amount of 256 gives 496, 2048
        // gives 3072 and 4096 gives 4096. Both billboards must use the same value or the text
        // would drift out of its frame.
        EXPECT_EQ(w.frame->scale_x, static_cast<fx32>(open * (8192 - open) / 4096));
        EXPECT_EQ(w.text->scale_y, w.frame->scale_x);
    }
    EXPECT_EQ(w.frame->scale_x, 4096);
    EXPECT_EQ(w.frame->width, 190) << "the frame two pixels inside the text";
    EXPECT_EQ(w.text->width, 192);
    // Number 0 still returns its id from the message file, but the window keeps message 10.
    EXPECT_EQ(MsgWindow::Show(0), d->ids[0]);
    EXPECT_EQ(w.message, 10u) << "number 0 opens nothing";
}

TEST_F(MsgWindowTest, GlyphsGoInAtThePenKeepingWhatLiesBeforeIt) {
    struct Case {
        s32 x;
        u8 code;
        bool drawn;
        u32 colour;
    };
    // Pen 248 is the last that fits 8 pixels into the 256 of a row. At 250 and at -2 part of the
    // glyph would fall outside, so the whole glyph is left out. Codes 240 and 238 are icons and
    // take colour 13 whatever colour the pen holds.
    const Case cases[] = {{3, 7, true, 15}, {16, 8, true, 15}, {248, 9, true, 15}, {250, 10, false, 15},
                          {100, 240, true, 13}, {120, 238, true, 13}, {-2, 11, false, 15}};
    for (const Case& c : cases) {
        Text::ClearLayer(1);
        // A row of colour 2 pixels the glyph overwrites from the pen on.
        for (u32 i = 0; i < 32 * 32; ++i) d->layers[1][i] = 0x22;
        // This is a reference to the text code's own pen, so the advance made by Glyph can be read
        // from it afterwards.
        Text::Pen& pen = Text::State();
        pen = Text::Pen{c.x, 0, 15};
        Text::Glyph(1, c.code);
        EXPECT_EQ(pen.x, c.x + 8) << "the pen advances by the width";
        for (u32 r = 0; r < 16; ++r)
            for (s32 x = c.x - 4; x < c.x + 12; ++x) {
                if (x < 0 || x >= 256) continue;
                // Left of the pen this wraps to a huge number, which does no harm because k is
                // used just for pixels inside the glyph.
                const u32 k = static_cast<u32>(x - c.x);
                const bool inside = c.drawn && x >= c.x && x < c.x + 8;
                const u32 under = r < 8 ? 2 : 0;
                // Within its 8 columns a glyph also writes its unset pixels, as 0, so the old
                // colour 2 must be gone there. Outside them the background must survive, even
                // where the glyph shares a byte or tile with it.
                const u32 want = inside ? (text_fixture::glyph_pixel(c.code, k, r) ? c.colour : 0) : under;
                ASSERT_EQ(layer_pixel(d->layers[1], static_cast<u32>(x), r), want)
                    << "glyph " << int(c.code) << " at " << c.x << ": pixel (" << x << ", " << r << ")";
            }
    }
    Text::State() = Text::Pen{40, 2, 15};
    Text::Glyph(1, Text::kNarrowSpace);
    EXPECT_EQ(Text::State().x, 44);
}

TEST_F(MsgWindowTest, LinesAlignOnThePenAndAnEmptyStringMovesNothing) {
    const u8 empty[] = {Text::kStringEnd};
    Text::State() = Text::Pen{77, 3, 15};
    Text::Print(2, empty, 0);
    EXPECT_EQ(Text::State().x, 77);
    EXPECT_EQ(Text::State().row, 3);
    EXPECT_EQ(set_pixels(2), 0u);
    // "5 6 6" is 5 + 8 + 8 = 21 wide; the second line "6" is 8 wide.
    const u8 two_lines[] = {5, 6, 6, Text::kLineEnd, 6, Text::kStringEnd};
    struct Case {
        u32 alignment;
        s32 first_x, second_x;
    };
    // Alignment 0 centres on the pen, 1 starts at it and 2 ends at it. Half of 21 is cut to 10, so
    // the centred first line starts at 90. Each line is measured on its own, which puts the second
    // at 96.
    const Case cases[] = {{0, 100 - 10, 100 - 4}, {1, 100, 100}, {2, 100 - 21, 100 - 8}};
    for (const Case& c : cases) {
        Text::ClearLayer(2);
        Text::State() = Text::Pen{100, 4, 15};
        Text::Print(2, two_lines, c.alignment);
        EXPECT_EQ(Text::State().row, 6);
        EXPECT_EQ(Text::State().x, c.second_x + 8);
        // Each line's first glyph where the alignment puts it (glyph 5 has pixel (0, 0) set, glyph 6 pixel (1, 0)).
        EXPECT_EQ(layer_pixel(d->layers[2], static_cast<u32>(c.first_x), 32), 15u) << c.alignment;
        EXPECT_EQ(layer_pixel(d->layers[2], static_cast<u32>(c.first_x) - 1, 32), 0u) << c.alignment;
        EXPECT_EQ(layer_pixel(d->layers[2], static_cast<u32>(c.second_x) + 1, 48), 15u) << c.alignment;
        EXPECT_EQ(layer_pixel(d->layers[2], static_cast<u32>(c.second_x) - 1, 48), 0u) << c.alignment;
    }
}

TEST_F(MsgWindowTest, NumbersFileLettersAndMessageIdsFollowTheirTables) {
    struct Case {
        u32 value;
        s32 advance;
    };
    // Each digit advances the pen by 7: zero still prints one digit, and 305 keeps its inner zero,
    // giving 3 * 7 = 21.
    for (const Case& c : {Case{0, 7}, Case{7, 7}, Case{42, 14}, Case{305, 21}}) {
        Text::State() = Text::Pen{10, 0, 15};
        Text::Number(0, c.value);
        EXPECT_EQ(Text::State().x, 10 + c.advance) << c.value;
    }
    Text::State() = Text::Pen{10, 0, 15};
    Text::FileLetter(0, 1);
    // Message 8035 (index 84) is three glyphs of 8, then 4 pixels, then letter glyph 41.
    EXPECT_EQ(Text::State().x, 10 + 24 + 4 + 8);
    Text::State() = Text::Pen{10, 0, 15};
    Text::FileLetter(0, -1);
    EXPECT_EQ(Text::State().x, 10 + 24 + 4 + 5 * 8) << "five placeholder glyphs";
    EXPECT_EQ(MessageIdToIndex(1), 0);
    EXPECT_EQ(MessageIdToIndex(49), 48);
    // Ids from 8000 continue at index 49, so 8017 gives 49 + 17 = 66.
    EXPECT_EQ(MessageIdToIndex(8017), 66);
    EXPECT_EQ(MessageIdToIndex(8100), 49) << "past the last range: its base plus the distance from its end";
    // The range ends at 8100, so 8130 gives 49 + 30 = 79, the same index as 8030. An index alone
    // does not show that the id was inside a range.
    EXPECT_EQ(MessageIdToIndex(8130), 79);
}

TEST_F(MsgWindowTest, TheOptionsPageShowsTheSoundChoiceAndThePowerPairInTheirColours) {
    u8 summary[16] = {};
    summary[8] = 2;  // sound choice 2: message 8012
    summary[9] = 1;  // power on: 8017 bright
    Text::DrawOptions(summary);
    // 8017 centred at 140 on row 10 in colour 11, 8018 at 204 in colour 12.
    u32 eleven = 0, twelve = 0;
    for (u32 y = 80; y < 96; ++y)
        for (u32 x = 0; x < 256; ++x) {
            const u32 p = layer_pixel(d->layers[0], x, y);
            if (p == 11) {
                ++eleven;
                // 172 is halfway between the two centres, 140 and 204, so each colour must stay on
                // its own word's side. The counts checked after the loop make sure that both
                // colours were found at all.
                EXPECT_LT(x, 172u);
            }
            if (p == 12) {
                ++twelve;
                EXPECT_GE(x, 172u);
            }
        }
    EXPECT_GT(eleven, 0u);
    EXPECT_GT(twelve, 0u);
    summary[9] = 0;
    Text::DrawOptions(summary);
    // The word is 24 pixels wide and centred at 140, so its first pixel is at 128.
    EXPECT_EQ(layer_pixel(d->layers[0], 140 - 12, 80), 12u) << "power off: 8017 dim";
}

}  // namespace
}  // namespace title

namespace title {
namespace {

using RecordsTest = MsgWindowTest;

TEST_F(RecordsTest, TheRecordViewCapsEachCoursesStarsAndScrollsThroughBothLayers) {
    // The summary table from its file records word; the view starts at its resume word (+4).
    u8* table = make<u8>(200);
    u8* view = table + 4;
    const u32 file = 1;
    // Stars, coin records and first-star marks are blocks of 45 bytes, 15 courses for each of
    // three files, at 17, 62 and 107. For file 1 and course 3 that gives bytes 35, 80 and 125.
    view[17 + 15 * file + 3] = 9;  // course 3: nine stars shown as seven
    view[62 + 15 * file + 3] = 123;
    view[107 + 15 * file + 3] = 1;
    view[17 + 15 * file + 4] = 2;
    view[152 + file] = 5;
    u8* context = make<u8>(8);
    // The drawing code finds the view through the pointer word at the start of the context. The
    // word is copied in because the context is a plain byte array.
    const P32<const u8> word = view;
    std::memcpy(context, &word, sizeof(word));
    Text::DrawRecords(file, context, false);
    const u8* buffer = d->layers[2];
    // Course 3 is line 5 (pixel row 80): the star, the times sign, then the digit 7 (glyph 23) at x 172.
    // The columns a glyph keeps: digits advance by 7, so the next one covers the eighth.
    auto glyph_at = [&](u32 code, u32 x, u32 y, u32 columns = 7) {
        const u32 colour = code == 240 || code == 238 ? 13 : 14;
        for (u32 r = 0; r < 16; ++r)
            for (u32 k = 0; k < columns; ++k)
                if (layer_pixel(buffer, x + k, y + r) != (text_fixture::glyph_pixel(code, k, r) ? colour : 0u))
                    return false;
        return true;
    };
    EXPECT_TRUE(glyph_at(240, 156, 80)) << "the star icon";
    EXPECT_TRUE(glyph_at(23, 172, 80)) << "seven at most";
    EXPECT_TRUE(glyph_at(16 + 2, 172, 96)) << "course 4's two stars";
    // The coin record 123 at 192 + 16, then the star of the course's first star.
    EXPECT_TRUE(glyph_at(17, 208, 80));
    EXPECT_TRUE(glyph_at(19, 222, 80));
    EXPECT_TRUE(glyph_at(240, 229, 80, 8));
    // Line 17, the secret courses: five stars at row 34, past the height of the other layers.
    EXPECT_TRUE(glyph_at(21, 172, 272));

    // The first layer takes 22 rows, buffer rows 10 to 31, and the second goes on at 32. The
    // buffer ends after row 35, so the second layer has four filled rows and must be blank from
    // its row 4.
    Text::ScrollRecords(10);
    for (u32 i = 0; i < Text::kRowBytes; ++i) {
        ASSERT_EQ(d->layers[0][i], buffer[10 * Text::kRowBytes + i]) << "layer 0 row 0 is buffer row 10";
        ASSERT_EQ(d->layers[1][i], buffer[32 * Text::kRowBytes + i]) << "layer 1 row 0 is buffer row 32";
        ASSERT_EQ(d->layers[0][22 * Text::kRowBytes + i], 0) << "22 rows fit in the first layer";
        ASSERT_EQ(d->layers[1][4 * Text::kRowBytes + i], 0) << "past the buffer";
    }
    // Scrolled above the top, the first three rows are blank and buffer row 0 lands on layer row
    // 3.
    Text::ScrollRecords(-3);
    for (u32 i = 0; i < Text::kRowBytes; ++i) {
        ASSERT_EQ(d->layers[0][i], 0);
        ASSERT_EQ(d->layers[0][3 * Text::kRowBytes + i], buffer[i]);
    }
}

}  // namespace
}  // namespace title

namespace title {
namespace {

using FontTest = MsgWindowTest;

TEST_F(FontTest, AGlyphPastTheEndOfAShortFontIsNotDrawnAndSaidOnce) {
    const TitleFile file = text_fixture::message_file(d);
    // A font of ten glyphs from base 2: codes 0-7 lie inside it.
    Text::Setup(d->font, 10 * Text::kGlyphBytes, 2, d->layers[0], d->layers[1], d->layers[2], &file);
    testing::internal::CaptureStderr();
    // Code 8 is the first past the end, since 2 + 8 is glyph 10 of a font holding 0 to 9. It comes
    // before 200 and 9, so it is the one named in the log.
    for (u8 code : {u8{7}, u8{8}, u8{200}, u8{9}}) {
        Text::ClearLayer(0);
        Text::State() = Text::Pen{16, 0, 15};
        Text::Glyph(0, code);
        EXPECT_EQ(set_pixels(0) > 0, code <= 7) << int(code);
        EXPECT_EQ(Text::State().x, 24) << "the pen still advances";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Comparing the whole captured output, not searching in it, is what shows that the later bad
    // codes added no second line.
    EXPECT_EQ(log, "[title] text: a glyph lies past the end of the font (8); not drawn\n");
}

}  // namespace
}  // namespace title
