/*
 * Keeps one player profile for the whole process and moves it between memory and player.json.
 * Loading reads the file, parses it with a small JSON reader and copies over only the fields that
 * pass their checks, so the rest keep their defaults; saving builds the JSON by hand and replaces
 * the file in one step. Two routes lead to the same shared object: player_profile_get lets load
 * errors reach its caller, while the input's functions catch them and go on with what the profile
 * holds. Changes made through either stay in memory until a save.
 */
#include "frontend/profile/player_profile.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "frontend/menu/menu_services.h"
#include "host/startup/session_services.h"
#include "render/input/input_services.h"

const char* const kProfileActionNames[kProfileRows] = {
    "MOVE UP", "MOVE DOWN", "MOVE LEFT",    "MOVE RIGHT",    "JUMP / QV B",  "ATTACK / QV A", "CROUCH",
    "RUN / QV Y", "PAUSE / START", "SELECT", "LOOK / QV X", "CAMERA LEFT", "CAMERA RIGHT", "CHAT",
};

// One row per action, in the order of kProfileActionNames. The cells use the same code range that
// take_bindings accepts from a file.
const s32 kProfileDefaultBindings[kProfileRows][kProfileCells] = {
    {0x57, 0x26, -0x0001}, {0x53, 0x28, -0x0002}, {0x41, 0x25, -0x0004}, {0x44, 0x27, -0x0008},
    {0x20, 0, -0x1000},    {0x58, 0, -0x2000},    {0x11, 0, -0x20000},   {0x10, 0, -0x4000},
    {0x0D, 0, -0x0010},    {0x08, 0, 0},          {0x5A, 0, -0x8000},    {0x51, 0, -0x0100},
    {0x45, 0, -0x0200},    {0x54, 0, 0},
};

// Every profile starts with the default bindings, so a missing or refused table in the file needs
// no further handling.
PlayerProfile::PlayerProfile() { std::memcpy(bindings, kProfileDefaultBindings, sizeof bindings); }

namespace {

constexpr std::size_t kMaxProfileBytes = 16384;

// ---- A small JSON reader: objects, arrays, strings, numbers, literals ----

struct Json {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    // An object's members: names[i] is the name of items[i].
    std::vector<std::string> names;

