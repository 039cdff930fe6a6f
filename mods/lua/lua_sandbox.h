// mods/lua: the sandboxed Lua states that gameplay mods and resource packs run
// in, and the mod host that finds, selects and loads the mods. Calls the Lua
// library, the platform layer and host/settings.
//
// A sandbox is one Lua state with its account: a counting allocator with a cap
// of its own (and, for mods, one shared by all of them), and an instruction
// budget. The budget also pays for the work C functions do out of the count
// hook's sight: every step of the string library's pattern matcher, the
// copies of string.rep, the moves of table.move, the bytes print writes and every 64 bytes
// allocated.
// Once a budget is spent the hook raises at every instruction, so no pcall in
// the script can outlive it; the host's own protected call returns with an
// error and the host asks `spent`.
//
// Start: lua_sandbox_new_state, then lua_sandbox_arm before running scripts.
// Stop: lua_sandbox_close. State: the sandbox record, owned by its caller
// (a mod entry or a pack load), which is the allocator's user value; the
// state runs on the thread that made it, and no state is shared.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

struct LuaSandbox {
    // Memory: what this state holds and may hold; `shared`, when set, is the
    // count of every state of the same kind, held under `shared_cap`.
    std::size_t bytes = 0;
    std::size_t cap = 0;
    std::size_t* shared = nullptr;
    std::size_t shared_cap = 0;
    // The instruction budget: what is left, the count the hook fires after,
    // and whether the budget ran out since it was armed. 0 armed: no budget.
    long long remaining = 0;
    int armed = 0;
    bool spent = false;
    std::size_t alloc_carry = 0;  // bytes allocated not yet charged
    // The error text a spent budget raises (kept alive in the registry, so
    // raising it never needs memory).
    const char* budget_message = "instruction budget exceeded";
    lua_State* state = nullptr;
};

// Makes the state (none when the allocator refuses). The box must outlive it.
lua_State* lua_sandbox_new_state(LuaSandbox* box);
void lua_sandbox_close(LuaSandbox* box);

// Gives the state a budget of `instructions` from now on (and clears `spent`).
void lua_sandbox_arm(LuaSandbox* box, long long instructions);
// Charges work done in C to the running state's budget; raises the budget's
// error when that spends it. Only inside a protected call.
void lua_sandbox_charge(lua_State* L, long long work);

// The libraries a state gets: base (as _G), table, string, math and utf8, with
// dofile, loadfile and load removed; a mod also loses print, collectgarbage
// and math.random/randomseed. The pattern functions, string.rep and table.move
// are the counted ones. Raises on memory exhaustion: run it protected.
enum class LuaSandboxKind { mod, pack };
void lua_sandbox_open_libraries(lua_State* L, LuaSandboxKind kind);

// Loads a chunk as text only (a precompiled chunk is refused), protected.
int lua_sandbox_load_text(lua_State* L, const char* text, std::size_t size, const char* chunk_name);

// The error value at the top of the stack as text, or `fallback` when it is
// not a string.
std::string lua_sandbox_error_text(lua_State* L, const char* fallback);

// The counted pattern functions (string.find, match, gmatch, gsub), string.rep
// and table.move, put in place of the library's own (lua_patterns.cpp).
void lua_sandbox_install_counted(lua_State* L);
