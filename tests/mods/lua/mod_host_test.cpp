// The mod host: the mods folder's scan rules, the selection file, the header
// lines, the script gathering and its caps, the memory caps, and the table of
// hostile mods, each of which must end within its budget and fail only itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mods/lua/lua_library.h"

#include "mods/lua/mod_api_services.h"
#include "mods/lua/mod_host.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

// Looks a mod up by its folder or file name, such as "good-after" or "a.lua", and gives null when
// the scan kept no such mod. The pointer is borrowed from the smart pointer in the host's list, so
// look the mod up again after another init instead of holding on to it.
const ModEntry* find_mod(const std::string& name) {
    for (const auto& e : mods_list())
        if (e->name == name) return e.get();
    return nullptr;
}

// Runs mods_init and returns its error text, with the success flag going to `ok` when the caller
// passes one. The host keeps one list for the whole process, and each call scans the given folder
// anew, so a test must have its files in place before calling this. `movement` matters in the
// tests where no enabled.txt exists yet.
std::string init(const std::string& folder, int movement = 0, bool* ok = nullptr) {
    std::string error;
    const bool r = mods_init(folder.c_str(), movement, &error);
    if (ok) *ok = r;
    return error;
}

// A precompiled chunk, as string.dump writes one.
std::string binary_chunk() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "return string.dump(function() x = 1 end)");
    std::size_t n = 0;
    // The length has to come from Lua: a dumped chunk may contain zero bytes, and building the
    // string from the pointer alone would cut it at the first one.
    const char* s = lua_tolstring(L, -1, &n);
    // The bytes belong to the Lua state, so they are copied out before lua_close frees them.
    std::string out(s, n);
    lua_close(L);
    return out;
}

// One script that must fail. The name becomes the folder "h-" plus name, so it has to be unique
// and valid in a path. The script is a std::string because the binary chunk can hold zero bytes,
// while `error` is matched as a substring of the mod's error.
struct Hostile {
    const char* name;
    std::string script;
    const char* error;  // what the mod's error holds
};

// Builds the table afresh on each call; the test below calls it twice and relies on equal names.
// The pcall rows check that a script cannot swallow the budget error and carry on. "rep-memory"
// asks for 16 * 400000 = 6400000 bytes, more than the 4194304 of one mod. "rep-memory-pcall" takes
// 960000 bytes at a time and catches each failed allocation, so it is the instruction budget that
// ends it.
std::vector<Hostile> hostile_table() {
    return {
        {"endless", "while true do end", "mod exceeded its instruction budget"},
        {"in-pcall", "while true do pcall(function() while true do end end) end", "mod exceeded its instruction budget"},
        {"nested", "local function spin() while true do end end\n"
                   "while true do xpcall(function() pcall(spin) end, function(e) while true do end end) end",
         "mod exceeded its instruction budget"},
        {"caught-once", "pcall(function() while true do end end)\nok_after = true\n",
         "mod exceeded its instruction budget"},
        {"pattern", "string.find(('a'):rep(100000), '.-.-.-.-b')", "mod exceeded its instruction budget"},
        {"pattern-pcall", "local s = ('a'):rep(100000)\nwhile true do pcall(string.find, s, '.-.-.-.-b') end",
         "mod exceeded its instruction budget"},
        {"gsub", "local s = ('a'):rep(50000)\nlocal n = select(2, s:gsub('.-.-.-b', ''))",
         "mod exceeded its instruction budget"},
        {"gmatch", "for w in (('a'):rep(50000)):gmatch('.-.-.-b') do end", "mod exceeded its instruction budget"},
        {"plain-find", "local s = ('a'):rep(200000)\nlocal p = ('a'):rep(5000) .. 'b'\nlocal r = s:find(p, 1, true)",
         "mod exceeded its instruction budget"},
        {"rep-empty", "local s = (''):rep(math.maxinteger)", "mod exceeded its instruction budget"},
        {"rep-memory", "local s = ('0123456789abcdef'):rep(400000)", "not enough memory"},
        {"rep-memory-pcall", "local t = {}\nwhile true do pcall(function() t[#t + 1] = ('0123456789abcdef'):rep(60000) end) end",
         "mod exceeded its instruction budget"},
        {"move-nils", "table.move({}, 1, math.maxinteger - 2, 2)", "mod exceeded its instruction budget"},
        {"binary", binary_chunk(), "attempt to load a binary chunk"},
        {"io", "io.write('x')", "global 'io'"},
        {"os", "os.exit(3)", "global 'os'"},
        {"load", "load('return 1')()", "global 'load'"},
        {"dofile", "dofile('x.lua')", "global 'dofile'"},
        {"require", "require('os')", "global 'require'"},
        {"random", "local r = math.random(6)", "field 'random'"},
        {"error-table", "error({})", "Lua initialization failed"},
        // Lua runs finalisers with hooks stopped: none may be set.
        {"finaliser", "setmetatable({}, {__gc = function() while true do end end})\nkept = {}\n",
         "__gc metamethods are not allowed"},
        {"handler-loops", "xpcall(function() error('x') end, function(e) while true do end end)",
         "mod exceeded its instruction budget"},
    };
}

