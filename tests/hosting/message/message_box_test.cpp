// The message box step against a fake text layer: a scripted dialogue whose
// lines say which state the line's drawing leaves the box in, a fake input
// word set, and a record of every sprite drawn and sound played.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "src/message/text_services.h"
#include "tests/support/game_data_fixture.h"

namespace {

struct Sprite {
    const void* definition;
    s32 x, y;
    s32 engine, palette, priority, scale_x, scale_y, angle, obj_mode;
};

// One line of the fake dialogue: its width and the state its drawing sets.
struct ScriptLine {
    std::string text;
    u8 width;
    u8 next_state;
};

struct DrawnLine {
    std::string text;
    u8 line_offset;
};

MessageBoxState& g_state = message_box_state();
MessageBoxInput g_input;
u32 g_confirm;
int g_confirm_queries;
std::deque<ScriptLine> g_script;
std::vector<DrawnLine> g_drawn;
std::vector<u32> g_blits;
int g_scroll_steps;
std::vector<Sprite> g_sprites;
std::vector<u32> g_sounds;
// The loaded message bank: a header word and one message entry, the current
// layout (its width at +4).
u8 g_bank[16];
const u8* const g_layout = g_bank + 8;
void set_layout_width(u16 width) {
    g_bank[12] = static_cast<u8>(width);
    g_bank[13] = static_cast<u8>(width >> 8);
}
// The box's sprite definitions, one 8-byte entry each, bound under their keys.
const u16 g_cursor[2][4] = {{0, 0, 1, 0xFFFF}, {0, 0, 2, 0xFFFF}};
const u16 g_arrow[2][4] = {{0, 0, 3, 0xFFFF}, {0, 0, 4, 0xFFFF}};
TestGameData g_sprite_data;
void bind_sprites() {
    g_sprite_data.bind("message.sprites.cursor_0", g_cursor[0])
        .bind("message.sprites.cursor_1", g_cursor[1])
        .bind("message.sprites.arrow_0", g_arrow[0])
        .bind("message.sprites.arrow_1", g_arrow[1]);
}

}  // namespace

MessageBank message_bank() { return {g_bank, sizeof g_bank, 8, 0}; }
MessageBoxInput message_box_input() { return g_input; }
namespace Text {
u32 MeasureLine(u32 second_table) {
    EXPECT_EQ(second_table, 0u);
    g_state.measured_width = g_script.empty() ? 0 : g_script.front().width;
    return 0;
}
void DrawLine() {
    ASSERT_FALSE(g_script.empty()) << "the step drew a line past the dialogue's end";
    const ScriptLine line = g_script.front();
    g_script.pop_front();
    g_drawn.push_back({line.text, g_state.line_offset});
    ++g_state.page_line_count;
    g_state.state = line.next_state;
    // As the text layer does when it enters the scroll; the real one, driven
    // through the real step, is checked in tests/src/message.
    if (line.next_state == kMessageScroll) g_state.scroll_counter = 0;
}
void BlitLineGlyphs(u32 bit_offset) { g_blits.push_back(bit_offset); }
void ScrollLineStep() { ++g_scroll_steps; }
}  // namespace Text
namespace Message {
u32 CheckAdvanceInput() {
    ++g_confirm_queries;
    return g_confirm;
}
}  // namespace Message
namespace OAM {
void DrawSprite(s32 engine, const void* definition, s32 x, s32 y, s32 palette, s32 priority, s32 scale_x,
                s32 scale_y, s32 angle, s32 obj_mode) {
    g_sprites.push_back({definition, x, y, engine, palette, priority, scale_x, scale_y, angle, obj_mode});
}
}  // namespace OAM
namespace Sound {
void PlayBank2(u32 id) { g_sounds.push_back(id); }
}  // namespace Sound

