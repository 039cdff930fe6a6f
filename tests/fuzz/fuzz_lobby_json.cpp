// The lobby's JSON reader: the input is a server reply. A document it takes
// must respect the reader's limits and, written out again, read back as the
// same tree; anything else must fail with one of its two texts.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/lobby/lobby_json.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Turns the text back into a quoted JSON string for the second parse. Bytes from 0x20 up, other
// than the quote and the backslash, are copied as they are, so multi-byte characters pass through
// unchanged.
void write_string(std::string& out, const std::string& s) {
    out += '"';
    for (char ch : s) {
        // Where char is signed, a byte such as 0xC3 would be negative and wrongly pass the c <
        // 0x20 test below.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) fuzz_finding("a string holds a control byte no escape gives");
            out += ch;
        }
    }
    out += '"';
}

// Writes the tree depth first with no white space. The root is depth 0 and each container adds
// one, so the deepest value allowed, scalars included, sits at kJsonDepthLimit - 1.
void write_value(std::string& out, const JsonValue& v, int depth) {
    if (depth >= kJsonDepthLimit) fuzz_finding("a tree deeper than the limit");
    switch (v.kind) {
    case kJsonNull: out += "null"; break;
    case kJsonString: write_string(out, v.text); break;
    case kJsonInteger: out += std::to_string(v.number); break;
    case kJsonBoolean:
        // Booleans share the number field with integers, and the line below would write a stray 2
        // as true, hiding it.
        if (v.number != 0 && v.number != 1) fuzz_finding("a boolean that is neither 0 nor 1");
        out += v.number ? "true" : "false";
        break;
    case kJsonObject: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.members) {
            if (!first) out += ',';
            first = false;
            write_string(out, key);
            out += ':';
            write_value(out, member, depth + 1);
        }
        out += '}';
        break;
    }
    case kJsonArray: {
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            write_value(out, v.items[i], depth + 1);
        }
        out += ']';
        break;
    }
    default: fuzz_finding("a value of no kind");
    }
}

// Compares every field whatever the kind, so a leftover value in a field the kind does not use
// also counts as a difference. Members are paired in iteration order.
bool same(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind || a.text != b.text || a.number != b.number) return false;
    // Equal sizes must be settled first: the loops below are bounded by a alone and would run past
    // the end of b.
    if (a.items.size() != b.items.size() || a.members.size() != b.members.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i])) return false;
    for (auto x = a.members.begin(), y = b.members.begin(); x != a.members.end(); ++x, ++y)
        if (x->first != y->first || !same(x->second, y->second)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit length keeps NUL bytes inside the input.
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonValue tree;
    try {
        tree = json_parse_document(text);
    } catch (const LobbyError& e) {
        // The general text is accepted at any size, the size text only when the input really
        // exceeds the limit.
        const bool known = std::strcmp(e.what(), "Invalid server response") == 0 ||
                           (size > kJsonDocumentLimit && std::strcmp(e.what(), "Server response too large") == 0);
        if (!known) fuzz_finding("a refusal with another text");
        return 0;
    }
    if (size > kJsonDocumentLimit) fuzz_finding("a document past the size limit was taken");
    std::string written;
    write_value(written, tree, 0);
    if (written.size() > kJsonDocumentLimit) return 0;  // escapes may lengthen it past the limit
    JsonValue back;
    try {
        back = json_parse_document(written);
    } catch (const LobbyError&) {
        fuzz_finding("a tree written out does not read back");
    }
    if (!same(tree, back)) fuzz_finding("a tree written out reads back different");
    return 0;
}
