// The editor channel's command lines: tokens, numbers and the usage replies.
#include <cstring>

#include "mods/editor/editor_channel.h"

namespace {

// The command name and seven arguments. objspawn, the longest command, uses seven tokens in all;
// anything past the eighth is ignored.
constexpr std::size_t kMaxTokens = 8;

// The views point into the caller's line, so they are good only while that line's bytes stay in
// place.
struct Tokens {
    std::string_view at[kMaxTokens];
    std::size_t count = 0;
};

// Counting CR as a separator lets lines that end in CR LF parse like those that end in LF.
bool separator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Runs of separators yield no empty tokens: "warp  3\r" gives "warp" and "3". The length test
// before storing covers trailing separators, where the second scan finds nothing.
Tokens split(std::string_view line) {
    Tokens t;
    std::size_t i = 0;
    while (i < line.size() && t.count < kMaxTokens) {
        while (i < line.size() && separator(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > start) t.at[t.count++] = line.substr(start, i - start);
    }
    return t;
}

bool number_shape(std::string_view s) {
    return !s.empty() && s.size() <= 20 && s.find('\0') == std::string_view::npos;
}

// Decimal, signed 32-bit, read entirely.
bool decimal(std::string_view s, s32* out) {
    if (!number_shape(s)) return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    // A sign alone is not a number.
    if (i == s.size()) return false;
    s64 v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // 2147483648 passes here because the sign is not applied yet: with a minus it is the
        // lowest s32, without one the check after the loop refuses it. Testing at each digit also
        // keeps v far from overflowing s64.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    *out = static_cast<s32>(v);
    return true;
}

// 99 is above any base used here, so a character that is no digit gives -1, as does '8' in base 8.
int digit(char c, int base) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
}

bool digits(std::string_view s, int base, u64 limit, u64* out) {
    if (s.empty()) return false;
    u64 v = 0;
    for (char c : s) {
        const int d = digit(c, base);
        if (d < 0) return false;
        // For a 32-bit limit the check below stops v long before 64 bits overflow. With the limit
        // at the full u64 range that check cannot fire, so the caller has to cap the length, as
        // object does.
        v = v * base + static_cast<u64>(d);
        if (v > limit) return false;
    }
    *out = v;
    return true;
}

// An object: 1 to 16 characters, unsigned hexadecimal (a 0x prefix allowed).
bool object(std::string_view s, u64* out) {
    if (s.empty() || s.size() > 16 || s.find('\0') != std::string_view::npos) return false;
    // The 16-character cap has already counted the prefix, leaving at most 14 digits after 0x. A
    // bare "0x" keeps its x and is refused as a digit.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    return digits(s, 16, ~u64{0}, out);  // at most 16 digits: no overflow
}

// The spawn parameter: decimal, hexadecimal after 0x, octal after a leading 0.
bool automatic(std::string_view s, u32* out) {
    if (!number_shape(s)) return false;
    u64 v = 0;
    bool ok;
    // "0x1F" gives 31, "017" gives 15, and "0" alone falls through to decimal. "08" is refused,
    // since 8 is no octal digit, and so is a sign.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        ok = digits(s.substr(2), 16, 0xFFFFFFFFull, &v);
    else if (s.size() > 1 && s[0] == '0')
        ok = digits(s.substr(1), 8, 0xFFFFFFFFull, &v);
    else
        ok = digits(s, 10, 0xFFFFFFFFull, &v);
    if (ok) *out = static_cast<u32>(v);
    return ok;
}

// Errors travel as commands, so they are answered in queue order with the rest. Only the pointer
// is kept, so the text must outlive the queue; the callers pass string literals.
EditorCommand reply(const char* text) {
    EditorCommand c{};
    c.kind = kEditorReplyText;
    c.reply = text;
    return c;
}

}  // namespace

