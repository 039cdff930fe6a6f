/*
 * Answers whether an action is held from one of two sources: the tables copied from the settings,
 * or the profile's rows once custom bindings are on. The readers of actions and rows call
 * bindings_init first, which fills the tables and may seed the rows. keys_buttons_word joins key
 * and pad actions into one word, and buttons_to_qv_keys translates that word's bits.
 * bindings_capture_store writes a captured code and switches the source to the profile.
 */
#include "render/input/bindings.h"

#include "host/settings/settings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"

namespace {

struct Tables {
    bool ready = false;
    int keys[kKeyActions] = {};
    u32 pads[kPadActions] = {};
};

Tables& tables() {
    static Tables t;
    return t;
}

// The profile row of a key action, -1 for the alternative walk keys (4..7).
int key_action_row(int index) {
    if (index >= 0 && index <= 3) return index;
    // Actions 8..14 take rows 4..10, so action 11 reads row 7. The alternative walk keys need no
    // row because bindings_init puts them in cell 1 of rows 0..3.
    if (index >= 8 && index <= 14) return index - 4;
    return -1;
}

bool row_key_down(int row) {
    for (int c = 0; c < kProfileBindingCells; ++c) {
        s32 cell = profile_binding_cell(row, c);
        // The sign sorts the cells: a pad cell or an unbound 0 is not passed to host_key_down.
        if (cell > 0 && host_key_down(cell)) return true;
    }
    return false;
}

bool row_pad_down(int row, const PadState& state) {
    for (int c = 0; c < kProfileBindingCells; ++c) {
        s32 cell = profile_binding_cell(row, c);
        if (cell < 0 && pad_mask_matches(static_cast<u32>(-static_cast<s64>(cell)), state)) return true;
    }
    return false;
}

}  // namespace

void bindings_init() {
    Tables& t = tables();
    if (t.ready) return;
    t.ready = true;
    for (int i = 0; i < kKeyActions; ++i) t.keys[i] = settings_key_binding(i);
    for (int i = 0; i < kPadActions; ++i) t.pads[i] = static_cast<u32>(settings_pad_binding(i));
    // The player's own rows must not be overwritten; the tables above are filled either way.
    if (profile_custom_bindings()) return;
    for (int r = 0; r <= 3; ++r) {
        profile_set_binding_cell(r, 0, t.keys[r]);
        profile_set_binding_cell(r, 1, t.keys[r + 4]);
    }
    for (int r = 4; r <= 10; ++r) {
        profile_set_binding_cell(r, 0, t.keys[r + 4]);
        // Negated so that readers can tell a pad mask from a key code; an unbound mask stays 0.
        profile_set_binding_cell(r, 2, -static_cast<s32>(t.pads[r - 4]));
    }
}

bool pad_mask_matches(u32 mask, const PadState& state) {
    // One shared bit is enough: mask 0x0003 matches when either button is held, and mask 0 matches
    // nothing.
    if (mask & state.buttons & 0xFFFFu) return true;
    if ((mask & kPadMaskLeftTrigger) && state.left_trigger > 100) return true;
    if ((mask & kPadMaskRightTrigger) && state.right_trigger > 100) return true;
    return false;
}

bool bindings_key_action_down(int index) {
    bindings_init();
    if (index < 0 || index >= kKeyActions) return false;
    if (profile_custom_bindings()) {
        int row = key_action_row(index);
        return row >= 0 && row_key_down(row);
    }
    int vk = tables().keys[index];
    return vk != 0 && host_key_down(vk);
}

bool bindings_row_down(int row) {
    bindings_init();
    if (row < 0 || row >= kProfileBindingRows) return false;
    return row_key_down(row);
}

bool bindings_pad_key_down(const PadState& state, int index) {
    bindings_init();
    if (frontend_chat_typing() || frontend_binding_capture_waiting()) return false;
    if (index < 0 || index >= kPadActions) return false;
    // Pad actions share rows with key actions 8..14: pad action 3 and key action 11 both read row
    // 7.
    if (profile_custom_bindings()) return row_pad_down(4 + index, state);
    return pad_mask_matches(tables().pads[index], state);
}

u32 keys_buttons_word(bool pad_present, const PadState& pad) {
    bindings_init();
    u32 word = 0;
    if (bindings_key_action_down(8)) word |= 0x0002;
    if (bindings_key_action_down(9)) word |= 0x0001;
    if (bindings_key_action_down(10)) word |= 0x0400;
    if (bindings_key_action_down(14)) word |= 0x8000;
    bool custom = profile_custom_bindings();
    // Without custom bindings the run key comes from its own setting, not from table entry 11.
    if (custom ? bindings_key_action_down(11) : host_key_down(settings_run_button_key())) word |= 0x0800;
    if (pad_present) {
        PadState state = pad;
        // Held-back buttons are masked out of a copy, so the caller's state keeps them; the
        // triggers are not affected.
        state.buttons = static_cast<u16>(state.buttons & ~frontend_pad_held_back_mask());
        if (bindings_pad_key_down(state, 0)) word |= 0x0002;
        if (bindings_pad_key_down(state, 1)) word |= 0x0001;
        if (bindings_pad_key_down(state, 2)) word |= 0x0400;
        if (bindings_pad_key_down(state, 6)) word |= 0x8000;
        bool run = custom ? bindings_pad_key_down(state, 3)
                          : pad_mask_matches(static_cast<u32>(settings_run_button_pad()), state);
        if (run) word |= 0x0800;
        if (tables().pads[kPadCrouch] == 0 && state.right_trigger > 100) word |= 0x0400;
    }
    return word;
}

// Bits without a line here are dropped; 0x8001 becomes 0x401.
u32 buttons_to_qv_keys(u32 word) {
    u32 keys = 0;
    if (word & 0x0001) keys |= 0x001;
    if (word & 0x0002) keys |= 0x002;
    if (word & 0x0400) keys |= 0x100;
    if (word & 0x0800) keys |= 0x800;
    if (word & 0x4000) keys |= 0x200;
    if (word & 0x8000) keys |= 0x400;
    return keys;
}

void bindings_capture_store(s32 code) {
    // Must run before the custom flag is set: with the flag on, bindings_init skips the seeding
    // and the other rows would miss the settings' bindings.
    bindings_init();
    int row = -1, cell = -1;
    frontend_binding_capture_target(&row, &cell);
    frontend_binding_capture_clear();
    profile_set_custom_bindings(true);
    profile_set_binding_cell(row, cell, code);
    profile_save();
    // The key just pressed is still down, so without the latch it would act at once through its
    // new binding.
    host_keys_mark_held();
    frontend_message_clear();
}

void bindings_reset_for_test() { tables() = Tables{}; }