// Loads the hostile mods together with two good ones in a single init, so a failure that leaked
// out of its own mod would show up in the good ones.
TEST(ModHost, EveryHostileModFailsAloneWithinItsBudget) {
    TempDir dir;
    std::string enabled = "good-before.lua\ngood-after\n";
    dir.write("mods/good-before.lua", "-- name: Before\nbefore = true\n");
    dir.write("mods/good-after/main.lua", "-- name: After\nafter = 1\n");
    for (const Hostile& h : hostile_table()) {
        dir.write(std::string("mods/h-") + h.name + "/main.lua", h.script);
        // The selection file holds one mod per line: the folder name for a folder mod, the file
        // name with ".lua" for a single file.
        enabled += std::string("h-") + h.name + "\n";
    }
    dir.write("mods/enabled.txt", enabled);
    bool ok = true;
    const std::string error = init(dir.file("mods"), 0, &ok);
    // A failing mod makes the whole init return false, even though the good mods have loaded.
    EXPECT_FALSE(ok);
    for (const Hostile& h : hostile_table()) {
        SCOPED_TRACE(h.name);
        const ModEntry* e = find_mod(std::string("h-") + h.name);
        ASSERT_NE(e, nullptr);
        // Failing doesn't switch a mod off: it stays selected, is marked failed, and has its Lua
        // state closed.
        EXPECT_TRUE(e->enabled);
        EXPECT_TRUE(e->failed);
        EXPECT_EQ(e->sandbox.state, nullptr);
        EXPECT_NE(e->error.find(h.error), std::string::npos) << e->error;
        // The text from init gathers the errors of the failed mods, each introduced by the mod's
        // name and a colon.
        EXPECT_NE(error.find(std::string("h-") + h.name + ": "), std::string::npos);
    }
    for (const char* good : {"good-before.lua", "good-after"}) {
        const ModEntry* e = find_mod(good);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->failed) << e->error;
        EXPECT_NE(e->sandbox.state, nullptr);
    }
    // The budget message comes without a script position.
    EXPECT_EQ(find_mod("h-endless")->error, "mod exceeded its instruction budget");
}

// With no selection file present, the movement argument decides whether zumel-movement starts
// switched on. Both values are tried, each in a fresh folder.
TEST(ModHost, AnEmptyFolderGetsTheBuiltInModsAndASelection) {
    for (int movement : {0, 1}) {
        TempDir dir;
        // Neither "deep" nor "deep/mods" has been made, so init has to create the parent folders
        // too.
        const std::string folder = dir.file("deep/mods");
        bool ok = false;
        EXPECT_EQ(init(folder, movement, &ok), "");
        EXPECT_TRUE(ok);
        EXPECT_EQ(dir.read("deep/mods/zumel-movement/main.lua"), mod_builtin_script("zumel-movement"));
        EXPECT_EQ(dir.read("deep/mods/speed-coordinates/main.lua"), mod_builtin_script("speed-coordinates"));
        ASSERT_EQ(mods_count(), 2);
        // Mods are listed in name order, which puts speed-coordinates at index 0 and
        // zumel-movement at index 1.
        EXPECT_EQ(mods_get_info(0).name, "speed-coordinates");
        EXPECT_EQ(mods_get_info(0).display_name, "Speed & Coordinates");
        EXPECT_EQ(mods_get_info(1).name, "zumel-movement");
        EXPECT_FALSE(mods_get_info(0).enabled);
        EXPECT_EQ(mods_get_info(1).enabled, movement == 1);
        EXPECT_EQ(dir.read("deep/mods/enabled.txt"), movement ? "zumel-movement\n" : "");
    }
}

