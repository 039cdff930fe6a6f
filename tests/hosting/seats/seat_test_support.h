// What the seat tests share: a process record with the profile id where the
// framework keeps it, and a regular expression that matches a text exactly.
#pragma once

#include <string>

#include "hosting/types.h"

// The head of a process record: table, serial id, parameter, profile id.
struct FakeActor {
    u32 table = 0;
    u32 serial = 0;
    u32 parameter = 0;
    u16 profile_id = 0;
    u8 rest[114] = {};
};

// `text` as a POSIX extended regular expression that matches only it.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// A whole line of output: `text` (ending in a line end) at the start of a line.
inline std::string whole_line(const std::string& text) { return "(^|\n)" + literal(text); }
// A decline's reason as the quarantine reports it, closed by its parenthesis.
inline std::string reason_text(const std::string& reason) { return "[ (]" + literal(reason) + "\\)"; }
