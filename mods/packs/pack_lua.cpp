// pack.lua: one pack's script run once in a throw-away sandbox, its
// declarations checked on the spot and, when the whole script ran and claims
// nothing an earlier pack owns, added to the registry.
//
// The declaration functions raise Lua errors, which Lua carries with longjmp:
// every C++ object they fill lives in the load context, never on their own
// frames, and the checks that need C++ (paths) run in functions that return
// before anything is raised.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "mods/lua/lua_library.h"

#include "mods/lua/lua_sandbox.h"
#include "mods/packs/respack.h"
#include "mods/packs/respack_registry.h"

namespace fs = std::filesystem;

namespace {

// What resolving a path costs the script's budget (it reaches the file system).
constexpr long long kResolveCost = 100;
// Logged text costs one instruction a byte, as print's does.
constexpr std::size_t kLogBytesPerInstruction = 1;

// Everything one load needs, passed to the declaration functions as a light userdata. The
// declarations collect in characters, textures and theme, and respack_load copies them to the
// registry only after the whole script has run and no claim clashes, so dropping this object drops
// a failed pack whole. The address must not change while the state lives, because the Lua
// functions hold it as a raw pointer.
struct PackLoadContext {
    fs::path folder;
    std::string name;
    std::vector<PackCharacter> characters;
    std::vector<PackTexture> textures;
    PackMenuTheme theme;
    bool has_theme = false;
    LuaSandbox sandbox;
    // Scratch the declarations fill (kept here, off the frames Lua jumps over).
    PackCharacter character;
    // Like character above, this is filled field by field and copied to its list only when
    // complete, so a declaration that raises halfway leaves the list as it was.
    PackTexture texture;
    PackMenuTheme pending_theme;
    std::string text;      // the last string field read
    std::string resolved;  // the last path resolved
    std::string error;     // the last check's error
    ~PackLoadContext() { lua_sandbox_close(&sandbox); }
};

// Each function of the `vornax` table is a closure whose first upvalue is the context pointer, set
// by luaL_setfuncs in open_pack_state. A function registered without that upvalue would get null
// here.
PackLoadContext* context_of(lua_State* L) {
    return static_cast<PackLoadContext*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// ---- path checks (C++ only, never raise) ----

fs::path without_empty_tail(const fs::path& p) {
    // A path with a trailing separator iterates with an empty last element, which no element of a
    // file path would match. Rebuilding it from the non-empty parts turns "/packs/a/" into
    // "/packs/a".
    fs::path out;
    for (const fs::path& part : p)
        if (!part.empty()) out /= part;
    return out;
}

// Compares whole path elements, not characters: with base "/packs/a", the path "/packs/a/x.png"
// passes, while "/packs/ab/x.png" fails at "a" against "ab", though its text begins the same.
bool has_prefix(const fs::path& base, const fs::path& p) {
    auto ib = base.begin(), ip = p.begin();
    for (; ib != base.end(); ++ib, ++ip) {
        if (ib->empty()) continue;
        if (ip == p.end() || *ib != *ip) return false;
    }
    return true;
}

// Checks run from the cheapest to those that touch the disk, and the first failure leaves its text
// in ctx->error and returns false. Only success writes ctx->resolved, so callers read that field
// only after true. A null extension skips the suffix test.
bool pack_resolve_path(PackLoadContext* ctx, const char* key, const std::string& relative, const char* extension) {
    char line[1200];
    const fs::path rel(relative);
    // Rooted paths are refused because joining one to the folder would replace the folder instead
    // of extending it. The colon test also catches drive forms such as "c:x.png", which are not
    // absolute, and applies on every platform.
    if (relative.empty() || rel.is_absolute() || rel.has_root_directory() || relative.find(':') != std::string::npos) {
        std::snprintf(line, sizeof line, "%s must be a relative path", key);
        ctx->error = line;
        return false;
    }
    std::error_code ec;
    // Base and result are both made canonical, so links and ".." are settled before they are
    // compared. "../other/x.png" thus becomes a path beside the pack and fails has_prefix, while
    // "a/../x.png" stays inside and passes.
    const fs::path base = without_empty_tail(fs::weakly_canonical(ctx->folder, ec));
    if (ec) {
        ctx->error = "cannot resolve pack directory: " + ec.message();
        return false;
    }
    // The weak form accepts a path whose last parts do not exist, so a missing file gets past this
    // step and is reported by the regular-file check below with its own message.
    const fs::path result = fs::weakly_canonical(ctx->folder / rel, ec);
    if (ec) {
        std::snprintf(line, sizeof line, "%s cannot be resolved: %s", key, ec.message().c_str());
        ctx->error = line;
        return false;
    }
    if (!has_prefix(base, result)) {
        std::snprintf(line, sizeof line, "%s escapes its pack", key);
        ctx->error = line;
        return false;
    }
    // The suffix is taken from the canonical path, so for a link the target's name counts. The
    // comparison is exact: "x.PNG" does not match ".png".
    if (extension && result.extension().string() != extension) {
        std::snprintf(line, sizeof line, "%s must reference a %s file", key, extension);
        ctx->error = line;
        return false;
    }
    if (!fs::is_regular_file(result, ec)) {
        std::snprintf(line, sizeof line, "%s does not exist: %s", key, relative.c_str());
        ctx->error = line;
        return false;
    }
    ctx->resolved = result.string();
    return true;
}

// A file whose size cannot be read counts as too large. Exactly 8388608 bytes still passes.
bool asset_too_large(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec || size > kPackMenuAssetMaxBytes;
}

// ---- field readers (may raise; no C++ objects on their frames) ----

void push_field(lua_State* L, int table, const char* key) {
    // The raw get runs no metamethods, so reading a declaration cannot call back into the script.
    // The table index must be absolute, since pushing the key shifts the negative ones. The value,
    // or nil, stays on the stack for the caller to pop.
    lua_pushstring(L, key);
    lua_rawget(L, table);
}

// An absent field returns the fallback without any range check; lua_character relies on this by
// passing -1 for "id", which its own range test then rejects.
lua_Integer pack_get_integer(lua_State* L, int table, const char* key, lua_Integer fallback) {
    push_field(L, table, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    int is_integer = 0;
    const lua_Integer v = lua_tointegerx(L, -1, &is_integer);
    // Separates two failures: 7.5 is no integer, while 1e300 is a whole number that a Lua integer
    // cannot hold and gets the range message. 7.0 converts and never comes here. luaL_error does
    // not return, so the value needs no pop on these paths.
    if (!is_integer) {
        int is_number = 0;
        const lua_Number n = lua_tonumberx(L, -1, &is_number);
        if (is_number && std::isfinite(n) && std::floor(n) == n)
            luaL_error(L, "%s is outside the supported integer range", key);
        luaL_error(L, "%s must be an integer", key);
    }
    // Holding the value to 32 bits keeps the later casts to int and unsigned from changing it.
    if (v < INT32_MIN || v > INT32_MAX) luaL_error(L, "%s is outside the supported integer range", key);
    lua_pop(L, 1);
    return v;
}

double pack_get_number(lua_State* L, int table, const char* key, double fallback) {
    push_field(L, table, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    int is_number = 0;
    const lua_Number n = lua_tonumberx(L, -1, &is_number);
    // The finite test stops infinity and NaN; NaN would otherwise slip through, as it compares
    // false with both bounds. Zero is refused and 10000 accepted.
    if (!is_number || !std::isfinite(n) || n <= 0 || n > 10000) luaL_error(L, "%s must be a number in (0, 10000]", key);
    lua_pop(L, 1);
    return n;
}

// Reads the field into ctx->text.
void pack_get_string(lua_State* L, PackLoadContext* ctx, int table, const char* key) {
    push_field(L, table, key);
    const int type = lua_type(L, -1);
    std::size_t len = 0;
    // The type is tested first so that only strings and numbers are converted. lua_tolstring turns
    // a number into a string in place, but that changes the stack copy and not the script's table.
    const char* s = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tolstring(L, -1, &len) : nullptr;
    if (!s || len == 0) luaL_error(L, "%s must be a non-empty string", key);
    // The characters belong to Lua and are sure to stay valid only while the value is on the
    // stack, so they are copied before the pop.
    ctx->text.assign(s, len);
    lua_pop(L, 1);
}

// Resolves ctx->text into ctx->resolved, or raises the check's error.
void resolve_or_raise(lua_State* L, PackLoadContext* ctx, const char* key, const char* extension) {
    // Charged before the disk is touched, so failed lookups cost as much as good ones. At 100
    // each, a budget of 1,000,000 covers at most 10,000 paths.
    lua_sandbox_charge(L, kResolveCost);
    // The error text goes in as an argument, not as the format, because it can contain a path with
    // a percent sign.
    if (!pack_resolve_path(ctx, key, ctx->text, extension)) luaL_error(L, "%s", ctx->error.c_str());
}

// ---- the declarations ----

int lua_character(lua_State* L) {
    PackLoadContext* ctx = context_of(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    PackCharacter& c = ctx->character;
    // The scratch record is shared by all calls, so without this reset one character's animations
    // and hitbox would carry over into the next.
    c = PackCharacter{};
    const lua_Integer id = pack_get_integer(L, 1, "id", -1);
    const lua_Integer base = pack_get_integer(L, 1, "base", 0);
    pack_get_string(L, ctx, 1, "name");
    c.name = ctx->text;
    if (id < 4 || id > 255) return luaL_error(L, "character id must be 4..255");
    if (base < 0 || base > 3) return luaL_error(L, "base must be 0..3 (Pello, Garro, Brusk, Dinnet)");
    // Covers this pack only; clashes with packs loaded earlier are found in respack_load, once the
    // script has finished.
    for (const PackCharacter& other : ctx->characters)
        if (other.id == id) return luaL_error(L, "duplicate character id in pack");
    c.id = static_cast<int>(id);
    c.base = static_cast<unsigned>(base);
    c.pack = ctx->name;
    static const char* const kModels[] = {"body", "head_cap", "head_no_cap"};
    // Runs parallel to kModels, so both arrays must keep the same order. Plain pointers have no
    // destructor, so an error raised inside the loop can jump over them.
    std::string* const model_fields[] = {&c.body, &c.head_cap, &c.head_no_cap};
    for (int i = 0; i < 3; ++i) {
        pack_get_string(L, ctx, 1, kModels[i]);
        resolve_or_raise(L, ctx, kModels[i], ".bmd");
        *model_fields[i] = ctx->resolved;
    }
    push_field(L, 1, "hitbox");  // index 2
    if (!lua_isnil(L, 2)) {
        if (!lua_istable(L, 2)) return luaL_error(L, "hitbox must be a table");
        // The hurt sizes fall back to the values just read, so this order matters: {radius = 80}
        // gives radius 80, height 100, hurt_radius 80 and hurt_height 100.
        c.radius = static_cast<float>(pack_get_number(L, 2, "radius", 50));
        c.height = static_cast<float>(pack_get_number(L, 2, "height", 100));
        c.hurt_radius = static_cast<float>(pack_get_number(L, 2, "hurt_radius", c.radius));
        c.hurt_height = static_cast<float>(pack_get_number(L, 2, "hurt_height", c.height));
    }
    // Drops the hitbox value so that the next field lands at index 2 again, which the code below
    // addresses directly.
    lua_settop(L, 1);
    push_field(L, 1, "animations");  // index 2
    if (!lua_isnil(L, 2)) {
        if (!lua_istable(L, 2)) return luaL_error(L, "animations must map names to .bca paths");
        lua_pushnil(L);
        while (lua_next(L, 2) != 0) {
            // The key must be known to be a string before lua_tolstring sees it: converting a
            // numeric key in place would confuse the next lua_next call.
            if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING)
                return luaL_error(L, "animations must map names to .bca paths");
            std::size_t len = 0;
            const char* value = lua_tolstring(L, -1, &len);
            ctx->text.assign(value, len);
            resolve_or_raise(L, ctx, "animation", ".bca");
            const char* name = lua_tolstring(L, -2, &len);
            c.animations[std::string(name, len)] = ctx->resolved;
            // Pops the value and keeps the key, from which lua_next goes on.
            lua_pop(L, 1);
        }
    }
    // The list grows only here, after every check has passed, so a declaration whose error the
    // script catches adds nothing.
    ctx->characters.push_back(c);
    return 0;
}

bool is_hex_key(const std::string& text) {
    if (text.size() != 16) return false;
    // strchr also finds the terminating zero of its search string, so a zero byte in the text
    // would count as a digit without the separate test.
    for (char ch : text)
        if (!std::strchr("0123456789abcdefABCDEF", ch) || ch == '\0') return false;
    return true;
}

int lua_texture(lua_State* L) {
    PackLoadContext* ctx = context_of(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    push_field(L, 1, "target");
    const int type = lua_type(L, -1);
    std::size_t len = 0;
    const char* s = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tolstring(L, -1, &len) : nullptr;
    if (s) ctx->text.assign(s, len);
    if (!s || !is_hex_key(ctx->text)) return luaL_error(L, "texture target must be a 16-digit content hash");
    lua_pop(L, 1);
    PackTexture& t = ctx->texture;
    t.target = ctx->text;
    // Sixteen hexadecimal digits are exactly 64 bits, so the conversion cannot overflow.
    // Duplicates are compared by this number, which makes "00AB..." and "00ab..." the same key,
    // while target keeps the spelling for messages.
    t.key = std::strtoull(t.target.c_str(), nullptr, 16);
    t.pack = ctx->name;
    for (const PackTexture& other : ctx->textures)
        if (other.key == t.key) return luaL_error(L, "duplicate texture hash in pack");
    pack_get_string(L, ctx, 1, "source");
    resolve_or_raise(L, ctx, "source", ".png");
    t.source = ctx->resolved;
    ctx->textures.push_back(t);
    return 0;
}

// The theme is built in pending_theme and copied to ctx->theme after all four pictures pass. A
// call that fails and is caught leaves has_theme false, so the script may declare again; after a
// success a second call raises.
int lua_menu_theme(lua_State* L) {
    PackLoadContext* ctx = context_of(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    if (ctx->has_theme) return luaL_error(L, "only one menu theme per pack is allowed");
    const lua_Integer border = pack_get_integer(L, 1, "border", 3);
    if (border < 1 || border > 16) return luaL_error(L, "menu border must be 1..16");
    PackMenuTheme& theme = ctx->pending_theme;
    theme = PackMenuTheme{};
    theme.pack_name = ctx->name;
    theme.border = static_cast<int>(border);
    static const char* const kKeys[] = {"panel", "button", "selected", "font"};
    std::string* const fields[] = {&theme.panel, &theme.button, &theme.selected, &theme.font};
    for (int i = 0; i < 4; ++i) {
        pack_get_string(L, ctx, 1, kKeys[i]);
        resolve_or_raise(L, ctx, kKeys[i], ".png");
        if (asset_too_large(ctx->resolved)) return luaL_error(L, "menu asset exceeds 8 MiB");
        *fields[i] = ctx->resolved;
    }
    ctx->theme = theme;
    ctx->has_theme = true;
    return 0;
}

int lua_log(lua_State* L) {
    PackLoadContext* ctx = context_of(L);
    std::size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    // Charged before printing, so text the budget cannot cover is paid for ahead of the output.
    lua_sandbox_charge(L, static_cast<long long>(len / kLogBytesPerInstruction));
    // The text is not used as a format, and its length is clamped because the precision argument
    // is an int. Output ends early at a zero byte.
    std::fprintf(stderr, "[resource-pack:%s] %.*s\n", ctx->name.c_str(), static_cast<int>(len > INT32_MAX ? INT32_MAX : len),
                 text);
    return 0;
}

// The state's opening: the libraries and the table `vornax`.
int open_pack_state(lua_State* L) {
    // Runs under lua_pcall, so an error while the libraries open, such as running out of the
    // state's memory, comes back as a status instead of reaching Lua's panic handler.
    PackLoadContext* ctx = static_cast<PackLoadContext*>(lua_touserdata(L, 1));
    lua_sandbox_open_libraries(L, LuaSandboxKind::pack);
    static const luaL_Reg kFunctions[] = {{"character", lua_character},
                                          {"texture", lua_texture},
                                          {"menu_theme", lua_menu_theme},
                                          {"log", lua_log},
                                          {nullptr, nullptr}};
    lua_createtable(L, 0, 5);
    lua_pushlightuserdata(L, ctx);
    // Takes the light userdata off the stack and gives it to each of the four functions as upvalue
    // 1, where context_of looks for it. The table is then on top again for api_version.
    luaL_setfuncs(L, kFunctions, 1);
    lua_pushinteger(L, 1);
    lua_setfield(L, -2, "api_version");
    lua_setglobal(L, "vornax");
    return 0;
}

std::string pack_name_of(const fs::path& folder) {
    fs::path p = folder;
    while (!p.empty() && p.filename().empty()) p = p.parent_path();
    // For "." or ".." the name has to come from the real location. The normalised form can end in
    // a separator, as "/x/packs/." becomes "/x/packs/", and the loop below strips that to leave
    // "packs".
    if (p.filename() == "." || p.filename() == "..") p = fs::absolute(p).lexically_normal();
    while (!p.empty() && p.filename().empty() && p.has_relative_path()) p = p.parent_path();
    return p.filename().string();
}

// Reads pack.lua, at most its cap and one byte more.
bool read_script(const fs::path& file, std::string* text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The extra byte lets the caller tell a file of exactly the cap from a longer one without
    // reading the rest.
    text->resize(kPackScriptMaxBytes + 1);
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    text->resize(static_cast<std::size_t>(in.gcount()));
    // A short file ends the read with the end-of-file and fail bits set, which is the normal case;
    // only the bad bit means a read error.
    return !in.bad();
}

}  // namespace

// Adds either all of the pack's declarations or none. A folder without a pack.lua is a success
// that adds nothing. File system exceptions can leave this function, and respack_scan catches them
// for each pack.
bool respack_load(const std::string& folder, std::string* error_out) {
    std::string& error = *error_out;
    error.clear();
    auto ctx = std::make_unique<PackLoadContext>();
    ctx->folder = fs::path(folder);
    ctx->name = pack_name_of(ctx->folder);
    const fs::path script = ctx->folder / "pack.lua";
    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) return true;
    const std::uintmax_t size = fs::file_size(script, ec);
    std::string text;
    // The length is tested again after reading because the file may have grown since its size was
    // taken.
    if (ec || size > kPackScriptMaxBytes || !read_script(script, &text) || text.size() > kPackScriptMaxBytes) {
        error = script.string() + ": pack.lua exceeds 1 MiB";
        return false;
    }

    LuaSandbox& box = ctx->sandbox;
    box.cap = kPackStateCap;
    box.budget_message = "pack.lua exceeded its instruction budget";
    lua_State* L = lua_sandbox_new_state(&box);
    if (!L) {
        error = ctx->name + ": cannot create Lua state";
        return false;
    }
    lua_pushcfunction(L, open_pack_state);
    lua_pushlightuserdata(L, ctx.get());
    bool ok = lua_pcall(L, 1, 0, 0) == LUA_OK;
    if (ok) {
        // The whole script has one budget.
        lua_sandbox_arm(&box, kPackBudget);
        // A compile error and a run-time error both leave their message on top of the stack, so a
        // single read below serves either. The budget is armed only after open_pack_state, so
        // opening the libraries does not use it up.
        ok = lua_sandbox_load_text(L, text.data(), text.size(), "@pack.lua") == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK;
    }
    std::string lua_error;
    if (!ok) lua_error = lua_sandbox_error_text(L, "unknown Lua error");
    // A spent budget fails the pack whatever the script caught on the way.
    if (box.spent) {
        ok = false;
        lua_error = box.budget_message;
    }
    // The error text was copied out above because it lives in the state. The context's destructor
    // calls this again, so a second close must stay harmless.
    lua_sandbox_close(&box);
    if (!ok) {
        error = ctx->name + ": " + lua_error;
        return false;
    }

    PackRegistry& r = respack_registry();
    if (ctx->has_theme && r.has_theme) {
        error = ctx->name + ": another enabled pack already owns the menu theme";
        return false;
    }
    // All ownership checks come before the first insert, which is what keeps the load
    // all-or-nothing. If an earlier pack owns id 7 and this one declares 8 and 7, then 8 is not
    // added either.
    for (const PackCharacter& c : ctx->characters)
        for (const PackCharacter& owned : r.characters)
            if (owned.id == c.id) {
                error = ctx->name + ": character id " + std::to_string(c.id) + " is already owned by another pack";
                return false;
            }
    for (const PackTexture& t : ctx->textures)
        for (const PackTexture& owned : r.textures)
            if (owned.key == t.key) {
                error = ctx->name + ": texture hash " + t.target + " is already owned by another pack";
                return false;
            }
    r.characters.insert(r.characters.end(), ctx->characters.begin(), ctx->characters.end());
    r.textures.insert(r.textures.end(), ctx->textures.begin(), ctx->textures.end());
    if (ctx->has_theme) {
        r.theme = ctx->theme;
        r.has_theme = true;
    }
    std::fprintf(stderr, "[resource-pack] loaded %s (%zu characters, %zu textures)\n", ctx->name.c_str(),
                 ctx->characters.size(), ctx->textures.size());
    return true;
}