namespace {

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        g_state = {};
        g_state.layout = g_layout;
        g_state.origin_x = 40;
        g_state.origin_y = 100;
        g_state.arrow_x = 100;
        g_state.arrow_y = 80;
        g_state.cursor_row = 2;
        g_state.choice_offsets[0] = 0;
        g_state.choice_offsets[1] = 1;
        g_state.choice_offsets[2] = 2;
        g_input = {};
        g_input.player_status = 0x80;
        g_input.frame_step = 2;
        g_confirm = 0;
        g_confirm_queries = 0;
        g_script.clear();
        g_drawn.clear();
        g_blits.clear();
        g_scroll_steps = 0;
        g_sprites.clear();
        g_sounds.clear();
        set_layout_width(200);
        bind_sprites();
    }
    static void step() { cshim_Message_Next(nullptr); }
    // Runs steps with nothing pressed until the state is at least `state`, as
    // the openers do; at most `limit` steps.
    static int run_until(u8 state, int limit = 100) {
        int steps = 0;
        while (g_state.state < state && steps < limit) {
            step();
            ++steps;
        }
        return steps;
    }
    static void choice_state(u8 state, u8 choice) {
        g_state.state = state;
        g_state.choice = choice;
    }
};

TEST_F(MessageBox, ScriptedDialogueThroughScrollPageEndAndChoice) {
    g_state.state = kMessageDrawLine;
    g_state.glyph_offset = 5;
    g_script = {{"Welcome to the castle.", 150, kMessageCopyGlyphs},
                {"The doors are shut", 120, kMessageScroll},
                {"until the stars return.", 160, kMessageCopyGlyphs},
                {"", 0, kMessagePageEnd},
                {"Will you help?", 90, kMessageCopyGlyphs},
                {"", 0, kMessageChoiceAcross}};

    // The opener lays the first page out: line, glyphs, line, 16 scroll steps
    // of which the last draws the third line, glyphs, then the page end.
    const int steps = run_until(kMessageChoiceAcross);
    EXPECT_EQ(steps, 2 + 1 + 16 + 2);
    EXPECT_EQ(g_state.state, kMessagePageEnd);
    ASSERT_EQ(g_drawn.size(), 4u);
    EXPECT_EQ(g_drawn[2].text, "until the stars return.");
    EXPECT_EQ(g_scroll_steps, 16);
    EXPECT_EQ(g_state.scroll_counter, 16);
    EXPECT_EQ(g_blits, (std::vector<u32>{5, 5}));
    for (const DrawnLine& line : g_drawn) EXPECT_EQ(line.line_offset, 0) << "only versus boxes centre";
    EXPECT_EQ(g_state.page_line_count, 4);

    // The page waits with its arrow blinking: 8 displayed frames hidden, 8
    // shown, at a frame step of 2.
    std::vector<u32> shown;
    for (u32 frame = 0; frame < 32; ++frame) {
        g_input.frame_counter = frame;
        g_sprites.clear();
        step();
        if (!g_sprites.empty()) shown.push_back(frame);
    }
    std::vector<u32> expected;
    for (u32 frame = 8; frame < 16; ++frame) expected.push_back(frame);
    for (u32 frame = 24; frame < 32; ++frame) expected.push_back(frame);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(g_state.state, kMessagePageEnd);
    EXPECT_TRUE(g_sounds.empty());

    // The player confirms: the page advances with its sound.
    g_confirm = 1;
    step();
    g_confirm = 0;
    EXPECT_EQ(g_state.state, kMessageDrawLine);
    EXPECT_EQ(g_state.page_count, 1u);
    EXPECT_EQ(g_state.new_page, 1);
    EXPECT_EQ(g_state.page_line_count, 0);
    EXPECT_EQ(g_sounds, (std::vector<u32>{kMessageSoundPage}));

    // The question's page, then the choice across taken with the stick.
    run_until(kMessageChoiceAcross);
    EXPECT_EQ(g_state.state, kMessageChoiceAcross);
    EXPECT_EQ(g_drawn.back().text, "");
    g_sounds.clear();
    g_input.stick_x = 300;
    step();
    EXPECT_EQ(g_state.choice, 1);
    EXPECT_EQ(g_sounds, (std::vector<u32>{kMessageSoundCursor}));
    step();  // held: no second sound
    EXPECT_EQ(g_sounds.size(), 1u);
    g_input.stick_x = 0;
    g_confirm = 1;
    step();
    EXPECT_EQ(g_state.answered, 1);
    EXPECT_EQ(g_state.answer, 2);
    EXPECT_TRUE(g_script.empty());
}