    // Gives null for a missing name and also for a value that is not an object. When a name is
    // repeated the first one wins. The pointer reaches into `items` and lasts only as long as this
    // value is left unchanged.
    const Json* get(const char* name) const {
        if (kind != kObject) return nullptr;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &items[i];
        return nullptr;
    }
    // A value of another kind reads as empty text, so callers must decide what empty means to
    // them: a user name refuses it, a colour takes it as the default.
    std::string as_string() const { return kind == kString ? text : std::string(); }
};

// A recursive descent reader with one position, `at_`, that only moves forward. Each step returns
// false on failure and the callers pass that straight up. It refers to the text without copying
// it, so the text must outlive the reader, and one reader serves one document.
class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s_(s) {}
    bool document(Json* out, std::string* error) {
        if (!value(out, 0)) {
            *error = error_.empty() ? "bad value" : error_;
            return false;
        }
        space();
        // Only white space may follow the value, so a file with leftover bytes behind its closing
        // brace counts as damaged.
        if (at_ != s_.size()) {
            *error = "text after the document at byte " + std::to_string(at_);
            return false;
        }
        return true;
    }

private:
    bool fail(const char* what) {
        // The first failure is kept, so the message names the innermost cause and its position.
        if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(at_);
        return false;
    }
    void space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
    }
    bool literal(const char* word) {
        std::size_t n = std::strlen(word);
        // compare stops at the end of the text, so a word cut short is unequal and does not read
        // past the end.
        if (s_.compare(at_, n, word) != 0) return fail("unknown word");
        at_ += n;
        return true;
    }
    bool string(std::string* out) {
        if (at_ >= s_.size() || s_[at_] != '"') return fail("expected a string");
        ++at_;
        while (at_ < s_.size()) {
            char c = s_[at_++];
            if (c == '"') return true;
            // JSON forbids raw control characters in strings; a line break has to be written as an
            // escape.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            // A backslash as the very last byte leaves the loop and is reported as an unterminated
            // string.
            if (at_ >= s_.size()) break;
            char e = s_[at_++];
            switch (e) {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case '/': out->push_back('/'); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u': {
                // Checked once for all four digits, so the loop below can read without testing the
                // end.
                if (at_ + 4 > s_.size()) return fail("short escape");
                unsigned v = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = s_[at_++];
                    // Each digit shifts the earlier ones up by four bits: 0041 gives 0x41, the
                    // letter A.
                    v <<= 4;
                    if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
                    else return fail("bad escape");
                }
                // Only what a profile can hold is kept as itself; anything
                // else stands as a byte the checks then refuse.
                out->push_back(v < 0x80 ? static_cast<char>(v) : '\x7f');
                break;
            }
            default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }
    bool number(Json* out) {
        std::size_t start = at_;
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        // Takes a rough run of number characters and leaves the judging to strtod, which must use
        // up the whole run. "1-2" is collected in full but refused, because strtod stops at the
        // second sign.
        while (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.' || s_[at_] == 'e' ||
                                   s_[at_] == 'E' || s_[at_] == '+' || s_[at_] == '-'))
            ++at_;
        std::string t = s_.substr(start, at_ - start);
        char* end = nullptr;
        // strtod reports overflow only through errno, so it must be cleared before the call for
        // the test below to mean anything.
        errno = 0;
        double v = std::strtod(t.c_str(), &end);
        // The empty case also catches any character that starts no value: in "[1,]" the reader
        // looks for a value at ']' and ends here.
        if (t.empty() || !end || *end || errno) return fail("bad number");
        out->kind = Json::kNumber;
        out->number = v;
        return true;
    }
    bool value(Json* out, int depth) {
        // Each array or object costs a level of recursion, so the limit bounds the stack a file
        // can use. The outermost value has depth 0.
        if (depth > 32) return fail("nested too deeply");
        space();
        if (at_ >= s_.size()) return fail("unexpected end");
        char c = s_[at_];
        if (c == '{') {
            ++at_;
            out->kind = Json::kObject;
            space();
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            for (;;) {
                space();
                std::string name;
                if (!string(&name)) return false;
                space();
                if (at_ >= s_.size() || s_[at_] != ':') return fail("expected ':'");
                ++at_;
                Json v;
                if (!value(&v, depth + 1)) return false;
                // Name and value are added together, and only after the value was read whole,
                // which keeps `names` and `items` the same length as Json::get needs.
                out->names.push_back(std::move(name));
                out->items.push_back(std::move(v));
                space();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == '}') {
                    ++at_;
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            ++at_;
            out->kind = Json::kArray;
            space();
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            for (;;) {
                Json v;
                if (!value(&v, depth + 1)) return false;
                out->items.push_back(std::move(v));
                space();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == ']') {
                    ++at_;
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            out->kind = Json::kString;
            return string(&out->text);
        }
        if (c == 't' || c == 'f') {
            out->kind = Json::kBool;
            out->boolean = c == 't';
            // The kind and value are set from the first letter alone; if the rest of the word is
            // wrong, literal fails and the whole document is dropped.
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') return literal("null");
        return number(out);
    }

    const std::string& s_;
    std::size_t at_ = 0;
    std::string error_;
};

// ---- Files ----

// The whole file; empty when it cannot be opened. Throws past 16384 bytes.
std::string read_small_text_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A missing file and an empty one look alike to the caller: both mean a player without a saved
    // profile.
    if (!f) return {};
    std::string text;
    char piece[2048];
    while (f) {
        f.read(piece, sizeof piece);
        // The last read usually comes up short and sets the fail state, but gcount still tells how
        // many bytes arrived, so they are added before the loop ends.
        text.append(piece, static_cast<std::size_t>(f.gcount()));
        // Tested after each piece, so an oversized file stops the reading early and memory stays
        // within one piece of the limit.
        if (text.size() > kMaxProfileBytes) throw ProfileError("Server profile too large");
    }
    return text;
}

// Upper-case digits are refused: an id has one spelling, the one player_profile_load makes.
bool hex_id_valid(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Keeps a player.json that could not be read under a name of its own, so the
// next save does not replace the player's file without a trace.
void keep_damaged(PlayerProfile& p, const std::string& path, const std::string& why) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path + ".damaged-" + stamp;
    // The stamp counts whole seconds, so a second damaged file within the same second gets "-1",
    // then "-2", instead of replacing the first copy.
    for (int n = 1; file_exists(aside); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    // After a successful rename `p.path` still names player.json, so loading goes on with the
    // defaults and the next save creates a new file there.
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr, "[profile] %s is damaged (%s); it is kept as %s and the profile starts from its defaults\n",
                     path.c_str(), why.c_str(), aside.c_str());
    } else {
        std::fprintf(stderr, "[profile] %s is damaged (%s) and could not be moved aside (%s); it will not be saved over\n",
                     path.c_str(), why.c_str(), std::strerror(errno));
        p.path.clear();  // nothing saves over it in this run
        throw ProfileError("Your player profile is damaged; see the play log");
    }
}

