// The message box step over the game's own text layer, advance test, input
// words, sprite list and interface sounds: a synthetic message bank published
// where the game's loader puts it, the current player's stick, keys, touch and
// status in the words the game keeps them, and each call of the step into the
// layers beside it noted on its way there (the line drawn, the glyph copies,
// the scroll steps, the advance queries, the sprites and the sounds).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/framework/process_list.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/message/message_words.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/text_layers.h"
#include "test_wraps.h"

namespace {

struct Sprite {
    const void* definition;
    s32 x, y;
    s32 engine, palette, priority, scale_x, scale_y, angle, obj_mode;
};

// A line the text layer drew: the glyph codes it passed over, the line offset
// the step gave it and the state its drawing left the box in.
struct DrawnLine {
    std::vector<u8> glyphs;
    u8 line_offset;
    u8 state;
};

MessageBoxState& g_state = message_box_state();
int g_confirm_queries;
std::vector<u32> g_measure_tables;
std::vector<DrawnLine> g_drawn;
std::vector<u32> g_blits;
int g_scroll_steps;
std::vector<Sprite> g_sprites;
std::vector<u32> g_sounds;

// The box's sprite definitions, one 8-byte entry each, bound under their keys.
const u16 g_cursor[2][4] = {{0, 0, 1, 0xFFFF}, {0, 0, 2, 0xFFFF}};
const u16 g_arrow[2][4] = {{0, 0, 3, 0xFFFF}, {0, 0, 4, 0xFFFF}};
// The main width table: glyph code c is c pixels wide, so a line of one glyph
// measures its code.
u8 g_widths[256];
TestGameData g_sprite_data;
TestGameData g_text_data;
void bind_sprites() {
    g_sprite_data.bind("message.sprites.cursor_0", g_cursor[0])
        .bind("message.sprites.cursor_1", g_cursor[1])
        .bind("message.sprites.arrow_0", g_arrow[0])
        .bind("message.sprites.arrow_1", g_arrow[1]);
}
void bind_widths() {
    for (int c = 0; c < 256; ++c) g_widths[c] = static_cast<u8>(c);
    g_text_data.bind("text.widths.main", g_widths);
}

// A message bank's info section and texts as the game's file lays them out:
// the text base at 4, the message count at 8, the 8-byte entries from 16
// (text offset, the layout's width at +4, its lines at +6), the texts from 40.
struct BankMessage {
    std::vector<u8> text;
    u16 width;
    u8 lines;
};
std::vector<u8> make_bank(const std::vector<BankMessage>& messages) {
    std::vector<u8> b(16 + 8 * messages.size(), 0);
    b[8] = static_cast<u8>(messages.size());
    const std::size_t text_start = b.size() < 40 ? 40 : (b.size() + 3) & ~std::size_t{3};
    const u32 base = static_cast<u32>(text_start - 40);
    std::memcpy(&b[4], &base, 4);
    b.resize(text_start, 0);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const u32 offset = static_cast<u32>(b.size() - text_start);
        u8* e = &b[16 + 8 * i];
        std::memcpy(e, &offset, 4);
        std::memcpy(e + 4, &messages[i].width, 2);
        e[6] = messages[i].lines;
        b.insert(b.end(), messages[i].text.begin(), messages[i].text.end());
    }
    return b;
}

// Points the text layer at message `id` of the published bank, as the opener
// does, and makes the message's entry the box's layout.
void select_message(u16 id) {
    Text::ResetState();
    ASSERT_TRUE(Text::SelectMessage(id));
    const MessageBank bank = message_bank();
    g_state.layout = bank.data + bank.entries + 8u * id;
}

// The glyph codes of the message's bytes [from, to), control sequences skipped.
std::vector<u8> glyphs_between(u32 from, u32 to) {
    const MessageBank bank = message_bank();
    std::vector<u8> out;
    for (u32 at = from; at < to && at < bank.size;) {
        const u8 b = bank.data[at];
        if (b == kTextControl) {
            at += at + 1 < bank.size && bank.data[at + 1] != 0 ? bank.data[at + 1] : 1;
            continue;
        }
        if (b < kTextEndOfLine) out.push_back(b);
        ++at;
    }
    return out;
}

