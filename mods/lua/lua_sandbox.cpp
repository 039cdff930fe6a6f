// The sandboxed Lua state: the counting allocator, the instruction budget and
// the library set.
//
// Lua raises errors with longjmp: a function here that can raise keeps no
// object with a destructor alive across the call that raises.
#include "mods/lua/lua_sandbox.h"

#include <cstdlib>

#include "mods/lua/lua_library.h"

namespace {

// The hook fires at most this many instructions apart, so that work charged
// from C lowers what the next firing leaves.
constexpr int kHookSlice = 1000;
// One instruction of budget per this many bytes allocated.
constexpr std::size_t kBytesPerInstruction = 64;
// Text written out costs one instruction a byte: a budget writes at most that
// many bytes to the log.
constexpr std::size_t kPrintedBytesPerInstruction = 1;

LuaSandbox* sandbox_of(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<LuaSandbox*>(ud);
}

void budget_hook(lua_State* L, lua_Debug*);

void set_hook(LuaSandbox* box, int count) {
    box->armed = count;
    lua_sethook(box->state, budget_hook, LUA_MASKCOUNT, count);
}

void rearm(LuaSandbox* box) { set_hook(box, box->remaining < kHookSlice ? static_cast<int>(box->remaining) : kHookSlice); }

// Marks the budget spent: from now on the hook fires at every instruction.
void mark_spent(LuaSandbox* box) {
    box->spent = true;
    box->remaining = 0;
    if (box->armed != 1) set_hook(box, 1);
}

[[noreturn]] void raise_spent(lua_State* L, LuaSandbox* box) {
    mark_spent(box);
    // The message is anchored in the registry, so pushing it allocates nothing.
    lua_pushstring(L, box->budget_message);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void budget_hook(lua_State* L, lua_Debug*) {
    LuaSandbox* box = sandbox_of(L);
    if (!box->spent) {
        box->remaining -= box->armed;
        if (box->remaining > 0) {
            rearm(box);
            return;
        }
    }
    raise_spent(L, box);
}

// Every state's allocator. Frees always pass; a request that grows a block
// passes while it fits under the state's cap and the shared cap. A block Lua
// asks for afresh (null) has no old size: Lua passes its type there.
void* sandbox_alloc(void* ud, void* block, std::size_t old_size, std::size_t new_size) {
    LuaSandbox* box = static_cast<LuaSandbox*>(ud);
    const std::size_t held = block ? old_size : 0;
    auto lower = [](std::size_t& count, std::size_t by) { count = by > count ? 0 : count - by; };
    if (new_size == 0) {
        std::free(block);
        lower(box->bytes, held);
        if (box->shared) lower(*box->shared, held);
        return nullptr;
    }
    if (new_size <= held) {
        void* smaller = std::realloc(block, new_size);
        if (!smaller) return block;  // the larger block still serves
        lower(box->bytes, held - new_size);
        if (box->shared) lower(*box->shared, held - new_size);
        return smaller;
    }
    const std::size_t growth = new_size - held;
    if (box->bytes + growth > box->cap) return nullptr;
    if (box->shared && *box->shared + growth > box->shared_cap) return nullptr;
    void* bigger = std::realloc(block, new_size);
    if (!bigger) return nullptr;
    box->bytes += growth;
    if (box->shared) *box->shared += growth;
    // Allocation is work the count hook does not see: it is charged, and a
    // budget it spends raises at the next instruction.
    if (box->armed > 0 && !box->spent) {
        box->alloc_carry += growth;
        box->remaining -= static_cast<long long>(box->alloc_carry / kBytesPerInstruction);
        box->alloc_carry %= kBytesPerInstruction;
        if (box->remaining <= 0) mark_spent(box);
    }
    return bigger;
}

// print: charged for the text it writes, then the library's own.
int counted_print(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        std::size_t len = 0;
        luaL_tolstring(L, i, &len);
        lua_pop(L, 1);
        lua_sandbox_charge(L, static_cast<long long>(len / kPrintedBytesPerInstruction));
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 0);
    return 0;
}

// setmetatable without finalisers: Lua runs a __gc metamethod with hooks
// stopped, so no budget could end one that loops (at a collection, or when
// the state closes). A metatable that holds __gc when it is set is refused;
// one that gains __gc later never makes its object finalised.
int sandbox_setmetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        const bool finaliser = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (finaliser) return luaL_error(L, "__gc metamethods are not allowed");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall's message handler runs inside Lua's error raising: for an error that
// the budget hook raised, that is inside the hook, where Lua calls no hook, so
// a handler that loops would never be stopped. A spent budget therefore runs
// no handler (the error passes as it is); any other error runs the script's
// handler under the budget as usual.
int xpcall_handler(lua_State* L) {
    if (sandbox_of(L)->spent) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int xpcall_finish(lua_State* L, int status, lua_KContext extra) {
    if (status != LUA_OK && status != LUA_YIELD) {
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - static_cast<int>(extra);
}

// The base library's xpcall with the handler above around the script's.
int sandbox_xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, xpcall_handler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2);
    const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, xpcall_finish);
    return xpcall_finish(L, status, 2);
}