TEST_F(MessageBox, LastPageClosesWithTheArrowKindsSound) {
    struct Case {
        u8 arrow_kind;
        u8 versus_mode;
        bool advance_request;
        u32 sound;  // 0: none
    };
    const Case cases[] = {{0, 0, false, kMessageSoundClose},
                          {1, 0, false, kMessageSoundCloseAlt},
                          {7, 0, true, kMessageSoundCloseAlt},
                          {0, 2, true, 0},
                          {1, 2, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arrow kind " << int(c.arrow_kind) << ", versus " << int(c.versus_mode));
        SetUp();
        g_state.state = kMessageLastPage;
        g_state.arrow_kind = c.arrow_kind;
        g_input.versus_mode = c.versus_mode;
        step();
        EXPECT_EQ(g_state.state, kMessageLastPage) << "no confirm, no request: still waiting";
        if (c.advance_request)
            g_state.advance_request = 1;
        else
            g_confirm = 1;
        step();
        EXPECT_EQ(g_state.state, kMessageClosed);
        EXPECT_EQ(g_state.answered, 1);
        EXPECT_EQ(g_state.advance_request, 0);
        EXPECT_EQ(g_sounds, c.sound ? std::vector<u32>{c.sound} : std::vector<u32>{});
        // Closed: further steps do nothing.
        g_sounds.clear();
        step();
        EXPECT_EQ(g_state.state, kMessageClosed);
        EXPECT_TRUE(g_sounds.empty());
    }
}

TEST_F(MessageBox, APendingRequestStillAsksThePlayersButtonsFirst) {
    // The advance test has its own feedback (a wrong key's sound), so a page
    // end or last page the player may advance asks it even with a request.
    for (const u8 state : {kMessagePageEnd, kMessageLastPage}) {
        SCOPED_TRACE(testing::Message() << "state " << int(state));
        SetUp();
        g_state.state = state;
        g_state.advance_request = 1;
        step();
        EXPECT_EQ(g_confirm_queries, 1);
        EXPECT_EQ(g_state.state, state == kMessagePageEnd ? kMessageDrawLine : kMessageClosed);
        EXPECT_EQ(g_state.advance_request, 0);
    }
}

TEST_F(MessageBox, PageEndsOfVersusBoxesAndOfBoxesThePlayerMayNotAdvanceWaitForTheGame) {
    struct Case {
        u8 versus_mode;
        u8 player_status;
    };
    for (const Case c : {Case{2, 0x80}, Case{0, 0x7F}}) {
        SCOPED_TRACE(testing::Message() << "versus " << int(c.versus_mode) << ", status " << int(c.player_status));
        SetUp();
        g_input.versus_mode = c.versus_mode;
        g_input.player_status = c.player_status;
        g_state.state = kMessagePageEnd;
        g_confirm = 1;
        step();
        EXPECT_EQ(g_state.state, kMessagePageEnd);
        EXPECT_EQ(g_confirm_queries, 0);
        g_state.advance_request = 1;
        step();
        EXPECT_EQ(g_state.state, kMessageDrawLine);
        EXPECT_EQ(g_state.advance_request, 0);
        EXPECT_EQ(g_state.page_count, 1u);
        EXPECT_EQ(g_sounds, (std::vector<u32>{kMessageSoundPage}));
    }
}

TEST_F(MessageBox, ArrowPositionFramesAndBlinkPeriod) {
    struct Case {
        u8 arrow_kind;
        u32 frame_step;
        u32 frame_counter;
        bool drawn;
    };
    const Case cases[] = {
        {0, 2, 8, true},  {0, 2, 7, false}, {3, 1, 16, true}, {3, 1, 15, false},
        {0, 4, 4, true},  {0, 4, 3, false}, {0, 0, 16, true},  // a zero step counts as one
        {0, 0, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.frame_step << ", frame " << c.frame_counter);
        SetUp();
        g_state.state = kMessagePageEnd;
        g_state.arrow_kind = c.arrow_kind;
        g_input.frame_step = c.frame_step;
        g_input.frame_counter = c.frame_counter;
        step();
        ASSERT_EQ(g_sprites.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const Sprite& s = g_sprites[0];
        EXPECT_EQ(s.definition, g_arrow[c.arrow_kind ? 1 : 0]);
        EXPECT_EQ(s.x, 2 * 100 - 40 - 6);
        EXPECT_EQ(s.y, 2 * 80 - 100 + 2);
        EXPECT_EQ(s.engine, 0);
        EXPECT_EQ(s.palette, -1);
        EXPECT_EQ(s.priority, -1);
        EXPECT_EQ(s.scale_x, 4096);
        EXPECT_EQ(s.scale_y, 4096);
        EXPECT_EQ(s.angle, 0);
        EXPECT_EQ(s.obj_mode, -1);
    }
    // Without bit 7 of the player's status the page shows no arrow.
    SetUp();
    g_state.state = kMessagePageEnd;
    g_input.player_status = 0;
    g_input.frame_counter = 8;
    step();
    EXPECT_TRUE(g_sprites.empty());
}

TEST_F(MessageBox, TwoWayChoicesByStickAndButtons) {
    struct Case {
        u8 state;
        u8 choice;
        s16 stick;
        u16 pressed;
        u8 control_mode;
        u8 want;
        bool sound;
    };
    const Case cases[] = {
        {kMessageChoiceAcross, 0, 128, 0, 0, 0, false},   {kMessageChoiceAcross, 0, 129, 0, 0, 1, true},
        {kMessageChoiceAcross, 1, 129, 0, 0, 1, false},   {kMessageChoiceAcross, 1, -128, 0, 0, 1, false},
        {kMessageChoiceAcross, 1, -129, 0, 0, 0, true},   {kMessageChoiceAcross, 0, -129, 0, 0, 0, false},
        {kMessageChoiceAcross, 0, 0, 0x10, 0, 1, true},   {kMessageChoiceAcross, 1, 0, 0x10, 0, 0, true},
        {kMessageChoiceAcross, 0, 0, 0x20, 0, 1, true},   {kMessageChoiceAcross, 0, 0, 0x10, 1, 0, false},
        {kMessageChoiceAcross, 0, 0, 0xC0, 0, 0, false},  {kMessageChoiceAcross, 0, 200, 0x10, 0, 1, true},
        {kMessageChoiceUpDown, 0, 129, 0, 0, 1, true},    {kMessageChoiceUpDown, 1, -129, 0, 0, 0, true},
        {kMessageChoiceUpDown, 1, 128, 0, 0, 1, false},   {kMessageChoiceUpDown, 0, 0, 0x80, 0, 1, true},
        {kMessageChoiceUpDown, 1, 0, 0x40, 0, 0, true},   {kMessageChoiceUpDown, 0, 0, 0x30, 0, 0, false},
        {kMessageChoiceUpDown, 0, 0, 0x40, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << ", choice " << int(c.choice) << ", stick "
                                        << c.stick << ", pressed " << c.pressed);
        SetUp();
        choice_state(c.state, c.choice);
        if (c.state == kMessageChoiceAcross)
            g_input.stick_x = c.stick;
        else
            g_input.stick_y = c.stick;
        // The other axis never moves the choice.
        (c.state == kMessageChoiceAcross ? g_input.stick_y : g_input.stick_x) = 1000;
        g_input.pressed = c.pressed;
        g_input.control_mode = c.control_mode;
        step();
        EXPECT_EQ(g_state.choice, c.want);
        EXPECT_EQ(g_sounds, c.sound ? std::vector<u32>{kMessageSoundCursor} : std::vector<u32>{});
        EXPECT_EQ(g_state.answered, 0);
        EXPECT_EQ(g_sprites.size(), 1u) << "the cursor is drawn every waiting step";
    }
}

TEST_F(MessageBox, CursorPositionsAndBlink) {
    struct Case {
        u8 state;
        u8 choice;
        u32 frame_counter;
        s32 x, y;
        u32 frame;
    };
    // origin (40, 100), cursor row 2, choice offsets 0, 1, 2; frame step 2.
    const Case cases[] = {
        {kMessageChoiceAcross, 0, 0, 52, 146, 0}, {kMessageChoiceAcross, 1, 8, 53, 146, 1},
        {kMessageChoiceUpDown, 0, 7, 52, 114, 0}, {kMessageChoiceUpDown, 1, 9, 52, 130, 1},
        {kMessageChoiceThree, 2, 24, 52, 146, 1}, {kMessageChoiceThree, 2, 16, 52, 146, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << ", choice " << int(c.choice));
        SetUp();
        choice_state(c.state, c.choice);
        g_input.frame_counter = c.frame_counter;
        step();
        ASSERT_EQ(g_sprites.size(), 1u);
        EXPECT_EQ(g_sprites[0].x, c.x);
        EXPECT_EQ(g_sprites[0].y, c.y);
        EXPECT_EQ(g_sprites[0].definition, g_cursor[c.frame]);
        EXPECT_EQ(g_sprites[0].scale_x, 4096);
        EXPECT_EQ(g_sprites[0].angle, 0);
    }
}

TEST_F(MessageBox, ConfirmedChoiceAnswersWithoutMovingOrDrawing) {
    for (u8 state : {kMessageChoiceAcross, kMessageChoiceUpDown, kMessageChoiceThree}) {
        for (u8 choice = 0; choice < (state == kMessageChoiceThree ? 3 : 2); ++choice) {
            SetUp();
            choice_state(state, choice);
            g_input.stick_x = g_input.stick_y = 1000;
            g_input.pressed = 0xF0;
            g_confirm = 1;
            step();
            EXPECT_EQ(g_state.answered, 1);
            EXPECT_EQ(g_state.answer, choice + 1);
            EXPECT_EQ(g_state.choice, choice);
            EXPECT_TRUE(g_sprites.empty());
            EXPECT_TRUE(g_sounds.empty());
        }
    }
}

TEST_F(MessageBox, ThreeWayChoiceByButtonsStopsAtTheEnds) {
    choice_state(kMessageChoiceThree, 0);
    const struct {
        u16 pressed;
        u8 want;
        bool sound;
    } presses[] = {{0x80, 1, true}, {0x80, 2, true}, {0x80, 2, false}, {0x40, 1, true}, {0xC0, 0, true},
                   {0xC0, 0, false}, {0x40, 0, false}, {0, 0, false}};
    for (const auto& p : presses) {
        g_sounds.clear();
        g_input.pressed = p.pressed;
        step();
        EXPECT_EQ(g_state.choice, p.want) << "pressed " << p.pressed;
        EXPECT_EQ(g_sounds.size(), p.sound ? 1u : 0u) << "pressed " << p.pressed;
    }
    // A control mode other than 0 keeps the buttons from moving it.
    g_input.control_mode = 1;
    g_input.pressed = 0x80;
    step();
    EXPECT_EQ(g_state.choice, 0);
}

TEST_F(MessageBox, ThreeWayChoiceByStylusTravel) {
    choice_state(kMessageChoiceThree, 0);
    g_input.touching = 1;
    struct Touch {
        u8 y;
        u8 want;
        s16 travel;
        s16 anchor;
    };
    // Touch down at y 60 on choice 0: the anchor is 60 and nothing moves.
    g_input.just_touched = 1;
    g_input.touch_y = 60;
    step();
    EXPECT_EQ(g_state.stylus_anchor, 60);
    EXPECT_EQ(g_state.choice, 0);
    g_input.just_touched = 0;
    const Touch path[] = {
        {60, 0, 0, 60},  {67, 0, 7, 60},  {68, 1, 8, 60},  {75, 1, 15, 60}, {76, 2, 16, 60},
        {90, 2, 16, 74},  // past the end: the anchor follows
        {88, 1, 14, 74},  // back to 14: choice 1
        {85, 1, 11, 74},  {81, 1, 7, 74}, {80, 0, 6, 74},  // from 1, 1 to 6 goes back to 0
    };
    int moves = 0;
    u8 last = 0;
    for (const Touch& t : path) {
        g_input.touch_y = t.y;
        step();
        SCOPED_TRACE(testing::Message() << "y " << int(t.y));
        EXPECT_EQ(g_state.stylus_travel, t.travel);
        EXPECT_EQ(g_state.stylus_anchor, t.anchor);
        EXPECT_EQ(g_state.choice, t.want);
        if (t.want != last) ++moves;
        last = t.want;
    }
    EXPECT_EQ(g_sounds, std::vector<u32>(moves, kMessageSoundCursor)) << "one sound for each move";
    // Above the anchor: the anchor comes up to the stylus and the travel is 0.
    g_input.touch_y = 50;
    step();
    EXPECT_EQ(g_state.stylus_anchor, 50);
    EXPECT_EQ(g_state.stylus_travel, 0);
    EXPECT_EQ(g_state.choice, 0);
}

TEST_F(MessageBox, StillTouchNeverMovesTheChoice) {
    for (u8 choice = 0; choice < 3; ++choice) {
        SetUp();
        choice_state(kMessageChoiceThree, choice);
        g_input.touching = 1;
        g_input.just_touched = 1;
        g_input.touch_y = 100;
        step();
        EXPECT_EQ(g_state.stylus_anchor, 100 - 8 * choice);
        g_input.just_touched = 0;
        for (int i = 0; i < 10; ++i) step();
        // A still stylus on choice 2 measures 16 from the anchor, on 1 it
        // measures 8, on 0 it measures 0: none of these moves.
        EXPECT_EQ(g_state.choice, choice);
        EXPECT_TRUE(g_sounds.empty());
        // Touching, the buttons do nothing.
        g_input.pressed = 0xC0;
        step();
        EXPECT_EQ(g_state.choice, choice);
    }
}

TEST_F(MessageBox, VersusBoxesCentreTheirLines) {
    struct Case {
        u16 layout_width;
        u8 measured;
        u8 offset;
    };
    const Case cases[] = {{200, 150, 25}, {200, 151, 24}, {200, 200, 0}, {100, 105, 253}};
    for (const Case& c : cases) {
        SetUp();
        g_input.versus_mode = 2;
        set_layout_width(c.layout_width);
        g_state.state = kMessageDrawLine;
        g_script = {{"line", c.measured, kMessageCopyGlyphs}};
        step();
        ASSERT_EQ(g_drawn.size(), 1u);
        EXPECT_EQ(g_drawn[0].line_offset, c.offset) << "width " << c.layout_width << ", line " << int(c.measured);
        EXPECT_EQ(g_state.measured_width, c.measured);
    }
}

TEST_F(MessageBox, ScrollDrawsTheNextLineOnItsSixteenthStep) {
    g_state.state = kMessageScroll;
    g_state.line_offset = 30;
    g_script = {{"next", 10, kMessageCopyGlyphs}};
    for (int i = 1; i < 16; ++i) {
        step();
        EXPECT_EQ(g_state.state, kMessageScroll);
        EXPECT_EQ(g_state.scroll_counter, i);
        EXPECT_EQ(g_state.line_offset, 0);
        EXPECT_TRUE(g_drawn.empty());
    }
    step();
    EXPECT_EQ(g_scroll_steps, 16);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].line_offset, 0);
    EXPECT_EQ(g_state.state, kMessageCopyGlyphs);
}

