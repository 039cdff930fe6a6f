// pack.lua: the hostile scripts, each ending within the pack's budget and
// failing only its pack; the declarations' checks (paths that must stay in
// the pack, extensions, ranges, keys); and the refusal of what an earlier pack
// owns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mods/lua/lua_library.h"

#include "mods/packs/respack.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

// Writes pack folders into a temporary directory, loads them and compares the error text and the
// registry with what is expected. A pack is loaded either alone, through load_error and
// respack_load, or with its neighbours through respack_scan, which goes through the folders in
// name order and gathers one report. The registry is shared by the whole process, so the tests
// that load single packs and then look at it clear it first. The script of a refused pack may have
// made good declarations before the bad one, and the checks expect none of them to remain.
const char* const kPng = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";

// A pack folder with the usual assets beside its pack.lua.
void make_pack(const TempDir& dir, const std::string& name, const std::string& script) {
    const std::string p = "packs/" + name + "/";
    dir.write(p + "pack.lua", script);
    dir.write(p + "models/body.bmd", "bmd");
    dir.write(p + "models/cap.bmd", "bmd");
    dir.write(p + "models/nocap.bmd", "bmd");
    dir.write(p + "models/BODY.BMD", "bmd");
    dir.write(p + "anims/run.bca", "bca");
    // The length is given because the header holds zero bytes: 8 bytes of signature, 4 of chunk
    // length and 4 of "IHDR" make 16, while a string built from the bare pointer would stop after
    // the first 8.
    dir.write(p + "tex/a.png", std::string(kPng, 16));
    dir.write(p + "tex/b.png", std::string(kPng, 16));
}

// A complete declaration with a fixed id. Written twice in one script it gives the duplicate
// within a pack, and written in two packs it gives the clash between owners.
const char* const kCharacter =
    "vornax.character { id = 7, name = 'Seven', body = 'models/body.bmd', head_cap = 'models/cap.bmd', "
    "head_no_cap = 'models/nocap.bmd' }\n";

// The caller's fields come last, and the path cases count on a body repeated there taking the
// place of the first one. There is no id unless the caller gives one; with empty fields the table
// ends in a comma, which Lua accepts, so the script still parses and the missing id is what fails.
std::string character_with(const std::string& fields) {
    return "vornax.character { name = 'X', body = 'models/body.bmd', head_cap = 'models/cap.bmd', "
           "head_no_cap = 'models/nocap.bmd', " +
           fields + " }\n";
}

// Also checks that the result and the message agree: success must leave the message empty and
// failure must fill it. It does not clear the registry, so a caller that looks there afterwards
// does that first.
std::string load_error(const TempDir& dir, const std::string& name) {
    std::string error;
    const bool ok = respack_load(dir.file("packs/" + name), &error);
    EXPECT_EQ(ok, error.empty()) << error;
    return error;
}

// Lets the linked Lua library make the chunk, so its format fits that library and the refusal
// cannot be blamed on a version mismatch. Bytecode holds zero bytes, so the length is taken along,
// and the copy is made before lua_close frees the string.
std::string binary_chunk() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "return string.dump(function() x = 1 end)");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string out(s, n);
    lua_close(L);
    return out;
}

// The name becomes the folder name after "m-", and the error is a part of the report line, not the
// whole of it.
struct Hostile {
    const char* name;
    std::string script;
    const char* error;
};

