/*
 * Translates between virtual-key codes and SDL scancodes by scanning one constant table, and tells
 * from a keyboard state array supplied by the caller whether a key is down. Both lookups walk the
 * table from the top and stop at the first row whose direction flag admits them, so that flag
 * decides which lookup sees a row. The held test goes through the code-to-scancode lookup, except
 * for Enter and the generic modifiers, where it tests two physical keys. A result of 0 stands for
 * "no counterpart" throughout, and the held test relies on that. There is no mutable state here,
 * so calls need no order and no lock.
 */
#include "platform/keycodes.h"

#include <SDL_scancode.h>

namespace {

// How a row is used: both ways, only from the code to the scancode (the sided
// modifiers, which a key press reports under the generic code), or only from
// the scancode to the code (the second key of a generic code).
enum Way : unsigned char { kBoth, kToScancode, kToCode };

// One pairing of a code with a physical key. A code or a scancode may stand in several rows, but
// among the rows one lookup accepts it must be unique, or the later row could not be reached.
struct Row {
    int vk;
    int scancode;
    Way way;
};

// The two Shift keys show how the flags work together. 0x10 gives LSHIFT, and LSHIFT gives 0x10
// back, because its 0xA0 row is closed to that direction. 0xA1 gives RSHIFT, but RSHIFT gives
// 0x10, so a round trip from a sided code ends at the generic one. A new second key for an
// existing code needs kToCode, and a new alias code for an existing key needs kToScancode.
constexpr Row kRows[] = {
    {0x08, SDL_SCANCODE_BACKSPACE, kBoth},
    {0x09, SDL_SCANCODE_TAB, kBoth},
    {0x0C, SDL_SCANCODE_CLEAR, kBoth},
    {0x0D, SDL_SCANCODE_RETURN, kBoth},
    {0x0D, SDL_SCANCODE_KP_ENTER, kToCode},
    {0x10, SDL_SCANCODE_LSHIFT, kBoth},
    {0x10, SDL_SCANCODE_RSHIFT, kToCode},
    {0x11, SDL_SCANCODE_LCTRL, kBoth},
    {0x11, SDL_SCANCODE_RCTRL, kToCode},
    {0x12, SDL_SCANCODE_LALT, kBoth},
    {0x12, SDL_SCANCODE_RALT, kToCode},
    {0x13, SDL_SCANCODE_PAUSE, kBoth},
    {0x14, SDL_SCANCODE_CAPSLOCK, kBoth},
    {0x1B, SDL_SCANCODE_ESCAPE, kBoth},
    {0x20, SDL_SCANCODE_SPACE, kBoth},
    {0x21, SDL_SCANCODE_PAGEUP, kBoth},
    {0x22, SDL_SCANCODE_PAGEDOWN, kBoth},
    {0x23, SDL_SCANCODE_END, kBoth},
    {0x24, SDL_SCANCODE_HOME, kBoth},
    {0x25, SDL_SCANCODE_LEFT, kBoth},
    {0x26, SDL_SCANCODE_UP, kBoth},
    {0x27, SDL_SCANCODE_RIGHT, kBoth},
    {0x28, SDL_SCANCODE_DOWN, kBoth},
    {0x29, SDL_SCANCODE_SELECT, kBoth},
    {0x2B, SDL_SCANCODE_EXECUTE, kBoth},
    {0x2C, SDL_SCANCODE_PRINTSCREEN, kBoth},
    {0x2D, SDL_SCANCODE_INSERT, kBoth},
    {0x2E, SDL_SCANCODE_DELETE, kBoth},
    {0x2F, SDL_SCANCODE_HELP, kBoth},
    {0x30, SDL_SCANCODE_0, kBoth},
    {0x31, SDL_SCANCODE_1, kBoth},
    {0x32, SDL_SCANCODE_2, kBoth},
    {0x33, SDL_SCANCODE_3, kBoth},
    {0x34, SDL_SCANCODE_4, kBoth},
    {0x35, SDL_SCANCODE_5, kBoth},
    {0x36, SDL_SCANCODE_6, kBoth},
    {0x37, SDL_SCANCODE_7, kBoth},
    {0x38, SDL_SCANCODE_8, kBoth},
    {0x39, SDL_SCANCODE_9, kBoth},
    {0x41, SDL_SCANCODE_A, kBoth},
    {0x42, SDL_SCANCODE_B, kBoth},
    {0x43, SDL_SCANCODE_C, kBoth},
    {0x44, SDL_SCANCODE_D, kBoth},
    {0x45, SDL_SCANCODE_E, kBoth},
    {0x46, SDL_SCANCODE_F, kBoth},
    {0x47, SDL_SCANCODE_G, kBoth},
    {0x48, SDL_SCANCODE_H, kBoth},
    {0x49, SDL_SCANCODE_I, kBoth},
    {0x4A, SDL_SCANCODE_J, kBoth},
    {0x4B, SDL_SCANCODE_K, kBoth},
    {0x4C, SDL_SCANCODE_L, kBoth},
    {0x4D, SDL_SCANCODE_M, kBoth},
    {0x4E, SDL_SCANCODE_N, kBoth},
    {0x4F, SDL_SCANCODE_O, kBoth},
    {0x50, SDL_SCANCODE_P, kBoth},
    {0x51, SDL_SCANCODE_Q, kBoth},
    {0x52, SDL_SCANCODE_R, kBoth},
    {0x53, SDL_SCANCODE_S, kBoth},
    {0x54, SDL_SCANCODE_T, kBoth},
    {0x55, SDL_SCANCODE_U, kBoth},
    {0x56, SDL_SCANCODE_V, kBoth},
    {0x57, SDL_SCANCODE_W, kBoth},
    {0x58, SDL_SCANCODE_X, kBoth},
    {0x59, SDL_SCANCODE_Y, kBoth},
    {0x5A, SDL_SCANCODE_Z, kBoth},
    {0x5B, SDL_SCANCODE_LGUI, kBoth},
    {0x5C, SDL_SCANCODE_RGUI, kBoth},
    {0x5D, SDL_SCANCODE_APPLICATION, kBoth},
    {0x5F, SDL_SCANCODE_SLEEP, kBoth},
    {0x60, SDL_SCANCODE_KP_0, kBoth},
    {0x61, SDL_SCANCODE_KP_1, kBoth},
    {0x62, SDL_SCANCODE_KP_2, kBoth},
    {0x63, SDL_SCANCODE_KP_3, kBoth},
    {0x64, SDL_SCANCODE_KP_4, kBoth},
    {0x65, SDL_SCANCODE_KP_5, kBoth},
    {0x66, SDL_SCANCODE_KP_6, kBoth},
    {0x67, SDL_SCANCODE_KP_7, kBoth},
    {0x68, SDL_SCANCODE_KP_8, kBoth},
    {0x69, SDL_SCANCODE_KP_9, kBoth},
    {0x6A, SDL_SCANCODE_KP_MULTIPLY, kBoth},
    {0x6B, SDL_SCANCODE_KP_PLUS, kBoth},
    {0x6C, SDL_SCANCODE_KP_COMMA, kBoth},
    {0x6D, SDL_SCANCODE_KP_MINUS, kBoth},
    {0x6E, SDL_SCANCODE_KP_PERIOD, kBoth},
    {0x6F, SDL_SCANCODE_KP_DIVIDE, kBoth},
    {0x70, SDL_SCANCODE_F1, kBoth},
    {0x71, SDL_SCANCODE_F2, kBoth},
    {0x72, SDL_SCANCODE_F3, kBoth},
    {0x73, SDL_SCANCODE_F4, kBoth},
    {0x74, SDL_SCANCODE_F5, kBoth},
    {0x75, SDL_SCANCODE_F6, kBoth},
    {0x76, SDL_SCANCODE_F7, kBoth},
    {0x77, SDL_SCANCODE_F8, kBoth},
    {0x78, SDL_SCANCODE_F9, kBoth},
    {0x79, SDL_SCANCODE_F10, kBoth},
    {0x7A, SDL_SCANCODE_F11, kBoth},
    {0x7B, SDL_SCANCODE_F12, kBoth},
    {0x7C, SDL_SCANCODE_F13, kBoth},
    {0x7D, SDL_SCANCODE_F14, kBoth},
    {0x7E, SDL_SCANCODE_F15, kBoth},
    {0x7F, SDL_SCANCODE_F16, kBoth},
    {0x80, SDL_SCANCODE_F17, kBoth},
    {0x81, SDL_SCANCODE_F18, kBoth},
    {0x82, SDL_SCANCODE_F19, kBoth},
    {0x83, SDL_SCANCODE_F20, kBoth},
    {0x84, SDL_SCANCODE_F21, kBoth},
    {0x85, SDL_SCANCODE_F22, kBoth},
    {0x86, SDL_SCANCODE_F23, kBoth},
    {0x87, SDL_SCANCODE_F24, kBoth},
    {0x90, SDL_SCANCODE_NUMLOCKCLEAR, kBoth},
    {0x91, SDL_SCANCODE_SCROLLLOCK, kBoth},
    {0xA0, SDL_SCANCODE_LSHIFT, kToScancode},
    {0xA1, SDL_SCANCODE_RSHIFT, kToScancode},
    {0xA2, SDL_SCANCODE_LCTRL, kToScancode},
    {0xA3, SDL_SCANCODE_RCTRL, kToScancode},
    {0xA4, SDL_SCANCODE_LALT, kToScancode},
    {0xA5, SDL_SCANCODE_RALT, kToScancode},
    {0xAD, SDL_SCANCODE_MUTE, kBoth},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN, kBoth},
    {0xAF, SDL_SCANCODE_VOLUMEUP, kBoth},
    {0xBA, SDL_SCANCODE_SEMICOLON, kBoth},
    {0xBB, SDL_SCANCODE_EQUALS, kBoth},
    {0xBC, SDL_SCANCODE_COMMA, kBoth},
    {0xBD, SDL_SCANCODE_MINUS, kBoth},
    {0xBE, SDL_SCANCODE_PERIOD, kBoth},
    {0xBF, SDL_SCANCODE_SLASH, kBoth},
    {0xC0, SDL_SCANCODE_GRAVE, kBoth},
    {0xDB, SDL_SCANCODE_LEFTBRACKET, kBoth},
    {0xDC, SDL_SCANCODE_BACKSLASH, kBoth},
    {0xDD, SDL_SCANCODE_RIGHTBRACKET, kBoth},
    {0xDE, SDL_SCANCODE_APOSTROPHE, kBoth},
    {0xE2, SDL_SCANCODE_NONUSBACKSLASH, kBoth},
};

