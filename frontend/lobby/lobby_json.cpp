#include "frontend/lobby/lobby_json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>

namespace {

const char* const kInvalid = "Invalid server response";

[[noreturn]] void invalid() { throw LobbyError(kInvalid); }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_word_char(unsigned char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}
int hex_value(unsigned char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lexical rules the JSON library reads differently: a \u escape becomes the
// one byte it names when that is printable and "?" otherwise (never UTF-8, and
// surrogates are not paired), and leading zeros of a number are dropped (007 is
// 7). Raw bytes below 32 fail inside strings, and anything below 32 but white
// space fails outside them (a NUL would otherwise end the text early). What
// comes out has no \u escapes left; the library checks the rest.
std::string lexical_pass(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    bool in_string = false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (in_string) {
            if (c < 0x20) invalid();
            if (c == '"') {
                in_string = false;
            } else if (c == '\\') {
                if (i + 1 >= n) invalid();
                const unsigned char e = static_cast<unsigned char>(s[i + 1]);
                if (e != 'u') {
                    out += '\\';
                    out += static_cast<char>(e);
                    ++i;
                    continue;
                }
                if (n - i < 6) invalid();
                int code = 0;
                for (std::size_t k = 2; k < 6; ++k) {
                    const int h = hex_value(static_cast<unsigned char>(s[i + k]));
                    if (h < 0) invalid();
                    code = code * 16 + h;
                }
                if (code < 32 || code > 126) {
                    out += '?';
                } else {
                    if (code == '"' || code == '\\') out += '\\';
                    out += static_cast<char>(code);
                }
                i += 5;
                continue;
            }
            out += static_cast<char>(c);
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c < 0x20 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            invalid();
        } else if (c == '0' && i + 1 < n && is_digit(static_cast<unsigned char>(s[i + 1])) &&
                   (out.empty() || !is_word_char(static_cast<unsigned char>(out.back())))) {
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Builds the tree from the library's events and refuses what the documents may
// not hold. Returning false stops the library at once.
class TreeBuilder {
public:
    JsonValue root;

    bool Null() { return place(JsonValue{}) != nullptr; }
    bool Bool(bool b) {
        JsonValue v;
        v.kind = kJsonBoolean;
        v.number = b ? 1 : 0;
        return place(std::move(v)) != nullptr;
    }
    bool Int(int i) { return integer(i); }
    bool Uint(unsigned u) { return u <= 2147483647u && integer(static_cast<std::int32_t>(u)); }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        JsonValue v;
        v.kind = kJsonString;
        v.text.assign(s, length);
        return place(std::move(v)) != nullptr;
    }
    bool StartObject() { return open(kJsonObject); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        key_.assign(s, length);
        return stack_.back()->members.count(key_) == 0;
    }
    bool EndObject(rapidjson::SizeType) {
        stack_.pop_back();
        return true;
    }
    bool StartArray() { return open(kJsonArray); }
    bool EndArray(rapidjson::SizeType) {
        stack_.pop_back();
        return true;
    }

private:
    bool integer(std::int32_t i) {
        JsonValue v;
        v.kind = kJsonInteger;
        v.number = i;
        return place(std::move(v)) != nullptr;
    }
    bool open(std::int32_t kind) {
        JsonValue v;
        v.kind = kind;
        JsonValue* placed = place(std::move(v));
        if (!placed) return false;
        stack_.push_back(placed);
        return true;
    }
    // Puts a value where the document is; null when it is too deep, a second
    // top-level value, or a key already taken.
    JsonValue* place(JsonValue&& v) {
        if (stack_.size() >= static_cast<std::size_t>(kJsonDepthLimit)) return nullptr;
        if (stack_.empty()) {
            if (have_root_) return nullptr;
            have_root_ = true;
            root = std::move(v);
            return &root;
        }
        JsonValue* top = stack_.back();
        if (top->kind == kJsonObject) {
            auto [at, fresh] = top->members.emplace(std::move(key_), std::move(v));
            key_.clear();
            return fresh ? &at->second : nullptr;
        }
        top->items.push_back(std::move(v));
        return &top->items.back();
    }

    // The open containers, outermost first; each points into its parent, which
    // takes no other child while this one is open.
    std::vector<JsonValue*> stack_;
    std::string key_;
    bool have_root_ = false;
};

}  // namespace

JsonValue json_parse_document(const std::string& text) {
    if (text.size() > kJsonDocumentLimit) throw LobbyError("Server response too large");
    const std::string plain = lexical_pass(text);
    rapidjson::MemoryStream stream(plain.data(), plain.size());
    TreeBuilder builder;
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
    if (reader.Parse<kFlags>(stream, builder).IsError()) invalid();
    if (stream.Tell() != plain.size()) invalid();
    return std::move(builder.root);
}

const JsonValue& json_get(const JsonValue& value, const std::string& key) {
    static const JsonValue null_value;
    if (value.kind != kJsonObject) return null_value;
    auto at = value.members.find(key);
    return at == value.members.end() ? null_value : at->second;
}

std::string json_as_string(const JsonValue& value) { return value.kind == kJsonString ? value.text : std::string(); }

std::string json_quote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) throw LobbyError("Use printable letters and numbers");
        if (c == '"' || c == '\\') out += '\\';
        out += ch;
    }
    out += '"';
    return out;
}