// All packs share one scan. The "m-" prefix sorts the hostile folders between a-first and z-last,
// so one good pack loads before them and one after, which shows that a failure neither undoes
// earlier packs nor stops later ones.
TEST(PackLua, EveryHostileScriptFailsOnlyItsPackWithinTheBudget) {
    // Loops caught by pcall or run inside an error handler must still end on the budget, as must
    // single library calls that do long work without running Lua instructions. The rep-memory case
    // is the exception: 16 * 1100000 is 17600000 bytes, and it must fail on memory instead. In
    // caught-then-declares the budget is gone before the texture call, so that declaration must
    // not count even though its pcall returned. The "global 'io'" texts come from Lua's own
    // message for using a nil global, so they show that the name is absent.
    const std::vector<Hostile> table = {
        {"endless", "while true do end", "pack.lua exceeded its instruction budget"},
        {"in-pcall", "while true do pcall(function() while true do end end) end",
         "pack.lua exceeded its instruction budget"},
        {"nested", "local function spin() while true do end end\n"
                   "while true do xpcall(function() pcall(spin) end, function(e) while true do end end) end",
         "pack.lua exceeded its instruction budget"},
        {"caught-then-declares",
         "pcall(function() while true do end end)\nvornax.texture { target = '00000000000000aa', source = 'tex/a.png' }\n",
         "pack.lua exceeded its instruction budget"},
        {"pattern", "string.find(('a'):rep(100000), '.-.-.-.-b')", "pack.lua exceeded its instruction budget"},
        {"pattern-pcall", "local s = ('a'):rep(100000)\nwhile true do pcall(string.find, s, '.-.-.-.-b') end",
         "pack.lua exceeded its instruction budget"},
        {"rep-empty", "local s = (''):rep(math.maxinteger)", "pack.lua exceeded its instruction budget"},
        {"rep-memory", "local s = ('0123456789abcdef'):rep(1100000)", "not enough memory"},
        {"move-nils", "table.move({}, 1, math.maxinteger - 2, 2)", "pack.lua exceeded its instruction budget"},
        {"gc-step", "local t = {} for i = 1, 1e9 do t[i % 1000] = {} collectgarbage('step') end",
         "pack.lua exceeded its instruction budget"},
        {"binary", binary_chunk(), "attempt to load a binary chunk"},
        {"io", "io.open('/etc/passwd')", "global 'io'"},
        {"os", "os.execute('true')", "global 'os'"},
        {"load", "load('return 1')()", "global 'load'"},
        {"loadfile", "loadfile('pack.lua')", "global 'loadfile'"},
        {"error-table", "error({})", "unknown Lua error"},
        {"finaliser", "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
         "__gc metamethods are not allowed"},
        {"handler-loops", "xpcall(function() error('x') end, function(e) while true do end end)",
         "pack.lua exceeded its instruction budget"},
    };
    TempDir dir;
    make_pack(dir, "a-first", "vornax.texture { target = '0000000000000001', source = 'tex/a.png' }\n");
    make_pack(dir, "z-last", "vornax.texture { target = '0000000000000002', source = 'tex/b.png' }\n");
    for (const Hostile& h : table) make_pack(dir, std::string("m-") + h.name, h.script);
    std::string report;
    // One failed pack is enough to make the scan return false, even though the good packs stay
    // registered.
    EXPECT_FALSE(respack_scan(dir.file("packs").c_str(), &report));
    for (const Hostile& h : table) {
        SCOPED_TRACE(h.name);
        // The colon and space keep one name from matching a longer one: "m-pattern: " does not
        // occur in the line of m-pattern-pcall, nor "m-load: " in that of m-loadfile.
        const std::string prefix = std::string("m-") + h.name + ": ";
        const std::size_t at = report.find(prefix);
        // Has to stop the test here, because substr below throws when its start is npos.
        ASSERT_NE(at, std::string::npos) << report;
        // Cuts out this pack's line alone, so that the same message in another pack's line cannot
        // satisfy the check.
        const std::string line = report.substr(at, report.find('\n', at) - at);
        EXPECT_NE(line.find(h.error), std::string::npos) << line;
    }
    // The count also proves that caught-then-declares registered nothing. It is an assertion
    // because the next lines index the list.
    ASSERT_EQ(respack_textures().size(), 2u);
    EXPECT_EQ(respack_textures()[0].pack, "a-first");
    EXPECT_EQ(respack_textures()[1].pack, "z-last");
    // The table looks for parts of a line; this compares a whole one, so a script position or a
    // traceback added to the budget message would show.
    EXPECT_NE(report.find("m-endless: pack.lua exceeded its instruction budget\n"), std::string::npos);
}

TEST(PackLua, PrintAndLogWriteAtMostTheBudgetsWorth) {
    for (const char* call : {"print(s)", "vornax.log(s)"}) {
        SCOPED_TRACE(call);
        TempDir dir;
        // Run to its end, the loop would write 100000 characters a million times, so the output
        // has to be charged to the budget by its size and not by the number of calls.
        make_pack(dir, "flood", std::string("local s = ('x'):rep(100000)\nfor i = 1, 1000000 do ") + call + " end");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string error;
        respack_load(dir.file("packs/flood"), &error);
        // Both streams are added up, so it does not matter which one a function writes to.
        // Fetching the text also ends the capture, which must happen before the first check so
        // that a failure message reaches the real output.
        const std::size_t written = testing::internal::GetCapturedStdout().size() +
                                    testing::internal::GetCapturedStderr().size();
        EXPECT_EQ(error, "flood: pack.lua exceeded its instruction budget");
        // The limits allow roughly five to ten lines of 100000 characters. The lower one keeps the
        // test from passing when nothing is written at all.
        EXPECT_LE(written, 1100000u);
        EXPECT_GE(written, 500000u);
    }
}