// An existing main.lua of a built-in mod is left alone, and its own header supplies the display
// name. The missing speed-coordinates is still added, which is why the edited mod sits at index 1.
TEST(ModHost, AnEditedBuiltInModIsNeverOverwritten) {
    TempDir dir;
    dir.write("mods/zumel-movement/main.lua", "-- name: Mine\n");
    init(dir.file("mods"));
    EXPECT_EQ(dir.read("mods/zumel-movement/main.lua"), "-- name: Mine\n");
    EXPECT_EQ(mods_get_info(1).display_name, "Mine");
}

TEST(ModHost, ASelectionNamingNoModLeavesEveryModOffAndIsKept) {
    TempDir dir;
    dir.write("mods/enabled.txt", "nothing-here\r\n\n");
    dir.write("mods/a.lua", "x = 1\n");
    // Movement is 1 here, yet zumel-movement stays off: an existing selection file outranks the
    // argument, even when it names no known mod. The unknown name isn't reported as an error
    // either.
    EXPECT_EQ(init(dir.file("mods"), 1), "");
    for (int i = 0; i < mods_count(); ++i) EXPECT_FALSE(mods_get_info(i).enabled) << mods_get_info(i).name;
    // Compared byte for byte, so init may not tidy line endings or drop unknown names.
    EXPECT_EQ(dir.read("mods/enabled.txt"), "nothing-here\r\n\n");
    // One trailing carriage return is dropped when matching.
    dir.write("mods/enabled.txt", "a.lua\r\n");
    EXPECT_EQ(init(dir.file("mods")), "");
    EXPECT_TRUE(mods_get_info(0).enabled);
    EXPECT_EQ(mods_get_info(0).name, "a.lua");
}

// Sets candidates that must be skipped beside ones that must be kept, then compares the full list,
// which checks the order as well.
TEST(ModHost, TheScanRules) {
    TempDir dir;
    dir.write("mods/enabled.txt", "");
    dir.write("mods/off_hidden/main.lua", "x = 1\n");
    dir.write("mods/no-main/other.lua", "x = 1\n");
    // A folder called main.lua doesn't count as a main script, so its parent isn't a mod.
    fs::create_directories(dir.file("mods/main-is-folder/main.lua"));
    dir.write("mods/upper.LUA", "x = 1\n");
    // 81 letters plus ".lua" make 85 bytes, over the limit of 80 that the next name meets exactly.
    dir.write("mods/" + std::string(81, 'n') + ".lua", "x = 1\n");
    dir.write("mods/" + std::string(76, 'k') + ".lua", "x = 1\n");  // 80 bytes with ".lua"
    dir.write("mods/target/main.lua", "x = 1\n");
    // A linked mod folder is accepted, unlike a linked script inside a mod, which
    // ALinkedScriptIsRefused covers.
    fs::create_directory_symlink(dir.file("mods/target"), dir.file("mods/linked"));
    init(dir.file("mods"));
    std::vector<std::string> names;
    for (int i = 0; i < mods_count(); ++i) names.push_back(mods_get_info(i).name);
    const std::vector<std::string> expected = {std::string(76, 'k') + ".lua", "linked", "speed-coordinates", "target",
                                               "zumel-movement"};
    EXPECT_EQ(names, expected);
    // An index outside the list, too high or negative, yields a blank, disabled entry, so callers
    // needn't check the range first.
    EXPECT_EQ(mods_get_info(99).name, "");
    EXPECT_FALSE(mods_get_info(-1).enabled);
}

TEST(ModHost, The49thModIsRefusedAndTheFirst48Stay) {
    TempDir dir;
    dir.write("mods/enabled.txt", "m00.lua\n");
    for (int i = 0; i < 47; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "mods/m%02d.lua", i);
        dir.write(name, "x = 1\n");
    }
    // 47 files and the two built-in folders: 49 candidates.
    bool ok = true;
    // Going over the cap makes init return false with a message, but it doesn't stop the load:
    // m00.lua is still enabled and runs.
    const std::string error = init(dir.file("mods"), 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mods_count(), 48);
    EXPECT_EQ(error, "Too many mods (maximum 48)\n");
    EXPECT_TRUE(mods_get_info(0).enabled);
    EXPECT_FALSE(mods_get_info(0).failed);
}

