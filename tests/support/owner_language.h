// The console owner's language as its firmware leaves it in the shared system
// block (the user settings' language byte), for tests of what GetLanguage picks.
#pragma once

#include <cstdint>

#include "hosting/types.h"

inline void set_owner_language(u8 language) {
    *reinterpret_cast<volatile u8*>(std::uintptr_t{0x027FFCE4}) = language;
}
