// The mod API: the `vornax` table of a mod state, the hook calls on a
// player's record and the HUD lines.
#include "mods/lua/mod_api.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mods/lua/lua_library.h"

#include "frontend/menu/menu_services.h"
#include "mods/lua/mod_api_services.h"
#include "mods/lua/mod_host.h"

// The position in this array is the event number: api_hook turns a script's event name into that
// index, and the same index picks the list in ModEntry::hooks that mods_call_hooks walks.
// Reordering the names would attach scripts to other events.
const char* const kModEventNames[5] = {"before_player_update", "player_update", "walk", "state", "hud"};

namespace {

// The cartridge addresses of the Player state functions a state hook compares
// `action` with.
struct ActionAddress {
    const char* key;
    lua_Integer address;
};
constexpr ActionAddress kActions[] = {
    {"JUMP_INIT", 0x020E22C0},
    {"LONG_JUMP_INIT", 0x020E127C},
    {"FALL_INIT", 0x020E200C},
    {"FALL_MAIN", 0x020E2118},
};

constexpr std::size_t kLogBytes = 512;

// One list shared by all mods, so the limit of 12 lines holds for a whole HUD pass and not per
// mod.
struct HudLines {
    bool in_hud_hook = false;
    std::vector<std::string> lines;
};
HudLines& hud() {
    static HudLines h;
    return h;
}

// Upvalue 1 is the entry pointer that mod_publish_api binds. A function published without it, such
// as hud_text, must not call this.
ModEntry* entry_of(lua_State* L) { return static_cast<ModEntry*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Resolves the event name to its index, then keeps the function alive through a registry reference
// whose number goes into the entry's list. Calls made after loading are refused, so a list cannot
// grow while mods_call_hooks is walking it.
int api_hook(lua_State* L) {
    ModEntry* entry = entry_of(L);
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    int event = -1;
    for (int i = 0; i < kModEventCount; ++i)
        if (std::strcmp(name, kModEventNames[i]) == 0) event = i;
    if (event < 0) return luaL_error(L, "unknown player event: %s", name);
    if (!entry->loading) return luaL_error(L, "register hooks while loading mod scripts");
    std::vector<int>& list = entry->hooks[event];
    if (list.size() >= static_cast<std::size_t>(kModMaxHooks)) return luaL_error(L, "too many hooks");
    // The failure is carried out in a flag because luaL_error does not return; the catch block
    // must be left before raising.
    bool stored = true;
    try {
        list.reserve(kModMaxHooks);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) return luaL_error(L, "not enough memory");
    lua_pushvalue(L, 2);
    list.push_back(luaL_ref(L, LUA_REGISTRYINDEX));  // room reserved above: never throws
    return 0;
}

int api_log(lua_State* L) {
    ModEntry* entry = entry_of(L);
    std::size_t len = 0;
    // A number is accepted too, and lua_tolstring then converts it to a string in its stack slot.
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) luaL_typeerror(L, 1, "string");
    const char* text = lua_tolstring(L, 1, &len);
    // Charged on the full length and before printing: a 10,000-byte text costs 10,000 although at
    // most 512 bytes are written, and a text that spends the budget raises here with nothing
    // printed.
    lua_sandbox_charge(L, static_cast<long long>(len));
    // Ties the constant to the precision spelled out in the format string below, so changing one
    // without the other stops the build.
    static_assert(kLogBytes == 512, "the line's precision");
    std::fprintf(stderr, "[mod:%s] %.512s\n", entry->name.c_str(), text);
    std::fflush(stderr);
    return 0;
}

int api_hud_text(lua_State* L) {
    HudLines& h = hud();
    if (!h.in_hud_hook) return luaL_error(L, "hud_text is only available inside a hud hook");
    std::size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    // 100 bytes pass and 101 raise, as does a thirteenth line. Unless the script catches the
    // error, it fails the hook and so disables the mod.
    if (len > kModHudLineBytes || h.lines.size() >= static_cast<std::size_t>(kModHudLines))
        return luaL_error(L, "HUD limit: 12 lines, 100 characters each");
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) return luaL_error(L, "HUD text must be printable ASCII");
    }
    bool stored = true;
    try {
        h.lines.emplace_back(text, len);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) return luaL_error(L, "not enough memory");
    return 0;
}

// ---- The player table ----