// A pack folder and what loading it gives.
struct FolderCase {
    // Serves as the folder name too, and so as the start of the expected error.
    const char* name;
    std::string script;
    const char* error;  // empty: loads
};

TEST(PackLua, ThePackFolderTable) {
    TempDir dir;
    // Lies beside packs, not in it. From packs/dotdot the path '../../outside/secret.bmd' does
    // reach this file, so the refusal cannot come from the file being missing.
    dir.write("outside/secret.bmd", "bmd");
    dir.write("outside/big.png", std::string(kPng, 16));
    // The numbers sit at the edges of their ranges: ids 3 and 256 lie just outside 4..255, and
    // radius 10000.5 fails where 10000 loads. 2^40 is a float with the whole value 1099511627776,
    // so it passes as an integer and fails on range, while 4.5 fails on being an integer. 0/0 is
    // NaN, for which each ordered comparison is false, so a test of the form "r <= 0 or r > 10000"
    // would let it through. The hashes of dup-hash differ only in letter case and must count as
    // the same.
    const std::vector<FolderCase> table = {
        {"dotdot", character_with("id = 9, body = '../../outside/secret.bmd'"), "body escapes its pack"},
        {"link-out", character_with("id = 9, body = 'out/secret.bmd'"), "body escapes its pack"},
        {"drive", character_with("id = 9, body = 'C:models/body.bmd'"), "body must be a relative path"},
        {"absolute", character_with("id = 9, body = '/etc/passwd'"), "body must be a relative path"},
        {"capitals", character_with("id = 9, body = 'models/BODY.BMD'"), "body must reference a .bmd file"},
        {"wrong-ext", "vornax.texture { target = '0000000000000009', source = 'models/body.bmd' }",
         "source must reference a .png file"},
        {"missing", "vornax.texture { target = '0000000000000009', source = 'tex/none.png' }",
         "source does not exist: tex/none.png"},
        {"big-theme",
         "vornax.menu_theme { panel = 'tex/a.png', button = 'tex/a.png', selected = 'tex/big.png', font = 'tex/b.png' }",
         "menu asset exceeds 8 MiB"},
        {"theme-border", "vornax.menu_theme { border = 17, panel = 'tex/a.png' }", "menu border must be 1..16"},
        {"two-themes",
         "local t = { panel = 'tex/a.png', button = 'tex/a.png', selected = 'tex/a.png', font = 'tex/b.png' }\n"
         "vornax.menu_theme(t) vornax.menu_theme(t)",
         "only one menu theme per pack is allowed"},
        {"id-low", character_with("id = 3"), "character id must be 4..255"},
        {"id-high", character_with("id = 256"), "character id must be 4..255"},
        {"id-float", character_with("id = 4.5"), "id must be an integer"},
        {"id-huge", character_with("id = 2^40"), "id is outside the supported integer range"},
        {"id-missing", character_with(""), "character id must be 4..255"},
        {"base", character_with("id = 9, base = 4"), "base must be 0..3 (Pello, Garro, Brusk, Dinnet)"},
        {"no-name", "vornax.character { id = 9, body = 'models/body.bmd' }", "name must be a non-empty string"},
        {"radius-0", character_with("id = 9, hitbox = { radius = 0 }"), "radius must be a number in (0, 10000]"},
        {"radius-big", character_with("id = 9, hitbox = { radius = 10000.5 }"), "radius must be a number in (0, 10000]"},
        {"radius-nan", character_with("id = 9, hitbox = { radius = 0/0 }"), "radius must be a number in (0, 10000]"},
        {"anim-bad", character_with("id = 9, animations = { run = 5 }"), "animations must map names to .bca paths"},
        {"anim-ext", character_with("id = 9, animations = { run = 'models/body.bmd' }"),
         "animation must reference a .bca file"},
        {"dup-id", std::string(kCharacter) + kCharacter, "duplicate character id in pack"},
        {"hash-15", "vornax.texture { target = '000000000000001', source = 'tex/a.png' }",
         "texture target must be a 16-digit content hash"},
        {"hash-g", "vornax.texture { target = '000000000000000g', source = 'tex/a.png' }",
         "texture target must be a 16-digit content hash"},
        {"dup-hash",
         "vornax.texture { target = '00000000000000AB', source = 'tex/a.png' }\n"
         "vornax.texture { target = '00000000000000ab', source = 'tex/b.png' }",
         "duplicate texture hash in pack"},
        {"not-table", "vornax.texture('x')", "bad argument #1 to 'texture'"},
        {"empty", "-- declares nothing\n", ""},
        {"radius-edge", character_with("id = 9, hitbox = { radius = 10000 }"), ""},
    };
    for (const FolderCase& c : table) make_pack(dir, c.name, c.script);
    // 16 + 9437184 bytes, above the limit of 8388608. It begins with the same header as the other
    // pictures, so its size is what sets it apart.
    dir.write("packs/big-theme/tex/big.png", std::string(kPng, 16) + std::string(9 * 1024 * 1024, '\0'));
    // 'out/secret.bmd' has no ".." in it and looks as if it stays inside; just resolving the link
    // shows where it leads. The link is made after make_pack, because its parent folder must
    // exist.
    fs::create_directory_symlink(dir.file("outside"), dir.file("packs/link-out/out"));
    for (const FolderCase& c : table) {
        SCOPED_TRACE(c.name);
        // Without this, an entry left by an earlier case or another test would break the checks
        // for an empty registry, and the ids and hashes that the cases share could clash.
        respack_registry_clear();
        const std::string error = load_error(dir, c.name);
        if (!*c.error) {
            EXPECT_EQ(error, "");
            continue;
        }
        // The pack's name, then Lua's position in the script, then the check's words.
        EXPECT_EQ(error.rfind(std::string(c.name) + ": ", 0), 0u) << error;
        // Searched for as a part, because Lua's position stands between the pack's name and these
        // words.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // This matters most for dup-id, dup-hash and two-themes, where the first declaration is
        // good by itself: a pack is registered as a whole or not at all.
        EXPECT_TRUE(respack_textures().empty());
        EXPECT_TRUE(respack_characters().empty());
    }
    respack_registry_clear();
    // Loaded once more because the loop checks just the error of a good pack; here the stored
    // value is looked at. 10000 is exact in a float, so plain equality is enough.
    EXPECT_EQ(load_error(dir, "radius-edge"), "");
    ASSERT_EQ(respack_characters().size(), 1u);
    EXPECT_EQ(respack_characters()[0].radius, 10000.0f);
}

