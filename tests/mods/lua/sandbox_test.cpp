// The sandbox's counted pattern functions answer as the Lua library's own do:
// the same script over a table of subjects and patterns runs in a plain state
// (the library's functions) and in a sandbox (the counted copies), and the two
// transcripts must be equal.
#include <gtest/gtest.h>

#include <string>

#include "mods/lua/lua_library.h"
#include "mods/lua/lua_sandbox.h"

namespace {

// Runs one Lua script twice and compares the text it returns, then checks separately how a spent
// budget ends a script. The script wraps its calls in pcall and writes each result with its type,
// so error messages are compared as well as values. Both tests prepare the sandbox in the same
// order: fill in the LuaSandbox, create the state, open the libraries through a protected call,
// arm the budget, run, close. The LuaSandbox is declared outside the state and outlives it, so its
// counters can still be read after the close.
const char* const kTranscript = R"lua(
local cases = {
  {"hello world from Lua", "%a+"}, {"2024-06-01", "(%d+)-(%d+)-(%d+)"}, {"abcabc", "^abc"}, {"abcabc", "abc$"},
  {"x(a(b)c)y(z", "%b()"}, {"THE (quick) fox", "%f[%a]%a+"}, {"  a b  c ", "[^%s]+"}, {"a]b-c]", "[a-c%]]+"},
  {"aaab  c", "(a*(.)%w(%s*))"}, {"abc", "()"}, {"abc", "%"}, {"abc", "[a"}, {"abc", "(()"}, {"abc", "%1"},
  {"abab", "(ab)%1"}, {"aaab", ".-b"}, {"ab b", "a?b"}, {"xxx", "x*"}, {"abc", ""}, {"", ""}, {"", "a*"},
  {"az-AZ", "[%a-z]+"}, {"a,b;c", "%g%p"}, {"a\0b\0c", "%z"}, {"a\0b", "\0"}, {"one two", "(%w+) (%w+)"},
  {"key = value", "^(%w+)%s*=%s*(%w+)$"}, {"1.5e3 and 2", "[%d%.e]+"}, {"((()))", "%b()"}, {"aXbXc", "X"},
  {"THE END", "%u+"}, {"tab\there", "%c"}, {"x=1, y=2", "(%w+)=(%w+)"}, {"ba", "%f[%l]"}, {"abc", "[]"},
  {"abc", "[^]"}, {"abc", "%b"}, {"abc", "%f"}, {"abc", "(a)(b)(c)(.?)"}, {"hello", "(h)(e)(l)(l)(o)()"},
  {"aaa", "a-"}, {"aaa", "a-$"}, {"caaab", "ca+b"}, {"a.b", "%."}, {"a+b", "a+b"}, {"^x", "%^x"},
}
local function ser(...)
  local t = table.pack(...)
  local o = {}
  for i = 1, t.n do o[i] = type(t[i]) .. ":" .. (type(t[i]) == "table" and "" or tostring(t[i])) end
  return table.concat(o, ",")
end
local out = {}
for _, c in ipairs(cases) do
  local s, p = c[1], c[2]
  out[#out + 1] = ser(pcall(string.find, s, p))
  out[#out + 1] = ser(pcall(string.find, s, p, 2))
  out[#out + 1] = ser(pcall(string.find, s, p, -3))
  out[#out + 1] = ser(pcall(string.find, s, p, 1, true))
  out[#out + 1] = ser(pcall(string.match, s, p))
  out[#out + 1] = ser(pcall(string.match, s, p, 3))
  out[#out + 1] = ser(pcall(string.gsub, s, p, "<%0>"))
  out[#out + 1] = ser(pcall(string.gsub, s, p, "[%1]", 2))
  out[#out + 1] = ser(pcall(string.gsub, s, p, function(...) return select("#", ...) end))
  out[#out + 1] = ser(pcall(string.gsub, s, p, {a = "A", hello = false}))
  out[#out + 1] = ser(pcall(function()
    local acc = {}
    for a, b in string.gmatch(s, p) do acc[#acc + 1] = tostring(a) .. "|" .. tostring(b) end
    return table.concat(acc, ";")
  end))
  out[#out + 1] = ser(pcall(function()
    local acc = {}
    for a in string.gmatch(s, p, 2) do acc[#acc + 1] = tostring(a) end
    return table.concat(acc, ";")
  end))
end
out[#out + 1] = ser(pcall(string.rep, "ab", 3, "-"))
out[#out + 1] = ser(pcall(string.rep, "ab", 0))
out[#out + 1] = ser(pcall(string.rep, "ab", -1, "x"))
out[#out + 1] = ser(pcall(string.rep))
out[#out + 1] = ser(pcall(string.rep, "x", 2, {}))
out[#out + 1] = ser(pcall(string.rep, "x", 1.5))
out[#out + 1] = ser(pcall(string.rep, "xy", math.maxinteger // 2))
out[#out + 1] = ser(pcall(table.move, {}, "a", 1, 1))
local t = table.move({1, 2, 3, 4}, 2, 4, 1)
out[#out + 1] = ser(t[1], t[2], t[3], t[4])
out[#out + 1] = ser(pcall(table.move, {}, 1, math.maxinteger, 2))
out[#out + 1] = ser(pcall(table.move, {}, -1, math.maxinteger, 2))
out[#out + 1] = ser(pcall(table.move, {}, 1, 0, 2))
out[#out + 1] = ser(pcall(table.move, {1}, 1, 1, 3, {}))
out[#out + 1] = ser(("%s"):rep(2))
return table.concat(out, "\n")
)lua";

// Both states go through this one function, so a difference in the text can come only from the
// state. A failure comes back as text starting with "error: ", which the caller must look for.
std::string run(lua_State* L) {
    // A failed load and a failed call both leave their message on top of the stack, so one return
    // serves both.
    if (luaL_loadstring(L, kTranscript) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        return std::string("error: ") + lua_tostring(L, -1);
    // The length is asked for because some subjects hold zero bytes, such as "a\0b", and gsub
    // returns them inside its result. The copy also lets the caller close the state, which frees
    // Lua's own string.
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    return std::string(s, n);
}

// Written as a C function so that the libraries open inside lua_pcall: an error raised on the way
// becomes a status the test can assert on, not a panic that ends the program.
int open_mod_libraries(lua_State* L) {
    lua_sandbox_open_libraries(L, LuaSandboxKind::mod);
    return 0;
}

TEST(Sandbox, TheCountedPatternFunctionsAnswerAsTheLibrarysOwn) {
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const std::string expected = run(plain);
    lua_close(plain);

    LuaSandbox box;
    box.cap = 64u << 20;
    lua_State* L = lua_sandbox_new_state(&box);
    ASSERT_NE(L, nullptr);
    lua_pushcfunction(L, open_mod_libraries);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    // The budget has to cover the whole transcript. If it ran out, the two texts would differ for
    // a reason that has nothing to do with patterns, hence the check of spent right after the run.
    lua_sandbox_arm(&box, 100000000);
    const std::string got = run(L);
    EXPECT_FALSE(box.spent);
    lua_sandbox_close(&box);
    // Read after the close: a count that is not back at zero means memory was taken and not given
    // back.
    EXPECT_EQ(box.bytes, 0u);

    // Two states failing in the same way would give equal strings, so equality alone could pass
    // without comparing anything. This check and the minimum length make sure a real transcript is
    // there.
    ASSERT_EQ(expected.rfind("error: ", 0), std::string::npos) << expected;
    EXPECT_GT(expected.size(), 4000u);
    EXPECT_EQ(got, expected);
}

// A budget spent inside a pattern raises the budget's own message, without a
// position, and keeps raising whatever the script catches.
TEST(Sandbox, ASpentBudgetRaisesUntilTheHostsCallReturns) {
    LuaSandbox box;
    box.cap = 16u << 20;
    box.budget_message = "test budget spent";
    lua_State* L = lua_sandbox_new_state(&box);
    ASSERT_NE(L, nullptr);
    lua_pushcfunction(L, open_mod_libraries);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    lua_sandbox_arm(&box, 200000);
    // With no 'b' in the subject, the lazy items try position after position; two of them over
    // 20000 characters already make about 200000000 pairs, far above the budget of 200000. So the
    // first find spends it, inside a pcall.
    const char* script =
        "local caught = 0\n"
        "for i = 1, 10 do\n"
        "  local ok, e = pcall(string.find, ('a'):rep(20000), '.-.-.-b')\n"
        "  if not ok then caught = caught + 1 end\n"
        "end\n"
        "done = caught\n";
    ASSERT_EQ(luaL_loadstring(L, script), LUA_OK);
    // Each find has its own pcall, yet the outer call must fail too: the error comes again once
    // the loop goes on.
    EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "test budget spent");
    EXPECT_TRUE(box.spent);
    lua_pop(L, 1);
    // The global is set by the script's last line, so nil shows that the script did not get there
    // with its caught errors.
    lua_getglobal(L, "done");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // A new budget lets the state run again.
    lua_sandbox_arm(&box, 200000);
    ASSERT_EQ(luaL_loadstring(L, "done = 1"), LUA_OK);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    // The flag was true before the second arming, so arming must clear it as well as refill the
    // budget.
    EXPECT_FALSE(box.spent);
    lua_sandbox_close(&box);
}

}  // namespace
