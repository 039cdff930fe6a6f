/*
 * Walks the player through fourteen prompts and builds a PadLayout from what the raw joystick does
 * at each one. pad_layout_learn_start empties the record, then pad_layout_learn_frame runs once
 * per frame: it reads the captured key, takes the raw reading, finds new buttons or a deflected
 * axis and passes them to button_step or stick_step. An accepted answer goes through advance, and
 * after the last step finish applies and saves the record. All of it shares the one Learn object,
 * whose step 0 means idle.
 */
#include "render/input/pad_learn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/pad_backend.h"

namespace {

constexpr int kPromptFrames = 120;
constexpr int kWarningFrames = 90;

const char* const kPrompts[kPadLearnSteps] = {
    "press the BOTTOM face button", "press the RIGHT face button", "press the LEFT face button",
    "press the TOP face button",    "press LB (left bumper)",      "press RB (right bumper)",
    "press LT (left trigger)",      "press RT (right trigger)",    "press Back / Select / Minus",
    "press Start / Options / Plus", "push the LEFT stick RIGHT",   "push the LEFT stick UP",
    "push the RIGHT stick RIGHT",   "push the RIGHT stick UP",
};

struct Learn {
    int step = 0;
    PadLayout record{};
    // The buttons of the last reading, so that one already down when learning starts does not
    // count until it is let go and pressed again.
    u32 previous_buttons = 0;
    s32 previous_axis[kPadRawAxes] = {};
    // The axes when learning began; rest_capture compares against them to tell a centred stick
    // from one held still at its edge.
    s32 start_axis[kPadRawAxes] = {};
    // Valid only while rest_captured is set; each step captures it anew.
    s32 rest_axis[kPadRawAxes] = {};
    bool rest_captured = false;
    int still_frames = 0;
    int warning = 0;
};

Learn g;

// Step changes go through here so that the learning flag kept beside the key capture always agrees
// with the step.
void step_set(int step) {
    g.step = step;
    pad_layout_learning_set(step != 0);
}

// The button field a button step sets (steps 1..10); null for the stick steps.
s32* button_field(PadLayout& r, int step) {
    switch (step) {
    case 1: return &r.a;
    case 2: return &r.b;
    case 3: return &r.x;
    case 4: return &r.y;
    case 5: return &r.lb;
    case 6: return &r.rb;
    case 7: return &r.lt_btn;
    case 8: return &r.rt_btn;
    case 9: return &r.back;
    case 10: return &r.start;
    default: return nullptr;
    }
}

bool button_used(const PadLayout& r, int button) {
    const s32 fields[] = {r.a, r.b, r.x, r.y, r.lb, r.rb, r.lt_btn, r.rt_btn, r.back, r.start};
    for (s32 f : fields)
        if (f == button) return true;
    return false;
}

bool axis_used(const PadLayout& r, int axis) {
    const s32 fields[] = {r.lt_axis, r.rt_axis, r.lx_axis, r.ly_axis, r.rx_axis, r.ry_axis};
    for (s32 f : fields)
        if (f == axis) return true;
    return false;
}

// Needs a step of 1..14, since the prompt table is indexed by step - 1.
void prompt_show() {
    char text[160];
    std::snprintf(text, sizeof text, "%d/%d %s (esc quits, bksp skips)", g.step, kPadLearnSteps, kPrompts[g.step - 1]);
    frontend_message_show(text, kPromptFrames);
}

void warn(const char* text) {
    frontend_message_show(text, kWarningFrames);
    // While this counts down the frame function does not show the prompt again, which would
    // replace the warning at once.
    g.warning = kWarningFrames;
}

char sign_char(s32 sign) { return sign < 0 ? '-' : '+'; }

void finish() {
    PadLayout& r = g.record;
    // The stick clicks have no prompt and keep their defaults. One whose button was learned for
    // something else becomes unmapped, or a single press would set two buttons.
    if (r.lthumb >= 0 && button_used(r, r.lthumb)) r.lthumb = -1;
    if (r.rthumb >= 0 && button_used(r, r.rthumb)) r.rthumb = -1;
    // Applying and saving are separate: a layout that could not be saved still works for this run.
    bool added = pad_layout_add(r);
    bool saved = settings_learn_pad_layout(r) != 0;
    frontend_message_show(!added ? "layout NOT applied (too many learned pads)"
                          : saved ? "pad layout learned and saved"
                                  : "pad layout learned for THIS RUN (save failed, see log)",
                          kPromptFrames);
    std::fprintf(stderr,
                 "[pad] learned layout %04x:%04x: a %d b %d x %d y %d lb %d rb %d lt %d/%d rt %d/%d back %d start %d ls %d rs %d lstick %d%c %d%c rstick %d%c %d%c%s\n",
                 static_cast<unsigned>(r.vendor_id), static_cast<unsigned>(r.product_id), r.a, r.b, r.x, r.y, r.lb,
                 r.rb, r.lt_btn, r.lt_axis, r.rt_btn, r.rt_axis, r.back, r.start, r.lthumb, r.rthumb, r.lx_axis,
                 sign_char(r.lx_sign), r.ly_axis, sign_char(r.ly_sign), r.rx_axis, sign_char(r.rx_sign), r.ry_axis,
                 sign_char(r.ry_sign), saved ? " (saved to settings.json)" : " (NOT saved)");
    step_set(0);
    host_keys_mark_held();
}

void advance() {
    // Reached by an answer or by Backspace, so skipping the last step also finishes and saves.
    if (g.step >= kPadLearnSteps) {
        finish();
        return;
    }
    step_set(g.step + 1);
    g.still_frames = 0;
    // Every step waits for a new rest, so a stick still pushed from the last answer cannot answer
    // the next prompt too.
    g.rest_captured = false;
    g.warning = 0;
    prompt_show();
}

// latch is true for Escape, where the key that ended the learning may still be down, and false
// when the pad went away.
void cancel(const char* message, const char* log, bool latch) {
    frontend_message_show(message, kPromptFrames);
    std::fprintf(stderr, "%s", log);
    step_set(0);
    if (latch) host_keys_mark_held();
}

// Takes the rest position after six frames in a row in which no present axis moved by more than
// 3000. previous_axis must still hold the last frame's values here, so the caller updates it
// afterwards.
void rest_capture(const PadRaw& raw) {
    if (g.rest_captured) return;
    bool still = true;
    for (int a = 0; a < kPadRawAxes; ++a)
        if (raw.axis_present[a] && std::abs(raw.axis[a] - g.previous_axis[a]) > 3000) still = false;
    g.still_frames = still ? g.still_frames + 1 : 0;
    if (g.still_frames < 6) return;
    // Still but more than 8000 from the start means a stick is being held over; the capture waits
    // until it comes back.
    for (int a = 0; a < kPadRawAxes; ++a)
        if (raw.axis_present[a] && std::abs(raw.axis[a] - g.start_axis[a]) > 8000) return;
    std::memcpy(g.rest_axis, raw.axis, sizeof g.rest_axis);
    g.rest_captured = true;
}

// The present axis furthest from its rest value, when more than 16000 away.
int deflected_axis(const PadRaw& raw, s32* d) {
    if (!g.rest_captured) return -1;
    int best = -1;
    s32 best_distance = 16000;
    for (int a = 0; a < kPadRawAxes; ++a) {
        if (!raw.axis_present[a]) continue;
        s32 distance = std::abs(raw.axis[a] - g.rest_axis[a]);
        if (distance > best_distance) {
            best = a;
            best_distance = distance;
            *d = raw.axis[a] - g.rest_axis[a];
        }
    }
    return best;
}

void stick_step(int axis, s32 d) {
    if (axis < 0) return;
    if (axis_used(g.record, axis)) {
        warn("that axis is already taken, push the other stick");
        // Dropping the rest makes the stick return before it is looked at again; otherwise the
        // warning would repeat on each frame of the push.
        g.rest_captured = false;
        g.still_frames = 0;
        return;
    }
    // The prompts ask for right and up, so the sign records which way the axis moves for those. An
    // up push that takes the axis from 0 to -30000 stores -1, and the conversion then reads up as
    // positive.
    s32 sign = d > 0 ? 1 : -1;
    PadLayout& r = g.record;
    switch (g.step) {
    case 11: r.lx_axis = axis; r.lx_sign = sign; break;
    case 12: r.ly_axis = axis; r.ly_sign = sign; break;
    case 13: r.rx_axis = axis; r.rx_sign = sign; break;
    default: r.ry_axis = axis; r.ry_sign = sign; break;
    }
    std::fprintf(stderr, "[pad] learn %d: axis %d sign %c\n", g.step, axis, sign_char(sign));
    advance();
}

void button_step(u32 newly, int axis, s32 d) {
    if (newly == 0) {
        bool trigger = g.step == 7 || g.step == 8;
        // A trigger axis is told from a stick by its rest: it must start below -20000, near the
        // low end, and rise. A stick rests near 0 and is ignored here.
        if (!trigger || axis < 0 || d <= 0 || g.rest_axis[axis] >= -20000) return;
        if (axis_used(g.record, axis)) {
            warn("that axis is already taken, try another");
            g.rest_captured = false;
            g.still_frames = 0;
            return;
        }
        (g.step == 7 ? g.record.lt_axis : g.record.rt_axis) = axis;
        std::fprintf(stderr, "[pad] learn %d: trigger axis %d\n", g.step, axis);
        advance();
        return;
    }
    // The lowest new button wins when several arrive together: 0x50 gives 4. newly is not zero
    // here, which __builtin_ctz requires.
    int button = __builtin_ctz(newly);
    if (button_used(g.record, button)) {
        warn("that button is already taken, press another");
        return;
    }
    *button_field(g.record, g.step) = button;
    std::fprintf(stderr, "[pad] learn %d: button %d\n", g.step, button);
    advance();
}

}  // namespace

