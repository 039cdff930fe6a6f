// The wireless file system's two accessors: the game's answer, a console
// address, moved into the host copy of the object it names.
#include <cstdio>
#include <string_view>

#include "hal/online/wm_arm7.h"
#include "hosting/init/layout_proofs.h"

namespace {

// The object's name among this build's game symbols.
constexpr const char* kContextSymbol = "data_020a94d4";

struct Accessors {
    const void* (*lookup)(const char* name);
    bool b94_noted;
    bool b88_noted;
};
constinit Accessors g{};

// The lookup runs on every call, so a test lookup set between calls takes effect at once, and
// setting it to null brings game_symbol_home back.
u8* context_home() {
    const void* home = (g.lookup ? g.lookup : game_symbol_home)(kContextSymbol);
    return static_cast<u8*>(const_cast<void*>(home));
}

// Hands out the flag by reference so that the caller can set it; a null or unknown name shares one
// flag.
bool& noted_for(const char* accessor) {
    static bool other = false;
    const std::string_view name = accessor ? accessor : "";
    if (name == "func_02065b94") return g.b94_noted;
    if (name == "func_02065b88") return g.b88_noted;
    return other;
}

}  // namespace

void* wm8_translate_answer(const char* accessor, u32 answer) {
    u8* home = context_home();
    // The lower bound comes first because the subtraction is unsigned. An answer 0x10 past
    // kWm8ContextAddress becomes home + 0x10, and one equal to the address plus the size already
    // counts as outside.
    if (answer >= kWm8ContextAddress && answer - kWm8ContextAddress < kWm8ContextSize)
        return home ? home + (answer - kWm8ContextAddress) : nullptr;
    bool& noted = noted_for(accessor);
    if (!noted) {
        noted = true;
        std::fprintf(stderr,
                     "  [wm8] %s answered %08x, which is outside the 0x854-byte object at %08x that config/arm9/relocs.txt says it names; using the object's base\n",
                     accessor ? accessor : "?", unsigned(answer), unsigned(kWm8ContextAddress));
    }
    // An answer outside the object yields its base, which is null when the lookup found none.
    return home;
}

void* func_02065b94() { return wm8_translate_answer("func_02065b94", cartridge_code::func_02065b94()); }
void* func_02065b88() { return wm8_translate_answer("func_02065b88", cartridge_code::func_02065b88()); }

void wm8_symbols_for_tests(const void* (*lookup)(const char* name)) { g.lookup = lookup; }
void wm8_reset_for_tests() {
    g.b94_noted = false;
    g.b88_noted = false;
}