// The current player's words the step reads: its controller record (stick,
// control mode), its newly pressed keys in the pad-state block, its touch
// record, its status (the low byte of its health word); the level words'
// versus byte, the frame counter and the frame step.
int player() { return game_current_player_index(); }
ControllerRecord& controller() {
    return *reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(player()));
}
void set_stick(s16 x, s16 y) {
    controller().stickX = x;
    controller().stickY = y;
}
void set_pressed(u16 keys) { std::memcpy(PadState_Block() + 4 * player() + 2, &keys, sizeof keys); }
void set_touch(bool touching, bool just_touched, u8 y) {
    u8* touch = PadState_InputRecords() + kInputRecordBytes * player();
    touch[0] = touching ? 1 : 0;
    touch[1] = just_touched ? 1 : 0;
    touch[3] = y;
}
void set_status(u8 status) { *game_player_health(player()) = status; }
void set_versus(u8 mode) { game_level_words().versus_mode = mode; }
void set_frame(u32 counter) { game_frame_counter() = counter; }
void set_frame_step(u32 step) { game_frame_step_word() = step; }
void set_control_mode(u8 mode) { controller().controlMode = mode; }
// The advance button: A, in the first control scheme, with no choice or
// prompt byte raised.
constexpr u16 kConfirm = 0x001;

}  // namespace

// The layers beside the step, each call noted on its way to its own body.
extern "C" {
u32 REAL_Text_MeasureLine(u32 second_table);
u32 WRAP_Text_MeasureLine(u32 second_table) {
    g_measure_tables.push_back(second_table);
    return REAL_Text_MeasureLine(second_table);
}
void REAL_Text_DrawLine();
void WRAP_Text_DrawLine() {
    const u32 from = text_state().text;
    const u8 offset = g_state.line_offset;
    REAL_Text_DrawLine();
    g_drawn.push_back({glyphs_between(from, text_state().text), offset, g_state.state});
}
void REAL_Text_BlitLineGlyphs(u32 tiles_per_row);
void WRAP_Text_BlitLineGlyphs(u32 tiles_per_row) {
    g_blits.push_back(tiles_per_row);
    REAL_Text_BlitLineGlyphs(tiles_per_row);
}
void REAL_Text_ScrollLineStep();
void WRAP_Text_ScrollLineStep() {
    ++g_scroll_steps;
    REAL_Text_ScrollLineStep();
}
u32 REAL_Message_CheckAdvanceInput();
u32 WRAP_Message_CheckAdvanceInput() {
    ++g_confirm_queries;
    return REAL_Message_CheckAdvanceInput();
}
void REAL_OAM_DrawSprite(s32 engine, const void* definition, s32 x, s32 y, s32 palette,
                                             s32 priority, s32 scale_x, s32 scale_y, s32 angle, s32 obj_mode);
void WRAP_OAM_DrawSprite(s32 engine, const void* definition, s32 x, s32 y, s32 palette,
                                             s32 priority, s32 scale_x, s32 scale_y, s32 angle, s32 obj_mode) {
    g_sprites.push_back({definition, x, y, engine, palette, priority, scale_x, scale_y, angle, obj_mode});
    REAL_OAM_DrawSprite(engine, definition, x, y, palette, priority, scale_x, scale_y, angle,
                                            obj_mode);
}
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    g_sounds.push_back(id);
    REAL_Sound_PlayBank2(id);
}
}