int open_libraries(lua_State* L) {
    const LuaSandboxKind kind = static_cast<LuaSandboxKind>(lua_tointeger(L, 1));
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
    lua_settop(L, 1);
    static const char* const kRemoved[] = {"dofile", "loadfile", "load"};
    for (const char* name : kRemoved) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    if (kind == LuaSandboxKind::mod) {
        lua_pushnil(L);
        lua_setglobal(L, "collectgarbage");
        lua_pushnil(L);
        lua_setglobal(L, "print");
        lua_getglobal(L, LUA_MATHLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "random");
        lua_pushnil(L);
        lua_setfield(L, -2, "randomseed");
        lua_pop(L, 1);
    } else {
        lua_getglobal(L, "print");
        lua_pushcclosure(L, counted_print, 1);
        lua_setglobal(L, "print");
    }
    lua_pushcfunction(L, sandbox_xpcall);
    lua_setglobal(L, "xpcall");
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, sandbox_setmetatable, 1);
    lua_setglobal(L, "setmetatable");
    lua_sandbox_install_counted(L);
    return 0;
}

}  // namespace

lua_State* lua_sandbox_new_state(LuaSandbox* box) {
    box->bytes = 0;
    box->armed = 0;
    box->remaining = 0;
    box->spent = false;
    box->alloc_carry = 0;
    lua_State* L = lua_newstate(sandbox_alloc, box);
    box->state = L;
    if (!L) return nullptr;
    // The budget's message, kept in the registry for raising without memory.
    if (!lua_checkstack(L, 2)) {
        lua_sandbox_close(box);
        return nullptr;
    }
    lua_pushcfunction(L, [](lua_State* S) -> int {
        lua_pushstring(S, static_cast<const char*>(lua_touserdata(S, 1)));
        lua_setfield(S, LUA_REGISTRYINDEX, "vornax.budget_message");
        return 0;
    });
    lua_pushlightuserdata(L, const_cast<char*>(box->budget_message));
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        lua_sandbox_close(box);
        return nullptr;
    }
    return L;
}

void lua_sandbox_close(LuaSandbox* box) {
    if (!box->state) return;
    // Finalisers run on closing: a spent budget keeps stopping them.
    lua_close(box->state);
    box->state = nullptr;
    box->armed = 0;
}

void lua_sandbox_arm(LuaSandbox* box, long long instructions) {
    box->spent = false;
    box->remaining = instructions > 0 ? instructions : 1;
    rearm(box);
}

void lua_sandbox_charge(lua_State* L, long long work) {
    LuaSandbox* box = sandbox_of(L);
    if (box->armed <= 0) return;
    if (box->spent) raise_spent(L, box);
    box->remaining -= work;
    if (box->remaining <= 0) raise_spent(L, box);
}

void lua_sandbox_open_libraries(lua_State* L, LuaSandboxKind kind) {
    lua_pushcfunction(L, open_libraries);
    lua_pushinteger(L, static_cast<lua_Integer>(kind));
    lua_call(L, 1, 0);
}

int lua_sandbox_load_text(lua_State* L, const char* text, std::size_t size, const char* chunk_name) {
    return luaL_loadbufferx(L, text, size, chunk_name, "t");
}

std::string lua_sandbox_error_text(lua_State* L, const char* fallback) {
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        return std::string(s, n);
    }
    return fallback;
}