TEST(PackLua, AWellFormedPackRegistersResolvedPaths) {
    TempDir dir;
    make_pack(dir, "good",
              character_with("id = 12, base = 2, hitbox = { radius = 30 }, "
                             "animations = { run = 'anims/run.bca', walk = './anims/../anims/run.bca' }") +
                  "vornax.texture { target = 'ABCDEF0123456789', source = 'tex/a.png' }\n"
                  "vornax.menu_theme { panel = 'tex/a.png', button = 'tex/b.png', selected = 'tex/a.png', "
                  "font = 'tex/b.png', border = 5 }\n"
                  "vornax.log('hello ' .. vornax.api_version)\n");
    respack_registry_clear();
    EXPECT_EQ(load_error(dir, "good"), "");
    // The registry holds resolved paths, so the expected root must be resolved too; a temporary
    // directory that is itself reached through a link would otherwise make each comparison fail.
    const std::string root = fs::canonical(dir.file("packs/good")).string();
    ASSERT_EQ(respack_characters().size(), 1u);
    const PackCharacter& c = respack_characters()[0];
    EXPECT_EQ(c.id, 12);
    EXPECT_EQ(c.base, 2u);
    EXPECT_EQ(c.pack, "good");
    EXPECT_EQ(c.name, "X");
    EXPECT_EQ(c.body, root + "/models/body.bmd");
    EXPECT_EQ(c.head_no_cap, root + "/models/nocap.bmd");
    EXPECT_EQ(c.radius, 30.0f);
    // The script gives radius alone: hurt_radius follows it at 30, and both heights come out as
    // 100.
    EXPECT_EQ(c.hurt_radius, 30.0f);
    EXPECT_EQ(c.height, 100.0f);
    EXPECT_EQ(c.hurt_height, 100.0f);
    ASSERT_EQ(c.animations.size(), 2u);
    EXPECT_EQ(c.animations.begin()->first, "run");
    // Declared as './anims/../anims/run.bca', so this shows that the dots are resolved away before
    // the path is stored.
    EXPECT_EQ(c.animations.at("walk"), root + "/anims/run.bca");
    ASSERT_EQ(respack_textures().size(), 1u);
    // The sixteen hex digits fill all 64 bits, and this value has the top bit set, so it would not
    // fit a signed 64-bit key.
    EXPECT_EQ(respack_textures()[0].key, 0xABCDEF0123456789ull);
    // The key is compared as a number, while the target keeps the script's own spelling.
    EXPECT_EQ(respack_textures()[0].target, "ABCDEF0123456789");
    EXPECT_EQ(respack_textures()[0].source, root + "/tex/a.png");
    PackMenuTheme theme;
    ASSERT_TRUE(respack_menu_theme(&theme));
    EXPECT_EQ(theme.pack_name, "good");
    EXPECT_EQ(theme.border, 5);
    EXPECT_EQ(theme.button, root + "/tex/b.png");
}

