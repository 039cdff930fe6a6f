// The virtual-key table against SDL's own key names: each code of the table
// names the key a player expects, and the way back gives the code a key press
// reports.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/keycodes.h"

namespace {

// Checks the key table in both directions: from a virtual-key code to an SDL scancode, compared by
// SDL's name for it, and from a scancode back to a code. The two are not exact inverses, because
// left and right modifiers both come back as one generic code. The last test reads a made-up
// key-state array through the same codes.
struct Case {
    int vk;
    const char* sdl_name;  // SDL_GetScancodeName of the expected scancode
};

TEST(Keycodes, CodesNameTheExpectedKeys) {
    const Case cases[] = {
        {0x08, "Backspace"}, {0x09, "Tab"},     {0x0D, "Return"},   {0x10, "Left Shift"}, {0x11, "Left Ctrl"},
        {0x12, "Left Alt"},  {0x1B, "Escape"},  {0x20, "Space"},    {0x21, "PageUp"},     {0x22, "PageDown"},
        {0x25, "Left"},      {0x26, "Up"},      {0x27, "Right"},    {0x28, "Down"},       {0x30, "0"},
        {0x31, "1"},         {0x39, "9"},       {0x41, "A"},        {0x57, "W"},          {0x5A, "Z"},
        {0x60, "Keypad 0"},  {0x61, "Keypad 1"}, {0x69, "Keypad 9"}, {0x6A, "Keypad *"},  {0x6F, "Keypad /"},
        {0x70, "F1"},        {0x7B, "F12"},     {0x7C, "F13"},      {0x87, "F24"},        {0xA0, "Left Shift"},
        {0xA1, "Right Shift"}, {0xA3, "Right Ctrl"}, {0xA5, "Right Alt"}, {0xBA, ";"},    {0xBB, "="},
        {0xBC, ","},         {0xBD, "-"},       {0xBE, "."},        {0xBF, "/"},          {0xC0, "`"},
        {0xDB, "["},         {0xDC, "\\"},      {0xDD, "]"},        {0xDE, "'"},
    };
    for (const Case& c : cases) {
        // Scancode 0 is SDL_SCANCODE_UNKNOWN, so it serves as "no key for this code" and has to be
        // ruled out before asking for a name.
        int sc = keycode_vk_to_scancode(c.vk);
        ASSERT_NE(sc, 0) << std::hex << c.vk;
        EXPECT_EQ(std::string(SDL_GetScancodeName(static_cast<SDL_Scancode>(sc))), c.sdl_name) << std::hex << c.vk;
    }
}

TEST(Keycodes, KeyPressesGiveTheCodesTheBindingsUse) {
    // Several keys share a code: either Shift gives 0x10, and Return and the keypad's Enter both
    // give 0x0D. A key with no code gives 0.
    const struct {
        SDL_Scancode sc;
        int vk;
    } cases[] = {
        {SDL_SCANCODE_LSHIFT, 0x10}, {SDL_SCANCODE_RSHIFT, 0x10}, {SDL_SCANCODE_LCTRL, 0x11},
        {SDL_SCANCODE_RCTRL, 0x11},  {SDL_SCANCODE_LALT, 0x12},   {SDL_SCANCODE_RALT, 0x12},
        {SDL_SCANCODE_KP_ENTER, 0x0D}, {SDL_SCANCODE_RETURN, 0x0D}, {SDL_SCANCODE_W, 0x57},
        {SDL_SCANCODE_0, 0x30},      {SDL_SCANCODE_F12, 0x7B},    {SDL_SCANCODE_KP_0, 0x60},
        {SDL_SCANCODE_UNKNOWN, 0},   {SDL_SCANCODE_AUDIONEXT, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(keycode_scancode_to_vk(c.sc), c.vk) << SDL_GetScancodeName(c.sc);
}

TEST(Keycodes, EveryCodeWithAScancodeComesBackUnlessItIsASidedModifier) {
    int mapped = 0;
    for (int vk = 1; vk < 256; ++vk) {
        int sc = keycode_vk_to_scancode(vk);
        if (!sc) continue;
        ++mapped;
        // Sided modifiers do not survive the round trip: 0xA1 leads to the right Shift scancode,
        // which comes back as 0x10.
        if (vk >= 0xA0 && vk <= 0xA5) continue;
        EXPECT_EQ(keycode_scancode_to_vk(sc), vk) << std::hex << vk;
    }
    // Unmapped codes are skipped above, so an empty table would pass the loop without this floor.
    EXPECT_GT(mapped, 100);
    EXPECT_EQ(keycode_vk_to_scancode(0), 0);
    // 0x190 lies past the table. Cutting it down to a byte would look up 0x90 instead.
    EXPECT_EQ(keycode_vk_to_scancode(0x90 + 0x100), 0);
    EXPECT_EQ(keycode_vk_to_scancode(-5), 0);
}

TEST(Keycodes, GenericModifiersReadEitherSide) {
    unsigned char state[SDL_NUM_SCANCODES] = {};
    state[SDL_SCANCODE_RSHIFT] = 1;
    state[SDL_SCANCODE_KP_ENTER] = 1;
    EXPECT_TRUE(keycode_vk_held(0x10, state, SDL_NUM_SCANCODES));
    // Only the right Shift is down, so 0xA1 reads held and 0xA0 released, while the generic 0x10
    // accepts either side.
    EXPECT_TRUE(keycode_vk_held(0xA1, state, SDL_NUM_SCANCODES));
    EXPECT_FALSE(keycode_vk_held(0xA0, state, SDL_NUM_SCANCODES));
    // Held through the keypad's Enter alone, as Return is up in this array.
    EXPECT_TRUE(keycode_vk_held(0x0D, state, SDL_NUM_SCANCODES));
    EXPECT_FALSE(keycode_vk_held(0x11, state, SDL_NUM_SCANCODES));
    // A state array shorter than the scancode reads released, never past its end.
    EXPECT_FALSE(keycode_vk_held(0x10, state, SDL_SCANCODE_RSHIFT));
    // With a count of 0 no entry may be read, so a null array is acceptable.
    EXPECT_FALSE(keycode_vk_held(0x10, nullptr, 0));
}

}  // namespace