bool pad_layout_learn_start() {
    PadRaw raw;
    // Checked before the state is reset, so a failed start leaves it untouched.
    if (!pad_raw_state(&raw)) return false;
    g = Learn{};
    settings_pad_layout_defaults(&g.record);
    std::memset(g.record.name, 0, sizeof g.record.name);
    g.record.vendor_id = raw.vendor_id;
    g.record.product_id = raw.product_id;
    PadLayout& r = g.record;
    // -1 marks a control as unmapped, which is also what a skipped step leaves behind.
    r.a = r.b = r.x = r.y = r.lb = r.rb = r.back = r.start = -1;
    r.lt_btn = r.rt_btn = r.lt_axis = r.rt_axis = -1;
    r.lx_axis = r.ly_axis = r.rx_axis = r.ry_axis = -1;
    g.previous_buttons = raw.buttons;
    std::memcpy(g.previous_axis, raw.axis, sizeof g.previous_axis);
    std::memcpy(g.start_axis, raw.axis, sizeof g.start_axis);
    step_set(1);
    // The result is dropped so that an earlier key is not taken as the answer to the first prompt.
    key_capture_take();
    host_keys_mark_held();
    prompt_show();
    return true;
}

void pad_layout_learn_frame(bool* present) {
    if (g.step == 0) return;
    // Cleared before anything else, so the game sees no pad even on the frame that finishes or
    // cancels.
    if (present) *present = false;
    int key = key_capture_take();
    if (key == 0x1B) {
        cancel("pad layout learning cancelled, nothing saved", "[pad] layout learning cancelled\n", true);
        return;
    }
    if (key == 0x08) {
        advance();
        return;
    }
    PadRaw raw;
    if (!pad_raw_state(&raw)) {
        cancel("the pad went away; layout learning cancelled", "[pad] layout learning cancelled: pad not live\n",
               false);
        return;
    }
    // Only presses count, not buttons that stay down: 0x05 after 0x01 leaves 0x04.
    u32 newly = raw.buttons & ~g.previous_buttons;
    g.previous_buttons = raw.buttons;
    rest_capture(raw);
    std::memcpy(g.previous_axis, raw.axis, sizeof g.previous_axis);
    s32 d = 0;
    int axis = deflected_axis(raw, &d);
    if (g.warning > 0)
        --g.warning;
    else
        prompt_show();
    if (g.step >= 11)
        stick_step(axis, d);
    else
        button_step(newly, axis, d);
}

int pad_layout_learn_step() { return g.step; }
const PadLayout& pad_layout_learn_record() { return g.record; }
void pad_layout_learn_reset_for_test() {
    g = Learn{};
    pad_layout_learning_set(false);
}