TEST(PackLua, WhatAnEarlierPackOwnsIsRefusedWhole) {
    TempDir dir;
    make_pack(dir, "a", std::string(kCharacter) +
                            "vornax.texture { target = '00000000000000ab', source = 'tex/a.png' }\n"
                            "vornax.menu_theme { panel = 'tex/a.png', button = 'tex/a.png', selected = 'tex/a.png', "
                            "font = 'tex/b.png' }\n");
    // Its texture hash is free and just the character id clashes, yet the texture must not
    // register either.
    make_pack(dir, "b", std::string(kCharacter) + "vornax.texture { target = '0000000000000077', source = 'tex/a.png' }\n");
    // Same hash as in pack a, in capitals: ownership goes by the value and not by the spelling.
    make_pack(dir, "c", "vornax.texture { target = '00000000000000AB', source = 'tex/b.png' }\n");
    make_pack(dir, "d", "vornax.menu_theme { panel = 'tex/a.png', button = 'tex/a.png', selected = 'tex/a.png', "
                        "font = 'tex/b.png' }\n");
    make_pack(dir, "e", "vornax.texture { target = '0000000000000078', source = 'tex/b.png' }\n");
    std::string report;
    EXPECT_FALSE(respack_scan(dir.file("packs").c_str(), &report));
    // Compared as a whole, so packs a and e must add no line and the refusals must follow folder
    // order. The hash appears as pack c wrote it.
    EXPECT_EQ(report,
              "b: character id 7 is already owned by another pack\n"
              "c: texture hash 00000000000000AB is already owned by another pack\n"
              "d: another enabled pack already owns the menu theme\n");
    ASSERT_EQ(respack_textures().size(), 2u);
    EXPECT_EQ(respack_textures()[0].pack, "a");
    EXPECT_EQ(respack_textures()[1].pack, "e");
    EXPECT_EQ(respack_characters().size(), 1u);
    PackMenuTheme theme;
    ASSERT_TRUE(respack_menu_theme(&theme));
    EXPECT_EQ(theme.pack_name, "a");
}

TEST(PackLua, APackWithoutScriptAndAnOversizedScript) {
    TempDir dir;
    dir.write("packs/none/readme.txt", "x");
    // The two dashes make the script one long comment, so size is all that can fail. This one has
    // 2 + 1048576 bytes, two over the limit; the next has exactly 1048576 and must load, so the
    // limit itself is allowed.
    dir.write("packs/huge/pack.lua", "--" + std::string(1048576, 'x'));
    dir.write("packs/exact/pack.lua", "--" + std::string(1048576 - 2, 'x'));
    respack_registry_clear();
    // A folder without pack.lua is not an error; it simply declares nothing.
    EXPECT_EQ(load_error(dir, "none"), "");
    // Unlike the other errors, this one starts with the path of the script and not with the pack's
    // name.
    EXPECT_EQ(load_error(dir, "huge"), dir.file("packs/huge/pack.lua") + ": pack.lua exceeds 1 MiB");
    EXPECT_EQ(load_error(dir, "exact"), "");
}

}  // namespace