struct NumberField {
    const char* key;
    double (*get)(const ModPlayerRecord&);
};
#define MOD_FIELD(name) {#name, [](const ModPlayerRecord& r) { return static_cast<double>(r.name); }}
const NumberField kNumbers[] = {
    MOD_FIELD(x_fixed),          MOD_FIELD(y_fixed),        MOD_FIELD(z_fixed),
    MOD_FIELD(character),        MOD_FIELD(action),         MOD_FIELD(jump_stage),
    MOD_FIELD(facing_yaw),       MOD_FIELD(desired_yaw),    MOD_FIELD(previous_yaw),
    MOD_FIELD(horizontal_speed), MOD_FIELD(vertical_speed), MOD_FIELD(gravity),
    MOD_FIELD(terminal_velocity), MOD_FIELD(stick),         MOD_FIELD(floor_normal),
    MOD_FIELD(sink_depth),       MOD_FIELD(launch_speed),
};
#undef MOD_FIELD
struct FlagField {
    const char* key;
    u8 ModPlayerRecord::*flag;
};
const FlagField kFlags[] = {
    {"airborne", &ModPlayerRecord::airborne},       {"mega", &ModPlayerRecord::mega},
    {"wings", &ModPlayerRecord::wings},             {"no_control", &ModPlayerRecord::no_control},
    {"multiplayer", &ModPlayerRecord::multiplayer}, {"cutscene", &ModPlayerRecord::cutscene},
    {"jump_flag", &ModPlayerRecord::jump_flag},
};
// Size hint for lua_createtable: the plain numbers, the three scaled positions and the flags.
// Adapt it when a field table above grows.
constexpr int kTableKeys = 17 + 3 + 7;

// Builds a fresh table for one hook call, so scripts work on a copy and not on the record.
// Positions appear twice: raw as x_fixed and so on, and divided by 4096 as x, y, z, so a raw 6144
// reads as 1.5.
void push_player_table(lua_State* L, const ModPlayerRecord& r) {
    lua_createtable(L, 0, kTableKeys);
    for (const NumberField& f : kNumbers) {
        lua_pushnumber(L, static_cast<lua_Number>(f.get(r)));
        lua_setfield(L, -2, f.key);
    }
    const s32 position[3] = {r.x_fixed, r.y_fixed, r.z_fixed};
    static const char* const kPositionKeys[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(position[i]) / 4096.0);
        lua_setfield(L, -2, kPositionKeys[i]);
    }
    for (const FlagField& f : kFlags) {
        lua_pushboolean(L, r.*f.flag != 0);
        lua_setfield(L, -2, f.key);
    }
}

// The writable fields and their clamps.
struct Writable {
    const char* key;
    double low, high;
};
constexpr Writable kHorizontal{"horizontal_speed", -512, 512}, kVertical{"vertical_speed", -512, 512},
    kGravity{"gravity", -64, 64}, kTerminal{"terminal_velocity", -512, 512}, kYaw{"previous_yaw", -32768, 32767};

// The table's own field as a number (a numeric string counts); false when it
// is missing or no number. A value that is not finite raises: the hook fails.
bool mod_read_number(lua_State* L, int table, const Writable& w, double* out) {
    // `table` must be an absolute stack index, since this push shifts relative ones. The raw get
    // ignores metatables, so no script code runs while the fields are read back.
    lua_pushstring(L, w.key);
    lua_rawget(L, table);
    int is_number = 0;
    const lua_Number v = lua_tonumberx(L, -1, &is_number);
    lua_pop(L, 1);
    if (!is_number) return false;
    // Has to come before the clamp: both comparisons are false for a NaN, which would pass
    // straight through. An infinity raises as well, while a finite 600 for horizontal_speed
    // becomes 512.
    if (!std::isfinite(v)) luaL_error(L, "%s must be a finite number", w.key);
    *out = v < w.low ? w.low : v > w.high ? w.high : v;
    return true;
}

// Lives on the stack of mods_call_hooks and reaches the trampoline as light user data, so it is
// valid just for that one protected call.
struct HookCall {
    ModPlayerRecord* record;
    int ref;
    bool handled;
};

// Runs inside lua_pcall: builds the table, calls the hook with it, then copies the writable fields
// back. The script's table stays at `table` throughout, so its edits can be read after the call. A
// field the script removed keeps the record's value.
int mod_hook_trampoline(lua_State* L) {
    HookCall* call = static_cast<HookCall*>(lua_touserdata(L, 1));
    push_player_table(L, *call->record);
    const int table = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, call->ref);
    lua_pushvalue(L, table);
    lua_call(L, 1, 1);
    // A boolean true is required; a returned 1 or "yes" does not count as handled.
    call->handled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    ModPlayerRecord& r = *call->record;
    double v = 0;
    // The fields are written one by one, so a bad later field raises with earlier ones already
    // stored. The caller's saved copy of the record undoes that.
    if (mod_read_number(L, table, kHorizontal, &v)) r.horizontal_speed = static_cast<float>(v);
    if (mod_read_number(L, table, kVertical, &v)) r.vertical_speed = static_cast<float>(v);
    if (mod_read_number(L, table, kGravity, &v)) r.gravity = static_cast<float>(v);
    if (mod_read_number(L, table, kTerminal, &v)) r.terminal_velocity = static_cast<float>(v);
    // Truncates toward zero: -1.7 becomes -1.
    if (mod_read_number(L, table, kYaw, &v)) r.previous_yaw = static_cast<s32>(std::trunc(v));
    return 0;
}