namespace {

// The dialogue of the first case: four lines in a box of two, the last one
// marking a choice across (control sequence 2 with argument 1, its glyph 77).
const std::vector<u8> kDialogue = {1, 2, 253, 3, 4, 253, 5, 6, 253, 7, 254, 5, 2, 0, 1, 255};

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        text_layers_place();
        bind_widths();
        publish_message_bank_low(make_bank({{kDialogue, 200, 2},
                                            {{150, 255}, 200, 2},
                                            {{151, 255}, 200, 2},
                                            {{200, 255}, 200, 2},
                                            {{105, 255}, 100, 2},
                                            {{9, 253, 10, 255}, 64, 2}}));
        text_state() = TextState{};
        g_state = {};
        select_message(0);
        g_state.state = 0;
        g_state.origin_x = 40;
        g_state.origin_y = 100;
        g_state.arrow_x = 100;
        g_state.arrow_y = 80;
        g_state.cursor_row = 2;
        g_state.choice_offsets[0] = 0;
        g_state.choice_offsets[1] = 1;
        g_state.choice_offsets[2] = 2;
        clear_input();
        set_status(0x80);
        set_frame_step(2);
        g_confirm_queries = 0;
        g_measure_tables.clear();
        g_drawn.clear();
        g_blits.clear();
        g_scroll_steps = 0;
        g_sprites.clear();
        g_sounds.clear();
        bind_sprites();
    }
    void TearDown() override {
        clear_input();
        set_status(0);
        set_frame_step(0);
        forget_message_bank();
        g_state = {};
        text_state() = TextState{};
    }
    static void clear_input() {
        set_stick(0, 0);
        set_control_mode(0);
        set_pressed(0);
        set_touch(false, false, 0);
        set_versus(0);
        set_frame(0);
        message_input_byte() = 0;
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->controlScheme = 0;
    }
    static void step() { message_box_next(nullptr); }
    // One step with the advance button newly pressed.
    static void confirm_step() {
        set_pressed(kConfirm);
        step();
        set_pressed(0);
    }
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

TEST_F(MessageBox, ADialogueThroughItsPageEndItsScrolledPageAndItsChoice) {
    g_state.state = kMessageDrawLine;
    g_state.glyph_offset = 25;  // the layout's tiles a row

    // The opener lays the first page out: a line, its glyphs, the second
    // line, its glyphs, then the full box finds the third line and waits.
    const int steps = run_until(kMessageChoiceAcross);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(g_state.state, kMessagePageEnd);
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0].glyphs, (std::vector<u8>{1, 2}));
    EXPECT_EQ(g_drawn[0].state, kMessageCopyGlyphs);
    EXPECT_EQ(g_drawn[1].glyphs, (std::vector<u8>{3, 4}));
    EXPECT_EQ(g_drawn[1].state, kMessageCopyGlyphs);
    EXPECT_TRUE(g_drawn[2].glyphs.empty()) << "the box was full at the line's start";
    EXPECT_EQ(g_blits, (std::vector<u32>{25, 25}));
    EXPECT_EQ(g_scroll_steps, 0) << "the first page is copied, not scrolled";
    for (const DrawnLine& line : g_drawn) EXPECT_EQ(line.line_offset, 0) << "only versus boxes centre";
    EXPECT_TRUE(g_measure_tables.empty()) << "only versus boxes measure";
    EXPECT_EQ(g_state.page_line_count, 2);

    // The page waits with its arrow blinking: 8 displayed frames hidden, 8
    // shown, at a frame step of 2.
    std::vector<u32> shown;
    for (u32 frame = 0; frame < 32; ++frame) {
        set_frame(frame);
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
    confirm_step();
    EXPECT_EQ(g_state.state, kMessageDrawLine);
    EXPECT_EQ(g_state.page_count, 1u);
    EXPECT_EQ(g_state.new_page, 1);
    EXPECT_EQ(g_state.page_line_count, 0);
    EXPECT_EQ(g_sounds, (std::vector<u32>{kMessageSoundPage}));

    // The second page scrolls its lines in: the third line starts a scroll,
    // whose 16th step draws the last line (its choice marker with it), which
    // starts the next scroll, whose 16th step finds the message's end and the
    // choice across.
    g_drawn.clear();
    EXPECT_EQ(run_until(kMessageChoiceAcross), 1 + 16 + 16);
    EXPECT_EQ(g_state.state, kMessageChoiceAcross);
    EXPECT_EQ(g_scroll_steps, 32);
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0].glyphs, (std::vector<u8>{5, 6}));
    EXPECT_EQ(g_drawn[0].state, kMessageScroll);
    EXPECT_EQ(g_drawn[1].glyphs, (std::vector<u8>{7}));
    EXPECT_EQ(g_drawn[1].state, kMessageScroll);
    EXPECT_TRUE(g_drawn[2].glyphs.empty());
    EXPECT_EQ(g_drawn[2].state, kMessageChoiceAcross);
    for (const DrawnLine& line : g_drawn) EXPECT_EQ(line.line_offset, 0);
    EXPECT_EQ(g_state.scroll_counter, 16);
    EXPECT_EQ(g_blits.size(), 2u) << "a scrolled line's glyphs come in with the scroll";

    // The choice across, taken with the stick.
    g_sounds.clear();
    set_stick(300, 0);
    step();
    EXPECT_EQ(g_state.choice, 1);
    EXPECT_EQ(g_sounds, (std::vector<u32>{kMessageSoundCursor}));
    step();  // held: no second sound
    EXPECT_EQ(g_sounds.size(), 1u);
    set_stick(0, 0);
    confirm_step();
    EXPECT_EQ(g_state.answered, 1);
    EXPECT_EQ(g_state.answer, 2);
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
        set_versus(c.versus_mode);
        step();
        EXPECT_EQ(g_state.state, kMessageLastPage) << "no confirm, no request: still waiting";
        if (c.advance_request) {
            g_state.advance_request = 1;
            step();
        } else {
            confirm_step();
        }
        EXPECT_EQ(g_state.state, kMessageClosed);
        EXPECT_EQ(g_state.answered, 1);
        EXPECT_EQ(g_state.advance_request, 0);
        EXPECT_EQ(g_sounds, c.sound ? std::vector<u32>{c.sound} : std::vector<u32>{});
        // Closed: further steps do nothing.
        g_sounds.clear();
        confirm_step();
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
        set_versus(c.versus_mode);
        set_status(c.player_status);
        g_state.state = kMessagePageEnd;
        confirm_step();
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
        set_frame_step(c.frame_step);
        set_frame(c.frame_counter);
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
    set_status(0);
    set_frame(8);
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
        // The other axis never moves the choice.
        if (c.state == kMessageChoiceAcross)
            set_stick(c.stick, 1000);
        else
            set_stick(1000, c.stick);
        set_pressed(c.pressed);
        set_control_mode(c.control_mode);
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
        set_frame(c.frame_counter);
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
            set_stick(1000, 1000);
            set_pressed(0xF0 | kConfirm);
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
        set_pressed(p.pressed);
        step();
        EXPECT_EQ(g_state.choice, p.want) << "pressed " << p.pressed;
        EXPECT_EQ(g_sounds.size(), p.sound ? 1u : 0u) << "pressed " << p.pressed;
    }
    // A control mode other than 0 keeps the buttons from moving it.
    set_control_mode(1);
    set_pressed(0x80);
    step();
    EXPECT_EQ(g_state.choice, 0);
}

