// The message window: a framed text box on the top screen (engine A's BG3)
// that grows open from the centre in eight steps inside window 0, prints a
// message of the message-box bank through its printer, scrolls its lines up,
// asks for one of two or three answers and waits for the next page, then
// shrinks closed again.
//
// The bank is outside input: a message wider than the screen or with more
// lines than the top screen and the box's tiles hold is clamped to them (one
// "[msgwin]" line), and a line that would be flushed past the character block
// ends the text there; the map, the characters and the scroll never reach
// past the layer's memory.

#include <cstdio>
#include <cstring>

#include "src/game_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_pages.h"
#include "src/pause/pause_services.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/stage/stage_words.h"

namespace {

constexpr u32 kDispcnt = 0x04000000, kWin0H = 0x04000040, kWin0V = 0x04000044, kWinIn = 0x04000048,
              kWinOut = 0x0400004A;
constexpr u8 kCentreX = 127, kCentreY = 99;
constexpr u32 kCharBytes = 0x3000, kCharStart = 0x4000;
constexpr u32 kMapEntries = 1024, kMapStart = 33;
constexpr u16 kBlankTile = 895, kFirstTile = 512;
// Tiles 512..894 hold the box; 895 is the blank one.
constexpr u32 kBoxTiles = kBlankTile - kFirstTile;
constexpr u32 kMaxTiles = 30, kMaxLines = 12;
constexpr u16 kKeyRight = 0x10, kKeyLeft = 0x20, kKeyUp = 0x40, kKeyDown = 0x80;
constexpr int kStateOpening = 0, kStatePrint = 1, kStateLineStart = 2, kStateScroll = 3, kStateAcross = 4,
              kStateTwoLines = 5, kStateThreeLines = 6, kStateNextPage = 7, kStateEnded = 8;

u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
void reg16_set(u32 a, u32 v) { io_write(a, v & 0xFFFF, 2); }

void write_window(const PauseWords& p) {
    reg16_set(kWin0H, static_cast<u32>(p.winLeft) << 8 | static_cast<u8>(255 - p.winLeft));
    reg16_set(kWin0V, static_cast<u32>(p.winTop) << 8 | static_cast<u8>(199 - p.winTop));
}

void publish_layers() {
    const u32 d = static_cast<u32>(io_read(kDispcnt, 4));
    io_write(kDispcnt, (d & ~0x1F00u) | static_cast<u32>(game_display_layer_mask(0) & 0x1F) << 8, 4);
}

u32 blink_period() {
    const u32 period = 16 / pause_divider();
    return period ? period : 1;
}
int blink_form(const PauseWords& p) { return static_cast<int>((p.winBlink / blink_period()) & 1); }

void draw_top(PauseSprite s, int form, s32 x, s32 y) {
    if (const void* def = pause_sprite(s, form)) OAM::DrawSprite(0, def, x, y, -1, -1, 4096, 4096, 0, -1);
}

bool opening_seen() {
    const SaveRecordView save = save_record_view();
    return save.flags2 && (*save.flags2 & 0x80);
}

// The box's text, one pixel row at a time: row y of the box's lines (16 a
// line), four bytes of each of its w tiles.
u8* text_row(const TextMemory& m, const PauseWords& p, u32 y, u32 column) {
    const u32 line = y / 16, half = (y / 8) & 1, row = y & 7;
    const u64 tile = static_cast<u64>(line) * 2 * p.winTiles + half * p.winTiles + column;
    const u64 at = kCharStart + tile * 32 + row * 4;
    return at + 4 <= m.size ? m.data + at : nullptr;
}

// The lines a scroll moves: the box's own and, when it fits the block, the
// line below it that comes in.
u32 scroll_lines(const PauseWords& p) {
    const u32 with_incoming = (p.winLines + 1u) * 2u * p.winTiles;
    return with_incoming <= kBoxTiles ? p.winLines + 1u : p.winLines;
}

void start_closing(PauseWords& p) {
    p.winClosing = 1;
    p.winAnswer = static_cast<u8>(p.winChoice + 1);
}

// One of two answers: the stick beyond +128 takes 1 and below -128 takes 0;
// otherwise, in control mode 0, one of the two keys toggles.
void choose_of_two(PauseWords& p, s16 stick, bool key) {
    if (stick > 128)
        p.winChoice = 1;
    else if (stick < -128)
        p.winChoice = 0;
    else if (game_control_mode() == 0 && key)
        p.winChoice ^= 1;
}

void choice_across(PauseWords& p, const LocalInputView& in) {
    if (pause_confirm()) {
        start_closing(p);
        return;
    }
    choose_of_two(p, in.stickX, (in.pressed & (kKeyLeft | kKeyRight)) != 0);
    draw_top(kSpriteWindowCursor, blink_form(p), p.winBoxLeft + 9 * TextBox::ChoiceSlot(p.winChoice) + 12,
             p.winBoxTop + 16 * TextBox::ChoiceLine() + 14);
}

void choice_two_lines(PauseWords& p, const LocalInputView& in) {
    if (pause_confirm()) {
        start_closing(p);
        return;
    }
    choose_of_two(p, in.stickY, (in.pressed & (kKeyUp | kKeyDown)) != 0);
    draw_top(kSpriteWindowCursor, blink_form(p), p.winBoxLeft + 12, p.winBoxTop + 16 * TextBox::ChoiceSlot(p.winChoice) + 14);
}

void choice_three_lines(PauseWords& p, const LocalInputView& in) {
    if (pause_confirm()) {
        start_closing(p);
        return;
    }
    if (in.touched) {
        p.winAnchor = static_cast<s16>(in.y - 8 * p.winChoice);
    } else if (in.touching) {
        s32 g = in.y - p.winAnchor;
        if (g < 0) {
            p.winAnchor = static_cast<s16>(in.y);
            g = 0;
        } else if (g > 16) {
            p.winAnchor = static_cast<s16>(in.y - 16);
            g = 16;
        }
        if (p.winChoice == 0 && g > 7)
            p.winChoice = 1;
        else if (p.winChoice == 1 && g > 15)
            p.winChoice = 2;
        else if (p.winChoice == 1 && g <= 6)
            p.winChoice = 0;
        else if (p.winChoice == 2 && g <= 14)
            p.winChoice = 1;
    } else if (game_control_mode() == 0) {
        if ((in.pressed & kKeyUp) && p.winChoice > 0) --p.winChoice;
        else if ((in.pressed & kKeyDown) && p.winChoice < 2) ++p.winChoice;
    }
    draw_top(kSpriteWindowCursor, blink_form(p), p.winBoxLeft + 12, p.winBoxTop + 16 * TextBox::ChoiceSlot(p.winChoice) + 14);
}

// The line start: the laid-out line flushed into the next line's tiles, or,
// when those lie past the block, the text ends there.
void line_start(PauseWords& p, u8& state) {
    u8& flushed = TextBox::FlushedLines();
    if ((flushed + 1u) * 2u * p.winTiles > kBoxTiles) {
        std::fprintf(stderr, "[msgwin] the text is cut after %u line(s): its next line has no tiles left\n", flushed);
        state = kStateEnded;
        return;
    }
    TextBox::FlushLine(p.winTiles);
    state = kStatePrint;
}

}  // namespace