// All or nothing: the codes go to a local table first, and one bad row or cell leaves the
// profile's bindings and its custom flag untouched.
void take_bindings(PlayerProfile& p, const Json* b) {
    if (!b || b->kind != Json::kArray || b->items.size() != kProfileRows) return;
    s32 values[kProfileRows][kProfileCells];
    for (int r = 0; r < kProfileRows; ++r) {
        const Json& row = b->items[r];
        if (row.kind != Json::kArray || row.items.size() != kProfileCells) return;
        for (int c = 0; c < kProfileCells; ++c) {
            const Json& v = row.items[c];
            // The range is tested before the cast because converting a double that does not fit an
            // s32 is undefined. The last test refuses fractions: 12.5 becomes 12, which no longer
            // equals 12.5.
            if (v.kind != Json::kNumber || v.number < -262143 || v.number > 255 ||
                v.number != static_cast<double>(static_cast<s32>(v.number)))
                return;
            values[r][c] = static_cast<s32>(v.number);
        }
    }
    std::memcpy(p.bindings, values, sizeof values);
    p.custom_bindings = true;
}

// More forgiving than the bindings: a character's row of the wrong shape is skipped and a bad
// colour leaves just that part as it was. An entry that is not a string reads as empty, which is a
// valid colour and stands for the default.
void take_palettes(PlayerProfile& p, const Json* pal) {
    if (!pal || pal->kind != Json::kArray || pal->items.size() != 4) return;
    for (int ch = 0; ch < 4; ++ch) {
        const Json& row = pal->items[ch];
        if (row.kind != Json::kArray || row.items.size() != 8) continue;
        for (int part = 0; part < 8; ++part) {
            std::string v = row.items[part].as_string();
            if (profile_colour_valid(v)) p.palettes[ch][part] = v;
        }
    }
}

// Adds the text as a JSON string. On false `out` holds a half-written string and must be thrown
// away, as player_profile_save does.
bool quote(std::string& out, const std::string& text) {
    out.push_back('"');
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
        // Quote and backslash are the only printable characters JSON needs escaped.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return true;
}

// The holder stays empty until the first user fills it. Replacing its content, as the test reset
// does, ends the life of the old profile and of all references to it.
std::unique_ptr<PlayerProfile>& profile_holder() {
    static std::unique_ptr<PlayerProfile> holder;
    return holder;
}

}  // namespace