TEST_F(MessageBox, ThreeWayChoiceByStylusTravel) {
    choice_state(kMessageChoiceThree, 0);
    struct Touch {
        u8 y;
        u8 want;
        s16 travel;
        s16 anchor;
    };
    // Touch down at y 60 on choice 0: the anchor is 60 and nothing moves.
    set_touch(true, true, 60);
    step();
    EXPECT_EQ(g_state.stylus_anchor, 60);
    EXPECT_EQ(g_state.choice, 0);
    const Touch path[] = {
        {60, 0, 0, 60},  {67, 0, 7, 60},  {68, 1, 8, 60},  {75, 1, 15, 60}, {76, 2, 16, 60},
        {90, 2, 16, 74},  // past the end: the anchor follows
        {88, 1, 14, 74},  // back to 14: choice 1
        {85, 1, 11, 74},  {81, 1, 7, 74}, {80, 0, 6, 74},  // from 1, 1 to 6 goes back to 0
    };
    int moves = 0;
    u8 last = 0;
    for (const Touch& t : path) {
        set_touch(true, false, t.y);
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
    set_touch(true, false, 50);
    step();
    EXPECT_EQ(g_state.stylus_anchor, 50);
    EXPECT_EQ(g_state.stylus_travel, 0);
    EXPECT_EQ(g_state.choice, 0);
}

TEST_F(MessageBox, StillTouchNeverMovesTheChoice) {
    for (u8 choice = 0; choice < 3; ++choice) {
        SetUp();
        choice_state(kMessageChoiceThree, choice);
        set_touch(true, true, 100);
        step();
        EXPECT_EQ(g_state.stylus_anchor, 100 - 8 * choice);
        set_touch(true, false, 100);
        for (int i = 0; i < 10; ++i) step();
        // A still stylus on choice 2 measures 16 from the anchor, on 1 it
        // measures 8, on 0 it measures 0: none of these moves.
        EXPECT_EQ(g_state.choice, choice);
        EXPECT_TRUE(g_sounds.empty());
        // Touching, the buttons do nothing.
        set_pressed(0xC0);
        step();
        EXPECT_EQ(g_state.choice, choice);
    }
}

TEST_F(MessageBox, VersusBoxesCentreTheirLines) {
    // Messages 1-4: one glyph as wide as its code, in layouts 200, 200, 200
    // and 100 wide.
    struct Case {
        u16 id;
        u8 measured;
        u8 offset;
    };
    const Case cases[] = {{1, 150, 25}, {2, 151, 24}, {3, 200, 0}, {4, 105, 253}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.id);
        SetUp();
        set_versus(2);
        select_message(c.id);
        step();
        ASSERT_EQ(g_drawn.size(), 1u);
        EXPECT_EQ(g_drawn[0].line_offset, c.offset);
        EXPECT_EQ(g_drawn[0].glyphs, std::vector<u8>{c.measured});
        EXPECT_EQ(g_drawn[0].state, kMessageCopyGlyphs);
        EXPECT_EQ(g_state.measured_width, c.measured);
        EXPECT_EQ(g_measure_tables, std::vector<u32>{0}) << "measured with the first width table";
    }
}

