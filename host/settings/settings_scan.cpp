// The settings text scanner. settings.json is read and edited in place rather
// than parsed whole: a member is found by name anywhere in the text, a scalar is
// read where it stands, and a save splices new value text over the old, so the
// rest of the user's text (unknown members, layout, spacing) is kept.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/settings_internal.h"

namespace {

// Works on offsets into the text and builds no tree. json_find_value turns a name into the offset
// of its value, the json_read functions take that offset and write their output only when they
// succeed, and the end functions give the offset just past a value so that it can be replaced.
// Strings are always stepped over whole, so quotes, colons and brackets inside them never steer
// the scan. No state is kept between calls.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t skip_space(std::string_view text, std::size_t i) {
    while (i < text.size() && json_is_space(text[i])) ++i;
    return i;
}

// Just past the closing quote of the string whose opening quote is at `p`
// (escapes skipped), or kNoValue when the string does not end.
std::size_t string_end(std::string_view text, std::size_t p) {
    // A backslash moves two places, so an escaped quote cannot end the string. That step may pass
    // the end of the text, hence the range test on return.
    std::size_t j = p + 1;
    while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
    return j < text.size() ? j + 1 : kNoValue;
}

bool begins_word(std::string_view text, std::size_t p, std::string_view word) {
    // The first test keeps size() - p from wrapping round.
    if (p >= text.size() || text.size() - p < word.size()) return false;
    return ascii_iequal(text.substr(p, word.size()), word);
}

}  // namespace

bool json_is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool settings_text_is_object(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    if (text.substr(i, 3) == "\xEF\xBB\xBF") i = skip_space(text, i + 3);
    if (i >= text.size() || text[i] != '{') return false;
    // Stopping above i + 1 keeps the opening brace from serving as the closing one: "{" is refused
    // and "{}" passes. What lies between the braces is not examined.
    std::size_t last = text.size();
    while (last > i + 1 && json_is_space(text[last - 1])) --last;
    return last > i + 1 && text[last - 1] == '}';
}

SettingsText settings_read_text(const std::string& path, std::string& text, std::string* reason) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        const int error = errno;
        if (error == ENOENT) return SettingsText::kMissing;
        if (reason) *reason = std::strerror(error);
        return SettingsText::kUnreadable;
    }
    // One byte over the limit is asked for, so an oversized file shows itself by filling it.
    text.resize(kSettingsMaxFileBytes + 1);
    errno = 0;
    std::size_t got = std::fread(text.data(), 1, text.size(), f);
    // Saved before fclose can overwrite it.
    const int error = errno;
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    text.resize(got);
    if (failed || got > kSettingsMaxFileBytes) {
        text.clear();
        if (reason) {
            char size[64];
            std::snprintf(size, sizeof size, "it is over %zu bytes", kSettingsMaxFileBytes);
            *reason = failed ? std::strerror(error ? error : EIO) : size;
        }
        return SettingsText::kUnreadable;
    }
    return settings_text_is_object(text) ? SettingsText::kObject : SettingsText::kNotObject;
}

// A string followed by a colon is taken as a member name and compared with escapes left undecoded.
// After a name that differs, the scan resumes inside its value, so nested members are reached too
// and the first match wins. For {"a":{"Vol":5}} and "vol" the result is 12. With nothing after the
// colon, the result is text.size(), which the readers refuse.
std::size_t json_find_value(std::string_view text, std::string_view name) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        std::size_t end = string_end(text, i);
        if (end == kNoValue) return kNoValue;
        std::size_t k = skip_space(text, end);
        if (k < text.size() && text[k] == ':') {
            if (ascii_iequal(text.substr(i + 1, end - 1 - (i + 1)), name)) return skip_space(text, k + 1);
            i = k + 1;
        } else {
            i = end;
        }
    }
    return kNoValue;
}

std::size_t json_value_closed_end(std::string_view text, std::size_t p) {
    if (p >= text.size()) return kNoValue;
    char c = text[p];
    if (c == '"') return string_end(text, p);
    if (c == '[' || c == '{') {
        // Both bracket kinds share one count: [{"a":1}] goes 1, 2, 1, 0.
        int depth = 0;
        std::size_t j = p;
        while (j < text.size()) {
            char ch = text[j];
            if (ch == '"') {
                std::size_t end = string_end(text, j);
                if (end == kNoValue) return kNoValue;
                j = end;
                continue;
            }
            if (ch == '[' || ch == '{') ++depth;
            if ((ch == ']' || ch == '}') && --depth == 0) return j + 1;
            ++j;
        }
        return kNoValue;
    }
    // A bare scalar may run to the end of the text and still counts as closed.
    std::size_t j = p;
    while (j < text.size() && text[j] != ',' && !json_is_space(text[j]) && text[j] != ']' && text[j] != '}') ++j;
    return j;
}

std::size_t json_value_end(std::string_view text, std::size_t p) {
    if (p >= text.size()) return text.size();
    std::size_t end = json_value_closed_end(text, p);
    // An unclosed value reaches to the end of the text here, while json_value_closed_end reports
    // it as kNoValue.
    return end == kNoValue ? text.size() : end;
}

bool json_read_string(std::string_view text, std::size_t p, std::size_t limit, std::string& out) {
    if (p >= text.size() || text[p] != '"') return false;
    std::size_t end = string_end(text, p);
    if (end == kNoValue) return false;
    // Counts raw characters, escapes included; a limit of 16 admits at most 15.
    std::size_t length = end - 1 - (p + 1);
    if (length >= limit) return false;
    out.assign(text.substr(p + 1, length));
    return true;
}

bool json_read_int(std::string_view text, std::size_t p, long& out) {
    if (p >= text.size()) return false;
    std::size_t j = p;
    if (text[j] == '"') ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    if (j >= text.size() || text[j] < '0' || text[j] > '9') return false;
    long long value = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
        value = value * 10 + (text[j] - '0');
        // Holding at INT_MAX + 1 prevents overflow on long digit runs, yet still lets a negative
        // value reach INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    out = static_cast<long>(value);
    return true;
}

bool json_read_double(std::string_view text, std::size_t p, double& out) {
    if (p >= text.size()) return false;
    std::size_t j = p;
    if (text[j] == '"') ++j;
    std::size_t end = json_value_end(text, p);
    char buffer[64];
    std::size_t n = 0;
    while (j < end && n + 1 < sizeof buffer && text[j] != '"') buffer[n++] = text[j++];
    buffer[n] = '\0';
    char* stop = nullptr;
    double value = std::strtod(buffer, &stop);
    if (stop == buffer) return false;
    out = value;
    return true;
}

bool json_begins_true(std::string_view text, std::size_t p) { return begins_word(text, p, "true"); }
bool json_begins_false(std::string_view text, std::size_t p) { return begins_word(text, p, "false"); }