// The range is checked before the array is read, so a scancode at or past `count` reads as not
// held. Excluding 0 makes the "no counterpart" answer of the lookup read as not held too.
bool held(const unsigned char* state, int count, int scancode) {
    return scancode > 0 && scancode < count && state[scancode] != 0;
}

}  // namespace

// Rows marked kToCode are skipped, which is how 0x0D gives RETURN and not the keypad's Enter.
int keycode_vk_to_scancode(int vk) {
    if (vk <= 0) return 0;
    for (const Row& r : kRows)
        if (r.vk == vk && r.way != kToCode) return r.scancode;
    return 0;
}

// The mirror of the lookup above: rows marked kToScancode are skipped, so LCTRL gives 0x11 and not
// 0xA2.
int keycode_scancode_to_vk(int scancode) {
    if (scancode <= 0) return 0;
    for (const Row& r : kRows)
        if (r.scancode == scancode && r.way != kToScancode) return r.vk;
    return 0;
}

// A sided code such as 0xA1 takes the default branch and tests its one key, while 0x10 is true for
// either Shift.
bool keycode_vk_held(int vk, const unsigned char* state, int count) {
    // A null state array means nothing is held.
    if (!state || vk <= 0) return false;
    // These four codes each have a second key in a kToCode row, which the table lookup cannot
    // return, so both keys are named here. Another code given such a row needs a case here as
    // well.
    switch (vk) {
    case 0x0D: return held(state, count, SDL_SCANCODE_RETURN) || held(state, count, SDL_SCANCODE_KP_ENTER);
    case 0x10: return held(state, count, SDL_SCANCODE_LSHIFT) || held(state, count, SDL_SCANCODE_RSHIFT);
    case 0x11: return held(state, count, SDL_SCANCODE_LCTRL) || held(state, count, SDL_SCANCODE_RCTRL);
    case 0x12: return held(state, count, SDL_SCANCODE_LALT) || held(state, count, SDL_SCANCODE_RALT);
    // A code without a row becomes scancode 0, which held() answers with false.
    default: return held(state, count, keycode_vk_to_scancode(vk));
    }
}