void MsgWindow_Open(u32 message) {
    if (message >= TextBox::MessageCount()) return;
    PauseWords& p = pause_words();
    TextBox::SetMessage(message);
    TextBox::ResetState();
    u16 width = 0;
    u8 lines = 0;
    TextBox::MessageEntry(message, &width, &lines);
    u32 w = (width + 7u) / 8u, l = lines;
    const u32 asked_w = w, asked_l = l;
    if (w > kMaxTiles) w = kMaxTiles;
    if (l > kMaxLines) l = kMaxLines;
    if (w && l * 2 * w > kBoxTiles) l = kBoxTiles / (2 * w);
    if (w != asked_w || l != asked_l)
        std::fprintf(stderr,
                     "[msgwin] message %u is %u x %u tiles: the window is clamped to %u x %u tiles and its text cut\n",
                     message, asked_w, asked_l * 2, w, l * 2);
    p.winTiles = static_cast<u8>(w);
    p.winLines = static_cast<u8>(l);
    p.winBoxLeft = static_cast<u8>(((kMaxTiles - w) / 2) * 8);
    p.winBoxTop = static_cast<u8>(96 - 8 * l);
    p.winLeft = kCentreX;
    p.winTop = kCentreY;
    p.winStep = 0;
    p.winClosing = 0;
    p.winChoice = p.winAnswer = p.winScroll = p.winBlink = 0;
    stage_msg_window_active() = 1;
    // The layer: the block cleared, the map blank, the box's tiles numbered.
    const TextMemory chars = text_layer_chars(0);
    if (chars.data && chars.size > kCharStart)
        std::memset(chars.data + kCharStart, 0, chars.size - kCharStart < kCharBytes ? chars.size - kCharStart : kCharBytes);
    const TextMemory map = text_layer_screen(0);
    const u64 entries = map.data ? map.size / 2 : 0;
    auto put = [&](u64 i, u16 v) {
        if (i < entries && i < kMapEntries) std::memcpy(map.data + 2 * i, &v, 2);
    };
    for (u32 i = 0; i < kMapEntries; ++i) put(i, kBlankTile);
    BgOffsetCache::SetB(static_cast<s16>(-p.winBoxLeft), static_cast<s16>(4 - p.winBoxTop));
    for (u32 i = 0; w && i < 2 * l * w; ++i) put(kMapStart + (i / w) * 32 + i % w, static_cast<u16>(kFirstTile + i));
    // The first page, printed at once.
    u8& state = stage_msg_window_state();
    state = kStatePrint;
    for (int n = 0; state < kStateAcross && n < 1024; ++n) MsgWindow_StateStep();
    p.winSavedState = state;
    state = kStateOpening;
    // Engine A: darkened inside window 0, BG3 shown.
    const u8 mask = game_display_layer_mask(0);
    G2::SetBlendBrightness(kMainBlend, ((mask ^ 0x10u) & 0x1F) | 0x20u, -8);
    reg16_set(kWinIn, (reg16(kWinIn) & 0xFF00u) | ((mask | 0x28u) & 0xFF));
    reg16_set(kWinOut, (reg16(kWinOut) & 0xFF00u) | 0x17u);
    write_window(p);
    const u32 d = static_cast<u32>(io_read(kDispcnt, 4));
    io_write(kDispcnt, (d & ~0xE000u) | 0x2000u, 4);
    pause_layer_mask_or(0, 0x08);
    publish_layers();
    stage_event_flags() |= kEventMessageWindow;
}