// Tests each cap at its exact limit and one step past it.
TEST(ModHost, ScriptSizeAndFileCountCaps) {
    TempDir dir;
    dir.write("mods/enabled.txt", "exact.lua\nthirty-two\nthirty-three\n");
    // 2 + 1048573 + 1 = 1048576 bytes, exactly 1 MiB; over.lua below has one byte more.
    dir.write("mods/exact.lua", "--" + std::string(1048576 - 3, 'x') + "\n");
    dir.write("mods/over.lua", "--" + std::string(1048576 - 2, 'x') + "\n");
    // 31 parts and main.lua make 32 files, the most allowed. The folder after it has 32 parts and
    // main.lua, so 33.
    for (int i = 0; i < 31; ++i) dir.write("mods/thirty-two/f" + std::to_string(i) + ".lua", "n = (n or 0) + 1\n");
    dir.write("mods/thirty-two/main.lua", "n = 0\n");
    for (int i = 0; i < 32; ++i) dir.write("mods/thirty-three/f" + std::to_string(i) + ".lua", "x = 1\n");
    dir.write("mods/thirty-three/main.lua", "x = 0\n");
    const std::string error = init(dir.file("mods"));
    // over.lua isn't in the selection, so its size is checked even for a mod that is off. It gets
    // no list entry, whereas the mod with too many files keeps its entry and carries the error
    // there.
    EXPECT_NE(error.find(dir.file("mods/over.lua") + ": script exceeds 1 MiB\n"), std::string::npos) << error;
    EXPECT_EQ(find_mod("over.lua"), nullptr);
    ASSERT_NE(find_mod("exact.lua"), nullptr);
    EXPECT_FALSE(find_mod("exact.lua")->failed) << find_mod("exact.lua")->error;
    ASSERT_NE(find_mod("thirty-two"), nullptr);
    EXPECT_FALSE(find_mod("thirty-two")->failed) << find_mod("thirty-two")->error;
    EXPECT_EQ(find_mod("thirty-three")->error, "Mod exceeds 32 Lua files");
}

// The files of a mod share their globals, so `seen` records the run order: 'm' from main, then
// 'ma', then 'mab', which c.lua checks. Had a part run before main.lua, joining to a nil `seen`
// would raise an error. The text file would fail the mod if it were gathered.
TEST(ModHost, ScriptsRunMainFirstThenTheOthersInPathOrder) {
    TempDir dir;
    dir.write("mods/enabled.txt", "order\n");
    dir.write("mods/order/main.lua", "seen = 'm'\n");
    dir.write("mods/order/b.lua", "seen = seen .. 'b'\n");
    dir.write("mods/order/a.lua", "seen = seen .. 'a'\n");
    dir.write("mods/order/c.lua", "if seen ~= 'mab' then error('order ' .. seen) end\n");
    dir.write("mods/order/notes.txt", "error('not a script')\n");
    EXPECT_EQ(init(dir.file("mods")), "");
    EXPECT_FALSE(find_mod("order")->failed) << find_mod("order")->error;
}

TEST(ModHost, ALinkedScriptIsRefused) {
    TempDir dir;
    dir.write("mods/enabled.txt", "linked-part\n");
    dir.write("elsewhere.lua", "x = 1\n");
    dir.write("mods/linked-part/main.lua", "x = 0\n");
    // The main script is a regular file, so one linked part is enough to fail the mod.
    fs::create_symlink(dir.file("elsewhere.lua"), dir.file("mods/linked-part/part.lua"));
    init(dir.file("mods"));
    EXPECT_EQ(find_mod("linked-part")->error, "Mod scripts must be regular files");
}