bool profile_name_valid(const std::string& name) {
    // The length test comes first because front and back need at least one character. Spaces are
    // allowed inside the name but not at its ends.
    if (name.empty() || name.size() > 16 || name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name)
        if (c < 32 || c > 126 || c == ',' || c == '|') return false;
    return true;
}

bool profile_colour_valid(const std::string& text) {
    // Empty means the character's default colour, so it is valid both when loading and when
    // saving.
    if (text.empty()) return true;
    if (text.size() != 6) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string player_profile_path() {
    const char* xdg = env_get("XDG_DATA_HOME");
    if (xdg && *xdg && xdg[0] == '/') return std::string(xdg) + "/vornax/player.json";
    const char* home = env_get("HOME");
    if (home && *home) return std::string(home) + "/.local/share/vornax/player.json";
    return {};
}

void player_profile_load(PlayerProfile& p) {
    std::string path = player_profile_path();
    if (path.empty()) throw ProfileError("Windows AppData unavailable");
    // Set before anything is read, because keep_damaged has to be able to clear it again when the
    // file could not be moved aside.
    p.path = path;
    std::string text = read_small_text_file(path);
    if (!text.empty()) {
        Json doc;
        std::string error;
        JsonReader reader(text);
        if (!reader.document(&doc, &error)) {
            keep_damaged(p, path, error);
        } else if (doc.kind != Json::kObject) {
            keep_damaged(p, path, "not a JSON object");
        } else {
            if (const Json* u = doc.get("username")) {
                std::string name = u->as_string();
                if (profile_name_valid(name)) p.user_name = name;
            }
            // Taken unchecked here; the id test below replaces anything that is not 32 lower-case
            // hex digits, including the empty text of a missing or non-string id.
            if (const Json* id = doc.get("player_id")) p.player_id = id->as_string();
            take_bindings(p, doc.get("bindings"));
            take_palettes(p, doc.get("palettes"));
        }
    }
    // Reached for a new player, a damaged file and a bad id alike. The new id exists only in
    // memory until the profile is saved, so without a save the next run makes another one.
    if (!hex_id_valid(p.player_id)) {
        unsigned char bytes[16];
        std::size_t got = 0;
        while (got < sizeof bytes) {
            // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the
            // loop goes on from `got` until all 16 are there.
            ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw ProfileError("Windows random generator unavailable");
            got += static_cast<std::size_t>(n);
        }
        char id[33];
        // Each call writes two digits and a zero, and the next one overwrites that zero. The last
        // starts at offset 30 and puts its zero at 32, the final byte of `id`.
        for (int i = 0; i < 16; ++i) std::snprintf(id + 2 * i, 3, "%02x", bytes[i]);
        p.player_id = id;
    }
    // Set last, so a load that threw leaves it false and the next access tries again.
    p.loaded = true;
}

// Fails in two ways: false for a missing path or a disk error, ProfileError for text that cannot
// be written. The check for bad text comes before any folder or file is touched, so the old file
// survives it.
bool player_profile_save(const PlayerProfile& p) {
    if (p.path.empty()) return false;
    std::string out = "{\"username\":";
    bool ok = quote(out, p.user_name);
    out += ",\"player_id\":";
    ok = ok && quote(out, p.player_id);
    // Default bindings are left out of the file, so such a player follows kProfileDefaultBindings
    // at each load.
    if (p.custom_bindings) {
        out += ",\"bindings\":[";
        for (int r = 0; r < kProfileRows; ++r) {
            if (r) out += ',';
            out += '[';
            for (int c = 0; c < kProfileCells; ++c) {
                if (c) out += ',';
                out += std::to_string(p.bindings[r][c]);
            }
            out += ']';
        }
        out += ']';
    }
    out += ",\"palettes\":[";
    for (int ch = 0; ch < 4; ++ch) {
        if (ch) out += ',';
        out += '[';
        for (int part = 0; part < 8; ++part) {
            if (part) out += ',';
            // Once `ok` is false quote is no longer called; the text is then incomplete, but it is
            // discarded below.
            ok = ok && quote(out, p.palettes[ch][part]);
        }
        out += ']';
    }
    out += "]}";
    if (!ok) throw ProfileError("Use printable letters and numbers");

    std::size_t slash = p.path.rfind('/');
    // The folder may not exist before the first save. A slash at position 0 means the file sits in
    // the root, which needs no creating.
    if (slash != std::string::npos && slash > 0 && !make_dirs(p.path.substr(0, slash))) return false;
    // The process number keeps two running games from writing into the same temporary file when
    // they save at once.
    std::string temp = p.path + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
    std::string error;
    if (!atomic_replace(p.path, out.data(), out.size(), &error, temp)) {
        std::fprintf(stderr, "[profile] could not save %s: %s\n", p.path.c_str(), error.c_str());
        return false;
    }
    return true;
}

PlayerProfile& player_profile_get() {
    static std::once_flag once;
    // The input may have made the profile first (its bindings): it is the same one.
    std::call_once(once, [] {
        if (!profile_holder()) profile_holder() = std::make_unique<PlayerProfile>();
    });
    PlayerProfile& p = *profile_holder();
    // A failed load throws to the caller here, and does so again on each call until a load
    // succeeds.
    if (!p.loaded) player_profile_load(p);
    return p;
}

// The new profile is not loaded yet, so the next access reads the file again; the once flags do
// not get in the way, since they only guard the creation.
void player_profile_reset_for_test() { profile_holder() = std::make_unique<PlayerProfile>(); }

// ---- The host input's view of the profile ----

namespace {
// The profile for the input, which must never stop the game: a profile that
// cannot load is used with its defaults.
PlayerProfile& input_profile() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!profile_holder()) profile_holder() = std::make_unique<PlayerProfile>();
    });
    PlayerProfile& p = *profile_holder();
    if (!p.loaded) {
        try {
            player_profile_load(p);
        } catch (const ProfileError& e) {
            // The load is tried again on each call while it fails, so this flag keeps the message
            // to one line per run.
            static bool told = false;
            if (!told) std::fprintf(stderr, "[profile] %s; the bindings use their defaults\n", e.what());
            told = true;
        }
    }
    return p;
}
bool in_table(int row, int cell) { return row >= 0 && row < kProfileRows && cell >= 0 && cell < kProfileCells; }
}  // namespace