// Leaves `enabled` and the Lua state alone; the `failed` flag is enough to make mods_call_hooks
// skip the entry, and mod_load clears it.
void disable(ModEntry* entry, const std::string& error) {
    entry->error = error;
    entry->failed = true;
    std::fprintf(stderr, "[mod:%s] disabled: %s\n", entry->name.c_str(), error.c_str());
    std::fflush(stderr);
}

}  // namespace

// The entry's address is bound into the closures as light user data, so the entry must stay at
// that address while the state lives.
void mod_publish_api(lua_State* L, ModEntry* entry) {
    lua_createtable(L, 0, 5);
    lua_pushinteger(L, 1);
    lua_setfield(L, -2, "api_version");
    lua_pushlightuserdata(L, entry);
    lua_pushcclosure(L, api_hook, 1);
    lua_setfield(L, -2, "hook");
    lua_pushlightuserdata(L, entry);
    lua_pushcclosure(L, api_log, 1);
    lua_setfield(L, -2, "log");
    lua_pushcfunction(L, api_hud_text);
    lua_setfield(L, -2, "hud_text");
    lua_createtable(L, 0, 4);
    for (const ActionAddress& a : kActions) {
        // Pushed as an integer while the player table's `action` is a float; Lua compares the two
        // by value, so == works in scripts.
        lua_pushinteger(L, a.address);
        lua_setfield(L, -2, a.key);
    }
    lua_setfield(L, -2, "actions");
    lua_setglobal(L, "vornax");
}

// Walks the mods in list order and each mod's hooks in registration order, so a hook sees what the
// earlier ones left in the record. The starting values of the writable fields are kept to tell at
// the end whether the chain changed anything.
bool mods_call_hooks(int event, ModPlayerRecord* record) {
    if (event < 0 || event >= kModEventCount) return false;
    const s32 yaw = record->previous_yaw;
    const float horizontal = record->horizontal_speed, vertical = record->vertical_speed,
                gravity = record->gravity, terminal = record->terminal_velocity;
    bool handled = false;
    for (const std::unique_ptr<ModEntry>& up : mods_list()) {
        ModEntry* entry = up.get();
        if (!entry->enabled || entry->failed || !entry->sandbox.state) continue;
        lua_State* L = entry->sandbox.state;
        const std::vector<int>& hooks = entry->hooks[event];
        for (std::size_t i = 0; i < hooks.size(); ++i) {
            const int top = lua_gettop(L);
            // Taken per hook, not per chain: a failing hook loses its own changes while those of
            // earlier hooks remain.
            const ModPlayerRecord before = *record;
            // Rearmed for every hook, so one hook's use does not shorten the next one's budget.
            lua_sandbox_arm(&entry->sandbox, kModHookBudget);
            HookCall call{record, hooks[i], false};
            lua_pushcfunction(L, mod_hook_trampoline);
            lua_pushlightuserdata(L, &call);
            const int status = lua_pcall(L, 1, 0, 0);
            std::string error;
            const bool spent = entry->sandbox.spent;  // caught inside the hook or not, it ends the mod
            if (status != LUA_OK) error = lua_sandbox_error_text(L, "Lua callback failed");
            if (spent) error = entry->sandbox.budget_message;
            lua_settop(L, top);
            if (status != LUA_OK || spent) {
                *record = before;
                disable(entry, error);
                // Skips this mod's remaining hooks; the next mod goes on from the restored record.
                break;
            }
            handled = handled || call.handled;
        }
    }
    // A NaN differs from everything (none gets here: a hook writing one fails).
    return handled || record->previous_yaw != yaw || !(record->horizontal_speed == horizontal) ||
           !(record->vertical_speed == vertical) || !(record->gravity == gravity) ||
           !(record->terminal_velocity == terminal);
}

// The flag is raised just around the hook calls, which is what lets api_hud_text refuse calls from
// other events. Lines are cleared first, so each pass starts empty.
std::vector<std::string> mods_run_hud_hooks(const ModPlayerRecord& record) {
    HudLines& h = hud();
    h.lines.clear();
    h.in_hud_hook = true;
    ModPlayerRecord copy = record;
    mods_call_hooks(kHookHud, &copy);
    h.in_hud_hook = false;
    return h.lines;
}

// The in-game overlay's call: the player's record with its position.
bool mods_run_hud_hooks(void* player, std::string lines[], int max_lines, int* count) {
    *count = 0;
    if (!player) return false;
    ModPlayerRecord record;
    player_hook_state_for_hud(static_cast<const Player*>(player), &record);
    const std::vector<std::string> got = mods_run_hud_hooks(record);
    for (const std::string& line : got) {
        // Lines beyond the caller's array are dropped.
        if (*count >= max_lines) break;
        lines[(*count)++] = line;
    }
    return *count > 0;
}