bool editor_parse_command(std::string_view line, EditorCommand* out) {
    const Tokens t = split(line);
    // Needed before the name is read and before count - 1, which would wrap at zero.
    if (t.count == 0) return false;
    const std::string_view name = t.at[0];
    const auto* a = t.at + 1;
    const std::size_t n = t.count - 1;
    EditorCommand c{};
    auto ok = [&](s32 kind) {
        c.kind = kind;
        *out = c;
        return true;
    };
    // Sends a fresh command, so fields half filled by a failed parse do not travel with the error.
    auto usage = [&](const char* text) {
        *out = reply(text);
        return true;
    };
    if (name == "ping") return ok(kEditorPing);
    if (name == "info") return ok(kEditorInfo);
    if (name == "objlist") return ok(kEditorObjList);
    if (name == "objmove") {
        // The count is tested first, so the argument reads stay within the tokens found. Extra
        // arguments are ignored.
        if (n >= 4 && object(a[0], &c.object) && decimal(a[1], &c.x) && decimal(a[2], &c.y) && decimal(a[3], &c.z))
            return ok(kEditorObjMove);
        return usage("err objmove <ptr> <x> <y> <z>\n");
    }
    if (name == "objrot") {
        if (n >= 4 && object(a[0], &c.object) && decimal(a[1], &c.rx) && decimal(a[2], &c.ry) && decimal(a[3], &c.rz))
            return ok(kEditorObjRot);
        return usage("err objrot <ptr> <rx> <ry> <rz> (16-bit angle units, 65536 = one full turn, so 16384 = a quarter turn)\n");
    }
    if (name == "objrespawn") {
        if (n >= 4 && object(a[0], &c.object) && decimal(a[1], &c.x) && decimal(a[2], &c.y) && decimal(a[3], &c.z) &&
            (n < 5 || decimal(a[4], &c.ry))) {
            // Lets the executor tell a given 0 from a missing angle, for which it keeps the old
            // object's. A fifth argument that is no number refuses the whole command.
            c.ry_given = n >= 5;
            return ok(kEditorObjRespawn);
        }
        return usage("err objrespawn <ptr> <x> <y> <z> [ry] (position in Fix12, ry in 16-bit angle units)\n");
    }
    if (name == "objspawn") {
        s32 id = 0;
        if (n >= 6 && decimal(a[0], &id) && decimal(a[1], &c.x) && decimal(a[2], &c.y) && decimal(a[3], &c.z) &&
            decimal(a[4], &c.ry) && automatic(a[5], &c.param)) {
            // Checked apart from the number's shape, so 512 gets the range message and "abc" the
            // full usage.
            if (id < 0 || id > 511) return usage("err objspawn actorid is 0..511\n");
            c.actor_id = static_cast<u32>(id);
            c.ry_given = true;
            return ok(kEditorObjSpawn);
        }
        return usage("err objspawn <actorid> <x> <y> <z> <ry> <param> (actorid 0..511 decimal, position in Fix12, ry in 16-bit angle units with 65536 = one full turn, param decimal or 0x-prefixed)\n");
    }
    if (name == "objkill") {
        if (n >= 1 && object(a[0], &c.object)) return ok(kEditorObjKill);
        return usage("err objkill <ptr>\n");
    }
    if (name == "skyset") {
        // Any s32 passes here; editor_sky_set decides, and its refusal becomes the reply.
        if (n >= 1 && decimal(a[0], &c.sky)) return ok(kEditorSkySet);
        return usage("err skyset <id> (0 for no sky, 1..11 for the game's own skies)\n");
    }
    if (name == "warp") {
        // A missing entrance stays 0 from the initialisation of c. The level's range is left to
        // editor_execute.
        if (n >= 1 && decimal(a[0], &c.level) && (n < 2 || decimal(a[1], &c.entrance))) return ok(kEditorWarp);
        return usage("err warp <level> [entrance]\n");
    }
    if (name == "peek32" || name == "poke32") return usage("err unsupported\n");
    return usage("err unknown\n");
}

// authorise asks this before it checks the auth line's form, so a web client gets its own message.
bool editor_line_looks_like_http(std::string_view line) {
    const Tokens t = split(line);
    if (t.count == 0) return false;
    static constexpr std::string_view kMethods[] = {"GET", "POST", "PUT", "HEAD", "DELETE", "OPTIONS", "PATCH", "CONNECT", "TRACE", "PRI"};
    // A copy, because the view covers received bytes that must stay unchanged; upper-casing it
    // makes "get" match too.
    std::string upper(t.at[0]);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (std::string_view m : kMethods)
        if (upper == m) return true;
    // A header line ("Host: ...") or a request line's version.
    if (t.at[0].back() == ':') return true;
    return line.find(" HTTP/") != std::string_view::npos;
}
