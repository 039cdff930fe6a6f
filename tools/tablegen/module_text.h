// Module numbers and addresses as the generator's messages and names write
// them.
#pragma once

#include <cstdio>
#include <string>

#include "hosting/types.h"

namespace module_text {

inline std::string three_digits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%03d", n);
    return b;
}

inline std::string hex8(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

}  // namespace module_text