bool profile_custom_bindings() { return input_profile().custom_bindings; }
// Switching it off leaves the cells as they are in memory, but the next save leaves them out, so a
// later start has the defaults back.
void profile_set_custom_bindings(bool on) { input_profile().custom_bindings = on; }
s32 profile_binding_cell(int row, int cell) { return in_table(row, cell) ? input_profile().bindings[row][cell] : 0; }
void profile_set_binding_cell(int row, int cell, s32 code) {
    // Changing a cell neither sets the custom flag nor saves. Without
    // profile_set_custom_bindings(true) and then profile_save, the change is lost at exit.
    if (in_table(row, cell)) input_profile().bindings[row][cell] = code;
}
void profile_save() {
    try {
        // Both ways a save can fail end as a line on stderr, so the input code needs no handling
        // of its own.
        if (!player_profile_save(input_profile())) std::fprintf(stderr, "[profile] the player profile was not saved\n");
    } catch (const ProfileError& e) {
        std::fprintf(stderr, "[profile] the player profile was not saved: %s\n", e.what());
    }
}

// The session hand-off's view: the palette text of local player `player`
// (0..3) as the lobby plans it from the profile; "" for another number.
const char* profile_player_palette(int player) {
    // One text per player keeps the returned pointer valid after the call. It lasts until the next
    // call for the same player, so the pointers of players 0 and 1 can be held side by side.
    static std::string texts[4];
    if (player < 0 || player > 3) return "";
    texts[player] = palette_plan_entry(input_profile(), player);
    return texts[player].c_str();
}