// The headers are read although the selection is empty, so a mod needn't run to show its name and
// description.
TEST(ModHost, HeaderLines) {
    TempDir dir;
    dir.write("mods/enabled.txt", "");
    // Exactly one blank may stand between the dashes and the key, so the first line is ignored.
    // Blanks and tabs before the value are dropped, while those after it are kept.
    dir.write("mods/two-blanks.lua", "--  name: Wrong\n-- name:\t  Right Name  \n-- description: first\n");
    // The last of several description lines wins. A name line with no value gives an empty display
    // name, not the file name.
    dir.write("mods/later.lua", "-- description: one\n-- description: two\n-- name:   \n");
    std::string late = "";
    for (int i = 0; i < 32; ++i) late += "-- filler\n";
    late += "-- name: Too Late\n";
    dir.write("mods/late.lua", late);
    // Values are cut to 240 bytes.
    dir.write("mods/long.lua", "-- name: " + std::string(300, 'L') + "\n");
    init(dir.file("mods"));
    EXPECT_EQ(find_mod("two-blanks.lua")->display_name, "Right Name  ");
    EXPECT_EQ(find_mod("two-blanks.lua")->description, "first");
    EXPECT_EQ(find_mod("later.lua")->description, "two");
    EXPECT_EQ(find_mod("later.lua")->display_name, "");
    EXPECT_EQ(find_mod("late.lua")->display_name, "late.lua");
    EXPECT_EQ(find_mod("long.lua")->display_name, std::string(240, 'L'));
}

// The folder itself becomes a mod named after its last path part, here "mymods", and its other
// scripts run as parts: main.lua sets total to 1 and extra.lua raises it to 2.
TEST(ModHost, AMainScriptInTheModsFolderTakesTheFolderItself) {
    TempDir dir;
    dir.write("mymods/enabled.txt", "mymods\n");
    dir.write("mymods/main.lua", "total = 1\n");
    dir.write("mymods/extra.lua", "total = total + 1\nif total ~= 2 then error('extra not run') end\n");
    init(dir.file("mymods"));
    const ModEntry* e = find_mod("mymods");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->failed) << e->error;
    // The other file is a single-file mod of its own as well, and off.
    ASSERT_NE(find_mod("extra.lua"), nullptr);
    EXPECT_FALSE(find_mod("extra.lua")->enabled);
}

// Follows mods_set_enabled through a script that won't compile, a good switch, a bad index, a
// failed save and a switch off. The steps build on each other, since the selection file and the
// host's list carry over.
TEST(ModHost, SwitchingAModOnAndOff) {
    TempDir dir;
    dir.write("mods/enabled.txt", "");
    dir.write("mods/broken.lua", "this is not lua\n");
    dir.write("mods/fine.lua", "x = 1\n");
    init(dir.file("mods"));
    // Positions in name order: both files sort ahead of the built-in mods.
    const int broken = 0, fine = 1;
    ASSERT_EQ(mods_get_info(broken).name, "broken.lua");
    std::string error;
    // Switching on loads the script at once, so the syntax error comes back from this very call
    // and the mod stays off.
    EXPECT_FALSE(mods_set_enabled(broken, true, &error));
    EXPECT_NE(error.find("broken.lua:1:"), std::string::npos) << error;
    EXPECT_FALSE(mods_get_info(broken).enabled);
    EXPECT_TRUE(mods_set_enabled(fine, true, &error)) << error;
    // A successful switch writes the selection straight away, without a separate save call.
    EXPECT_EQ(dir.read("mods/enabled.txt"), "fine.lua\n");
    EXPECT_NE(find_mod("fine.lua")->sandbox.state, nullptr);
    EXPECT_FALSE(mods_set_enabled(99, true, &error));
    EXPECT_EQ(error, "Unknown mod");
    // A save that cannot happen puts the switch back.
    fs::create_directory(dir.file("mods/enabled.txt.tmp"));
    // The folder made at enabled.txt.tmp occupies that path and makes the save fail. The mod has
    // to read as enabled afterwards, in step with the file on disk.
    EXPECT_FALSE(mods_set_enabled(fine, false, &error));
    EXPECT_EQ(error, "Cannot save mod selection");
    EXPECT_TRUE(mods_get_info(fine).enabled);
    fs::remove(dir.file("mods/enabled.txt.tmp"));
    EXPECT_TRUE(mods_set_enabled(fine, false, &error));
    // Switching off closes the mod's Lua state as well as removing its line from the selection.
    EXPECT_EQ(find_mod("fine.lua")->sandbox.state, nullptr);
    EXPECT_EQ(dir.read("mods/enabled.txt"), "");
}