// Without the sprites' definitions the box still moves its choice and pages,
// and hands the sprite list nothing to read.
TEST_F(MessageBox, MissingSpritesAreNotDrawn) {
    g_sprite_data.clear();
    g_input.frame_counter = 8;  // the blink's visible phase
    choice_state(kMessageChoiceAcross, 0);
    g_input.stick_x = 129;
    step();
    EXPECT_EQ(g_state.choice, 1);
    g_state.state = kMessagePageEnd;
    step();
    EXPECT_TRUE(g_sprites.empty());
}

TEST_F(MessageBox, OtherStatesDoNothing) {
    for (u8 state : {0, 9, 10, 255}) {
        SetUp();
        g_state.state = state;
        g_confirm = 1;
        g_state.advance_request = 1;
        step();
        EXPECT_EQ(g_state.state, state);
        EXPECT_EQ(g_state.answered, 0);
        EXPECT_EQ(g_confirm_queries, 0);
        EXPECT_TRUE(g_sprites.empty());
        EXPECT_TRUE(g_sounds.empty());
    }
}

}  // namespace

// A layout's width is read only where the whole field lies in the loaded bank.
TEST_F(MessageBox, LayoutWidthsComeFromTheBank) {
    static const u8 elsewhere[8] = {0, 0, 0, 0, 100, 0, 1, 0};
    EXPECT_EQ(text_layout_width(g_layout), 200);
    EXPECT_EQ(text_layout_width(g_bank + 10), 0) << "its width field runs past the bank";
    EXPECT_EQ(text_layout_width(elsewhere), 0);
    EXPECT_EQ(text_layout_width(nullptr), 0);
}

// A definition whose last entry is not inside its binding is never handed to
// the sprite list.
TEST_F(MessageBox, SpritesWithoutTheirLastEntryAreRefused) {
    static const u16 open_ended[2][4] = {{0, 0, 5, 0}, {0, 0, 6, 0}};
    for (u32 frame : {0u, 8u}) {
        SetUp();
        g_sprite_data.bind("message.sprites.cursor_0", open_ended).bind("message.sprites.cursor_1", open_ended);
        choice_state(kMessageChoiceUpDown, 0);
        g_input.frame_counter = frame;
        step();
        EXPECT_TRUE(g_sprites.empty()) << "frame " << frame;
    }
}
