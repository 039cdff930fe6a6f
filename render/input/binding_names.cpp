/*
 * Turns key codes, pad masks and signed profile cells into text, searching small tables first and
 * falling back to a computed form. Each function writes into the caller's buffer and returns that
 * same pointer, so the text lasts as long as the buffer does; snprintf cuts a text longer than
 * size - 1. The two name functions treat keys and pad masks apart, while the cell function takes
 * both in one number and uses its sign to choose between them, with shorter label tables of its
 * own.
 */
#include "render/input/binding_names.h"

#include <cstdio>

namespace {
struct Named {
    int code;
    const char* name;
};

// Searched before the letter, digit and function-key rules.
constexpr Named kKeys[] = {
    {0x00, "unbound"},    {0x10, "shift"},      {0x11, "ctrl"},        {0x12, "alt"},         {0x20, "space"},
    {0x09, "tab"},        {0xA0, "left shift"}, {0xA1, "right shift"}, {0xA2, "left ctrl"},   {0xA3, "right ctrl"},
    {0x14, "caps lock"},  {0x08, "backspace"},  {0xC0, "backtick"},    {0xBC, "comma"},       {0xBE, "period"},
    {0xBF, "slash"},      {0xBA, "semicolon"},  {0xDE, "quote"},       {0xDB, "["},           {0xDD, "]"},
    {0xBD, "-"},          {0xBB, "="},          {0x26, "up"},          {0x28, "down"},        {0x25, "left"},
    {0x27, "right"},      {0x0D, "enter"},      {0x1B, "escape"},      {0x2D, "insert"},      {0x2E, "delete"},
    {0x24, "home"},       {0x23, "end"},        {0x21, "page up"},     {0x22, "page down"},   {0xA4, "left alt"},
    {0xA5, "right alt"},  {0x60, "numpad 0"},   {0x61, "numpad 1"},    {0x62, "numpad 2"},    {0x63, "numpad 3"},
    {0x64, "numpad 4"},   {0x65, "numpad 5"},   {0x66, "numpad 6"},    {0x67, "numpad 7"},    {0x68, "numpad 8"},
    {0x69, "numpad 9"},   {0x6A, "numpad *"},   {0x6B, "numpad +"},    {0x6D, "numpad -"},    {0x6E, "numpad ."},
    {0x6F, "numpad /"},   {0xDC, "backslash"},
};

// Each entry is a single bit, and the two triggers lie above the 16 button bits, so a mask of two
// buttons matches no entry.
constexpr Named kPadButtons[] = {
    {0x0001, "d-pad up"},  {0x0002, "d-pad down"},       {0x0004, "d-pad left"},        {0x0008, "d-pad right"},
    {0x0010, "pad start"}, {0x0020, "pad back"},         {0x0040, "left stick click"},  {0x0080, "right stick click"},
    {0x0100, "pad LB"},    {0x0200, "pad RB"},           {0x1000, "pad A"},             {0x2000, "pad B"},
    {0x4000, "pad X"},     {0x8000, "pad Y"},            {0x10000, "pad LT"},           {0x20000, "pad RT"},
};

// The texts leave out the word PAD because binding_cell_label puts it in front.
constexpr Named kPadLabels[] = {
    {0x0001, "DPAD UP"}, {0x0002, "DPAD DOWN"}, {0x0004, "DPAD LEFT"}, {0x0008, "DPAD RIGHT"},
    {0x0010, "START"},   {0x0020, "BACK"},      {0x0040, "L STICK"},   {0x0080, "R STICK"},
    {0x0100, "LB"},      {0x0200, "RB"},        {0x1000, "A"},         {0x2000, "B"},
    {0x4000, "X"},       {0x8000, "Y"},         {0x10000, "LT"},       {0x20000, "RT"},
};

constexpr Named kKeyLabels[] = {
    {0x20, "SPACE"}, {0x0D, "ENTER"}, {0x10, "SHIFT"}, {0x11, "CTRL"},  {0x12, "ALT"},
    {0x26, "UP"},    {0x28, "DOWN"},  {0x25, "LEFT"},  {0x27, "RIGHT"}, {0x08, "BACKSPACE"},
};
}  // namespace

const char* binding_key_name(int vk, char* buffer, std::size_t size) {
    // A listed code wins over the ranges below, so 0x00 gives "unbound" and not "key 0x00".
    for (const Named& k : kKeys)
        if (k.code == vk) {
            std::snprintf(buffer, size, "%s", k.name);
            return buffer;
        }
    // Virtual-key codes of capital letters and digits equal their ASCII characters, so vk prints
    // directly. For function keys, 0x70 - 0x6F gives F1 and 0x87 - 0x6F gives F24.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        std::snprintf(buffer, size, "%c", vk);
    else if (vk >= 0x70 && vk <= 0x87)
        std::snprintf(buffer, size, "F%d", vk - 0x6F);
    else
        std::snprintf(buffer, size, "key 0x%02x", vk);
    return buffer;
}

const char* binding_pad_name(unsigned mask, char* buffer, std::size_t size) {
    if (mask == 0) {
        std::snprintf(buffer, size, "unbound");
        return buffer;
    }
    for (const Named& b : kPadButtons)
        if (static_cast<unsigned>(b.code) == mask) {
            std::snprintf(buffer, size, "%s", b.name);
            return buffer;
        }
    // Combined masks end here: 0x0003 gives "pad 0x0003".
    std::snprintf(buffer, size, "pad 0x%04x", mask);
    return buffer;
}

const char* binding_cell_label(int cell, char* buffer, std::size_t size) {
    if (cell == 0) {
        std::snprintf(buffer, size, "UNBOUND");
        return buffer;
    }
    if (cell < 0) {
        // Widened before the sign is turned, because negating the smallest int would overflow. A
        // cell of -4096 becomes mask 0x1000 and reads "PAD A".
        unsigned mask = static_cast<unsigned>(-static_cast<long long>(cell));
        for (const Named& b : kPadLabels)
            if (static_cast<unsigned>(b.code) == mask) {
                std::snprintf(buffer, size, "PAD %s", b.name);
                return buffer;
            }
        std::snprintf(buffer, size, "PAD %X", mask);
        return buffer;
    }
    if (cell >= 'A' && cell <= 'Z') {
        std::snprintf(buffer, size, "KEY %c", cell);
        return buffer;
    }
    if (cell >= 0x70 && cell <= 0x87) {
        std::snprintf(buffer, size, "KEY F%d", cell - 0x6F);
        return buffer;
    }
    // Keys outside this short list show their hex code, so 0x1B becomes "KEY 1B".
    for (const Named& k : kKeyLabels)
        if (k.code == cell) {
            std::snprintf(buffer, size, "KEY %s", k.name);
            return buffer;
        }
    std::snprintf(buffer, size, "KEY %02X", cell);
    return buffer;
}