// The selection names just the 24 big mods, so the built-in ones stay off and the loop below skips
// them.
TEST(ModHost, MemoryCapsPerModAndForAll) {
    TempDir dir;
    std::string enabled;
    // 1.6 MB held each (twice that while string.rep builds it): under the 4 MiB
    // of one mod, but twenty-four pass the 32 MiB of all.
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "big%02d", i);
        dir.write(std::string("mods/") + name + "/main.lua", "held = ('0123456789abcdef'):rep(100000)\n");
        enabled += std::string(name) + "\n";
    }
    dir.write("mods/enabled.txt", enabled);
    init(dir.file("mods"));
    int loaded = 0, out_of_memory = 0;
    for (const auto& e : mods_list()) {
        if (!e->enabled) continue;
        if (!e->failed) ++loaded;
        else if (e->error.find("not enough memory") != std::string::npos) ++out_of_memory;
        // Checked for failed mods too: an allocation that was refused must not remain in the
        // count.
        EXPECT_LE(e->sandbox.bytes, kModStateCap);
    }
    // 32 MiB is 33554432 bytes, and 33554432 / 1600000 is just under 21, so at most 20 mods can
    // hold their string. The lower bound is loose, leaving room for the temporary copy and for
    // each state's own memory.
    EXPECT_GE(loaded, 12);
    EXPECT_LE(loaded, 20);
    EXPECT_GE(out_of_memory, 1);
    // The two counts must add up to 24, so a mod failing for any reason other than memory breaks
    // the test.
    EXPECT_EQ(loaded + out_of_memory, 24);
    EXPECT_LE(mods_bytes_in_use(), kModAllStatesCap);
    // Every byte comes back when the states close.
    fs::remove(dir.file("mods/enabled.txt"));
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "mods/big%02d", i);
        fs::remove_all(dir.file(name));
    }
    // With the selection file gone and movement 0, neither built-in mod is switched on. No state
    // should then be open, and bytes left over from the earlier load would show here.
    init(dir.file("mods"));
    EXPECT_EQ(mods_bytes_in_use(), 0u);
}

// The checks run inside the mod: a failed assert fails the script, and its message comes back
// through init.
TEST(ModHost, AModSeesOnlyItsLibraries) {
    TempDir dir;
    dir.write("mods/enabled.txt", "libs.lua\n");
    // Expected values follow standard Lua. In 'f(a(b)c)' the balanced match starts at the first
    // bracket, position 2. The frontier search starts at 5, the '(' of '(quick)', and first meets
    // a letter at 6. Moving {1, 2, 3} up by one place overlaps itself and must give {1, 1, 2, 3},
    // so t[4] is 3. The lone '%' is a malformed pattern and still has to raise an error.
    dir.write("mods/libs.lua",
              "assert(string and table and math and utf8)\n"
              "assert(io == nil and os == nil and package == nil and debug == nil and coroutine == nil)\n"
              "assert(print == nil and collectgarbage == nil and load == nil and loadfile == nil)\n"
              "assert(math.random == nil and math.randomseed == nil)\n"
              "assert(vornax.api_version == 1)\n"
              // The counted matcher keeps the library's answers.
              "assert(select(2, ('hello world'):gsub('o', '0')) == 2)\n"
              "assert(('key = value'):match('^(%w+)%s*=%s*(%w+)$') == 'key')\n"
              "assert(('f(a(b)c)'):find('%b()') == 2)\n"
              "assert(('THE (quick) fox'):find('%f[%a]%a+', 5) == 6)\n"
              "local n = 0 for a, b in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do n = n + 1 end assert(n == 2)\n"
              "assert(('abc'):gsub('%w', '%0%0') == 'aabbcc')\n"
              "assert(('x'):rep(3, ',') == 'x,x,x')\n"
              "local t = table.move({1, 2, 3}, 1, 3, 2) assert(t[4] == 3)\n"
              "assert(not pcall(string.find, 'a', '%'))\n");
    EXPECT_EQ(init(dir.file("mods")), "");
    EXPECT_FALSE(find_mod("libs.lua")->failed) << find_mod("libs.lua")->error;
}

}  // namespace
