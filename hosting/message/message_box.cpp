// The message box step: one step of the dialogue box's state machine.
#include "hosting/message/message_box.h"

#include "hosting/message/message_services.h"
#include "hosting/image_band.h"

namespace {

constexpr u16 kRight = 0x10;
constexpr u16 kLeft = 0x20;
constexpr u16 kUp = 0x40;
constexpr u16 kDown = 0x80;
constexpr u8 kPlayerMayAdvance = 0x80;
constexpr u8 kVersusBox = 2;
constexpr u8 kScrollSteps = 16;
constexpr s32 kUnscaled = 4096;

// The blink mask: 16 ticks' worth of displayed frames, so the blink keeps its
// period on screen whatever the tick rate. A zero frame step (no box should be
// open then) counts as one tick per frame instead of dividing by zero.
u32 blink_mask(const MessageBoxInput& in) { return 16u / (in.frame_step != 0 ? in.frame_step : 1u); }

bool blink_visible(const MessageBoxInput& in) { return (in.frame_counter & blink_mask(in)) != 0; }

// The cursor and arrow definitions are game data: a box whose sprites are not
// there draws none (the sprite list reads a definition to its end marker).
void draw_sprite(const void* definition, s32 x, s32 y) {
    if (!definition) return;
    OAM::DrawSprite(0, definition, x, y, -1, -1, kUnscaled, kUnscaled, 0, -1);
}

// The choice's offset or row; a cursor past the last choice uses the last.
u8 choice_offset(const MessageBoxState& s) { return s.choice_offsets[s.choice < 3 ? s.choice : 2]; }

void draw_cursor(const MessageBoxState& s, const MessageBoxInput& in) {
    s32 x = s.origin_x + 12;
    s32 row;
    if (s.state == kMessageChoiceAcross) {
        x += choice_offset(s);
        row = s.cursor_row;
    } else {
        row = choice_offset(s);
    }
    draw_sprite(message_cursor_sprite(blink_visible(in) ? 1 : 0), x, s.origin_y + 14 + 16 * row);
}

void select(MessageBoxState& s, u8 choice) {
    if (s.choice == choice) return;
    s.choice = choice;
    Sound::PlayBank2(kMessageSoundCursor);
}

// A confirmed choice ends the box's wait: answered, with the choice + 1.
bool confirm_choice(MessageBoxState& s) {
    if (Message::CheckAdvanceInput() == 0) return false;
    s.answered = 1;
    s.answer = static_cast<u8>(s.choice + 1);
    return true;
}

// The two-way choices: the stick beyond 128 either way picks a side; within,
// a new press of either direction flips the choice.
void two_way(MessageBoxState& s, const MessageBoxInput& in, s16 stick, u16 directions) {
    if (confirm_choice(s)) return;
    if (stick > 128) {
        select(s, 1);
    } else if (stick < -128) {
        select(s, 0);
    } else if (in.control_mode == 0 && (in.pressed & directions) != 0) {
        select(s, s.choice == 0 ? 1 : 0);
    }
    draw_cursor(s, in);
}

// The three-way choice by stylus: the anchor is the y that stands for choice
// 0, and the travel below it (0..16) picks the choice with some hysteresis.
void three_way_touch(MessageBoxState& s, const MessageBoxInput& in) {
    const s16 y = in.touch_y;
    if (in.just_touched) {
        s.stylus_anchor = static_cast<s16>(y - 8 * s.choice);
        return;
    }
    s32 travel = y - s.stylus_anchor;
    if (travel > 16) {
        s.stylus_anchor = static_cast<s16>(y - 16);
        travel = 16;
    } else if (travel < 0) {
        s.stylus_anchor = y;
        travel = 0;
    }
    s.stylus_travel = static_cast<s16>(travel);
    switch (s.choice) {
        case 0:
            if (travel >= 8) select(s, 1);
            break;
        case 1:
            if (travel == 16)
                select(s, 2);
            else if (travel >= 1 && travel <= 6)
                select(s, 0);
            break;
        case 2:
            if (travel >= 1 && travel <= 14) select(s, 1);
            break;
        default:
            break;
    }
}

void three_way(MessageBoxState& s, const MessageBoxInput& in) {
    if (confirm_choice(s)) return;
    if (in.touching) {
        three_way_touch(s, in);
    } else if (in.control_mode == 0) {
        if (in.pressed & kUp) {
            if (s.choice > 0) select(s, static_cast<u8>(s.choice - 1));
        } else if (in.pressed & kDown) {
            if (s.choice < 2) select(s, static_cast<u8>(s.choice + 1));
        }
    }
    draw_cursor(s, in);
}

// A page end or the last page: the player's confirm (when the box lets the
// player advance it and it is not a versus box) or the game's own request.
// The player's buttons are asked first even when a request is pending, since
// the advance test has effects of its own (the wrong-key sound and its latch).
bool page_advanced(MessageBoxState& s, const MessageBoxInput& in) {
    const bool confirmed = (in.player_status & kPlayerMayAdvance) != 0 && in.versus_mode != kVersusBox &&
                           Message::CheckAdvanceInput() != 0;
    return confirmed || s.advance_request != 0;
}

void page_end(MessageBoxState& s, const MessageBoxInput& in) {
    if (page_advanced(s, in)) {
        ++s.page_count;
        s.new_page = 1;
        s.page_line_count = 0;
        s.advance_request = 0;
        s.state = kMessageDrawLine;
        Sound::PlayBank2(kMessageSoundPage);
    }
    if ((in.player_status & kPlayerMayAdvance) != 0 && blink_visible(in))
        draw_sprite(message_arrow_sprite(s.arrow_kind != 0), 2 * s.arrow_x - s.origin_x - 6,
                    2 * s.arrow_y - s.origin_y + 2);
}

void last_page(MessageBoxState& s, const MessageBoxInput& in) {
    if (!page_advanced(s, in)) return;
    s.answered = 1;
    s.advance_request = 0;
    s.state = kMessageClosed;
    if (in.versus_mode != kVersusBox) Sound::PlayBank2(s.arrow_kind != 0 ? kMessageSoundCloseAlt : kMessageSoundClose);
}

void draw_line(MessageBoxState& s, const MessageBoxInput& in) {
    if (in.versus_mode == kVersusBox) {
        // Versus boxes centre their lines.
        Text::MeasureLine(0);
        const s32 spare = static_cast<s32>(text_layout_width(s.layout.get())) - s.measured_width;
        s.line_offset = static_cast<u8>(spare >> 1);
    } else {
        s.line_offset = 0;
    }
    Text::DrawLine();
}

void scroll(MessageBoxState& s) {
    s.line_offset = 0;
    Text::ScrollLineStep();
    if (++s.scroll_counter < kScrollSteps) return;
    // The scroll is done: the next line is drawn in the same step.
    s.state = kMessageDrawLine;
    s.line_offset = 0;
    Text::DrawLine();
}

}  // namespace

void message_box_next(void*) {
    MessageBoxState& s = message_box_state();
    switch (s.state) {
        case kMessageDrawLine:
            draw_line(s, message_box_input());
            break;
        case kMessageCopyGlyphs:
            Text::BlitLineGlyphs(s.glyph_offset);
            s.state = kMessageDrawLine;
            break;
        case kMessageScroll:
            scroll(s);
            break;
        case kMessageChoiceAcross: {
            const MessageBoxInput in = message_box_input();
            two_way(s, in, in.stick_x, kLeft | kRight);
            break;
        }
        case kMessageChoiceUpDown: {
            const MessageBoxInput in = message_box_input();
            two_way(s, in, in.stick_y, kUp | kDown);
            break;
        }
        case kMessageChoiceThree:
            three_way(s, message_box_input());
            break;
        case kMessagePageEnd:
            page_end(s, message_box_input());
            break;
        case kMessageLastPage:
            last_page(s, message_box_input());
            break;
        default:
            break;
    }
}

// The message system's state in the console image, so that a savestate carries an open box with it;
// zero (no box) until the game opens one.
VX_IMAGE_BAND_OBJECT(MessageBoxState, vx_message_box_state, 32);

MessageBoxState& message_box_state() { return vx_message_box_state; }