TEST_F(MessageBox, ScrollDrawsTheNextLineOnItsSixteenthStep) {
    // Message 5 on a page after the first: its first line scrolls in.
    select_message(5);
    g_state.new_page = 1;
    g_state.state = kMessageScroll;
    g_state.line_offset = 30;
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
    EXPECT_EQ(g_drawn[0].glyphs, std::vector<u8>{9});
    EXPECT_EQ(g_drawn[0].line_offset, 0);
    EXPECT_EQ(g_state.state, kMessageScroll) << "the drawn line starts the next scroll";
    EXPECT_EQ(g_state.scroll_counter, 0);
}

// Without the sprites' definitions the box still moves its choice and pages,
// and hands the sprite list nothing to read.
TEST_F(MessageBox, MissingSpritesAreNotDrawn) {
    g_sprite_data.clear();
    set_frame(8);  // the blink's visible phase
    choice_state(kMessageChoiceAcross, 0);
    set_stick(129, 0);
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
        g_state.advance_request = 1;
        confirm_step();
        EXPECT_EQ(g_state.state, state);
        EXPECT_EQ(g_state.answered, 0);
        EXPECT_EQ(g_confirm_queries, 0);
        EXPECT_TRUE(g_drawn.empty());
        EXPECT_TRUE(g_sprites.empty());
        EXPECT_TRUE(g_sounds.empty());
    }
}

// A layout's width is read only where the whole field lies in the loaded bank.
TEST_F(MessageBox, LayoutWidthsComeFromTheBank) {
    static const u8 elsewhere[8] = {0, 0, 0, 0, 100, 0, 1, 0};
    const MessageBank bank = message_bank();
    EXPECT_EQ(text_layout_width(g_state.layout.get()), 200);
    EXPECT_EQ(text_layout_width(bank.data + bank.entries + 8 * 4), 100);
    EXPECT_EQ(text_layout_width(bank.data + bank.size - 5), 0) << "its width field runs past the bank";
    EXPECT_EQ(text_layout_width(elsewhere), 0);
    EXPECT_EQ(text_layout_width(nullptr), 0);
    forget_message_bank();
    EXPECT_EQ(text_layout_width(elsewhere), 0) << "no bank";
}

// A definition whose last entry is not inside its binding is never handed to
// the sprite list.
TEST_F(MessageBox, SpritesWithoutTheirLastEntryAreRefused) {
    static const u16 open_ended[2][4] = {{0, 0, 5, 0}, {0, 0, 6, 0}};
    for (u32 frame : {0u, 8u}) {
        SetUp();
        g_sprite_data.bind("message.sprites.cursor_0", open_ended).bind("message.sprites.cursor_1", open_ended);
        choice_state(kMessageChoiceUpDown, 0);
        set_frame(frame);
        step();
        EXPECT_TRUE(g_sprites.empty()) << "frame " << frame;
    }
}

}  // namespace