u32 MsgWindow_Animate() {
    PauseWords& p = pause_words();
    auto div8 = [](s32 v) { return v / 8; };
    if (!p.winClosing) {
        if (p.winLeft == p.winBoxLeft && p.winTop == p.winBoxTop) return 1;
        if (p.winStep < 8) ++p.winStep;
        s32 left = kCentreX - div8((kCentreX - p.winBoxLeft + 1) * p.winStep);
        s32 top = kCentreY - div8((kCentreY - p.winBoxTop + 1) * p.winStep);
        if (left < 0) left = 0;
        if (top < 0) top = 0;
        if (left <= p.winBoxLeft) left = p.winBoxLeft;
        if (top <= p.winBoxTop) top = p.winBoxTop;
        p.winLeft = static_cast<u8>(left);
        p.winTop = static_cast<u8>(top);
        if (p.winLeft == p.winBoxLeft && p.winTop == p.winBoxTop) stage_msg_window_state() = p.winSavedState;
        write_window(p);
        return 0;
    }
    if (p.winLeft >= kCentreX || p.winTop >= kCentreY) {
        stage_msg_window_active() = 0;
        p.winClosing = 0;
        pause_layer_mask_and(0, static_cast<u8>(~0x08));
        publish_layers();
        const DisplayRegisterShadows r = display_register_shadows(0);
        reg16_set(kWinIn, r.windowIn);
        reg16_set(kWinOut, r.windowOut);
        reg16_set(kMainBlend, r.blendControl);
        reg16_set(kMainBlend + 2, r.blendAlpha);
        reg16_set(kMainBlend + 4, r.blendBrightness);
        stage_event_flags() &= ~kEventMessageWindow;
        return 0;
    }
    if (p.winStep) --p.winStep;
    p.winLeft = static_cast<u8>(kCentreX - div8((kCentreX - p.winBoxLeft + 1) * p.winStep) + 7);
    p.winTop = static_cast<u8>(kCentreY - div8((kCentreY - p.winBoxTop + 1) * p.winStep) + 5);
    write_window(p);
    return 0;
}

void MsgWindow_Step() {
    if (stage_msg_window_active() && MsgWindow_Animate() == 1) MsgWindow_StateStep();
}

void MsgWindow_Scroll() {
    PauseWords& p = pause_words();
    const TextMemory m = text_layer_chars(0);
    if (m.data && p.winTiles) {
        const u32 rows = 16 * scroll_lines(p);
        for (u32 y = 0; y < rows; ++y)
            for (u32 c = 0; c < p.winTiles; ++c) {
                u8* to = text_row(m, p, y, c);
                if (!to) continue;
                const u8* from = y + 4 < rows ? text_row(m, p, y + 4, c) : nullptr;
                if (from)
                    std::memcpy(to, from, 4);
                else
                    std::memset(to, 0, 4);
            }
    }
    if (++p.winScroll >= 4) {
        p.winScroll = 0;
        u8& flushed = TextBox::FlushedLines();
        if (flushed > p.winLines) flushed = p.winLines;
        stage_msg_window_state() = kStatePrint;
    }
}

void MsgWindow_StateStep() {
    PauseWords& p = pause_words();
    u8& state = stage_msg_window_state();
    const LocalInputView in = local_input_view();
    switch (state) {
        case kStatePrint:
            TextBox::LayoutLine();
            state = TextBox::State();
            break;
        case kStateLineStart: line_start(p, state); break;
        case kStateScroll: MsgWindow_Scroll(); break;
        case kStateAcross:
            ++p.winBlink;
            choice_across(p, in);
            break;
        case kStateTwoLines:
            ++p.winBlink;
            choice_two_lines(p, in);
            break;
        case kStateThreeLines:
            ++p.winBlink;
            choice_three_lines(p, in);
            break;
        case kStateNextPage:
            if (!opening_seen()) break;
            ++p.winBlink;
            if (pause_confirm()) {
                state = kStatePrint;
                break;
            }
            if (blink_form(p) == 0)
                draw_top(kSpriteWindowArrow, 0, p.winBoxLeft + 8 * p.winTiles - 8, p.winBoxTop + 16 * p.winLines - 8);
            break;
        default: break;
    }
}
