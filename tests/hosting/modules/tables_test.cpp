// The checked-in synthetic module tables, the generator's rules of pack layout
// and target choice, and the tables it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/hosting/modules/synthetic_modules.h"
#include "tests/support/run_vornax.h"
#include "tools/tablegen/module_tables.h"
#include "tests/support/build_paths.h"

namespace {

std::string read_text(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<unreadable " + path + ">";
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// The checked-in tables are what the helper makes; set
// VORNAX_WRITE_MODULE_TABLES=<folder> to write the helper's tables into
// <folder>/build-tables and <folder>/overlap-tables (tests/data/module_data is
// the checked-in folder). A table the helper leaves empty is not there at all.
TEST(ModuleTables, CheckedInTablesAreTheHelpersOutput) {
    const std::pair<const char*, const ModuleSet*> sets[] = {{"build-tables", &module_set()},
                                                             {"overlap-tables", &overlap_module_set()}};
    for (auto& [folder, set] : sets) {
        SCOPED_TRACE(folder);
        const std::pair<const char*, const std::string*> files[] = {{"romdata.manifest", &set->manifest},
                                                                    {"romdata.recipe.tsv", &set->recipe},
                                                                    {"pointers.tsv", &set->pointers_text},
                                                                    {"fixups.tsv", &set->fixups_text},
                                                                    {"state_mounts.tsv", &set->state_mounts_text},
                                                                    {"cross_words.tsv", &set->cross_words_text}};
        if (const char* out = std::getenv("VORNAX_WRITE_MODULE_TABLES"))
            for (auto& [name, text] : files) {
                if (text->empty()) continue;
                std::FILE* f = std::fopen((std::string(out) + "/" + folder + "/" + name).c_str(), "wb");
                ASSERT_NE(f, nullptr) << name;
                std::fwrite(text->data(), 1, text->size(), f);
                std::fclose(f);
            }
        const std::string at = std::string("tests/data/module_data/") + folder + "/";
        for (auto& [name, text] : files) {
            if (text->empty())
                EXPECT_FALSE(std::filesystem::exists(build_paths::source(at + name))) << name;
            else
                EXPECT_EQ(read_text(build_paths::source(at + name)), *text) << name;
        }
        // Both are sets made for the tests and say so.
        EXPECT_TRUE(std::filesystem::exists(build_paths::source(at + kSyntheticName)));
    }
}

ModuleRow row(const char* name, u64 size, u32 address, bool gap = false) {
    ModuleRow r;
    r.name = name;
    r.size = size;
    r.address = address;
    r.source_offset = address - 0x02000000;
    r.gap = gap;
    return r;
}

// Packs: gap symbols dropped, symbols in cartridge order whatever the row order,
// a filler for every hole, nothing after the last symbol.
TEST(ModuleTables, PackLayout) {
    struct Case {
        const char* what;
        std::vector<ModuleRow> rows;
        std::vector<std::pair<int, u64>> pack;  // (row or -1, size)
        std::size_t warnings;
    };
    const std::vector<Case> cases = {
        {"one symbol", {row("a", 24, 0x02000010)}, {{0, 24}}, 0},
        {"end to end in order", {row("a", 16, 0x02000000), row("b", 8, 0x02000010)}, {{0, 16}, {1, 8}}, 0},
        {"a filler between", {row("a", 32, 0x02000000), row("b", 16, 0x02000028), row("c", 40, 0x02000038)},
         {{0, 32}, {-1, 8}, {1, 16}, {2, 40}}, 0},
        {"base not the first row",
         {row("hi", 4, 0x02000100), row("base", 2, 0x02000000), row("odd", 7, 0x02000003)},
         {{1, 2}, {-1, 1}, {2, 7}, {-1, 246}, {0, 4}}, 0},
        {"gap symbols outside the pack",
         {row("a", 8, 0x02000000), row("g", 64, 0x01fffff0, true), row("b", 8, 0x02000010)},
         {{0, 8}, {-1, 8}, {2, 8}}, 0},
        {"only gap symbols: no pack", {row("g", 8, 0x02000000, true)}, {}, 0},
        {"overlapping symbols follow each other, with a warning", {row("a", 16, 0x02000000), row("b", 12, 0x02000008)},
         {{0, 16}, {1, 12}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> pack;
        std::vector<std::string> warnings;
        lay_out_pack(c.rows, pack, warnings);
        std::vector<std::pair<int, u64>> got;
        for (const PackMember& m : pack) got.push_back({m.row, m.size});
        EXPECT_EQ(got, c.pack) << c.what;
        EXPECT_EQ(warnings.size(), c.warnings) << c.what;
    }
}

// Where a pointer's value lies in several rows, it goes to the named row that
// begins there; else to the gap that reaches furthest; else to the named row that
// reaches furthest.
TEST(ModuleTables, TargetChoice) {
    const std::vector<ModuleRow> rows = {
        row("table", 64, 0x02000000),           // 0
        row("entry", 8, 0x02000010),            // 1: named inside the table
        row("g_long", 96, 0x02000008, true),    // 2
        row("g_short", 24, 0x02000010, true),   // 3: begins at the entry too
        row("g_far", 40, 0x02000070, true),     // 4
        row("g_near", 8, 0x02000070, true),     // 5: begins there, reaches less far
        row("after", 4, 0x02000080),            // 6: named, inside g_far
        row("twin_a", 8, 0x020000a0),           // 7
        row("twin_b", 16, 0x020000a0),          // 8: begins at the same byte, reaches further
    };
    struct Case {
        u32 value;
        int row;
    };
    const Case cases[] = {
        {0x02000010, 1},  // named row begins there: over the table and both gaps
        {0x02000000, 0},  // the table's own first byte
        {0x02000014, 2},  // inside the entry: the gap that reaches furthest
        {0x02000004, 0},  // only the table covers it
        {0x02000070, 4},  // two gaps begin there: the one that reaches further
        {0x02000080, 6},  // named row begins there, inside a longer gap
        {0x02000082, 4},  // inside a named row and a gap: the gap
        {0x020000a0, 8},  // two named rows begin there: the one that reaches further
        {0x020000c0, -1}, // no row
        {0x01ffffff, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_target(rows, c.value), c.row) << std::hex << c.value;
}

TEST(ModuleTables, HostNames) {
    EXPECT_EQ(module_home_ident("data_ov009_021122ec"), "data_ov009_021122ec");
    EXPECT_EQ(module_home_symbol("data_ov009_021122ec"), "data_ov009_021122ec");
    // The compiler's own virtual-table and type-information names are not used.
    for (const char* name : {"_ZTV8Fireball", "_ZTI10dScTitle_c", "_ZTS10dScTitle_c"}) {
        EXPECT_EQ(module_home_ident(name), std::string("port") + name);
        EXPECT_EQ(module_home_symbol(name), std::string("port") + name);
    }
    // A qualified name keeps its symbol (the compiler's name for OAM::TIME).
    EXPECT_EQ(module_home_ident("_ZN3OAM4TIMEE"), "port_ZN3OAM4TIMEE");
    EXPECT_EQ(module_home_symbol("_ZN3OAM4TIMEE"), "_ZN3OAM4TIMEE");
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

struct Tables {
    std::string manifest, recipe, pointers, fixups;
};

// Runs the generator over the tables (an empty one is left out), marked as a
// set made for the tests or not, into `out`, with the checked-in tables of the
// game's data or those in `game`.
VornaxRun generate(const Tables& t, bool synthetic, const std::vector<std::string>& args, const TempDir& out,
                   const std::string& game = "") {
    TempDir tables;
    tables.write("romdata.manifest", t.manifest);
    tables.write("romdata.recipe.tsv", t.recipe);
    if (!t.pointers.empty()) tables.write("pointers.tsv", t.pointers);
    if (!t.fixups.empty()) tables.write("fixups.tsv", t.fixups);
    if (synthetic) tables.write(kSyntheticName, "made for the tests\n");
    VornaxRunOptions options;
    options.program = build_paths::tablegen;
    options.args = {"--game", game.empty() ? build_paths::source("tools/tablegen/game") : game, "--keys",
                    build_paths::source("hosting/romdata/data_keys.tsv")};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.args.push_back(tables.path());
    options.args.push_back(out.path());
    options.folder = out.path();
    return run_vornax(options);
}

// A set that does not say it was made for the tests is taken for the game's
// tables: it must carry its pointer words and fix-up lists, and what they make
// must be what the game's data holds, so a table left out or cut short stops the
// build. The synthetic set has every level overlay at the game's image size and
// with the game's number of fix-up pairs, and relinks of its own.
TEST(ModuleTables, TheGamesTablesMustHoldWhatTheGamesDataHolds) {
    const ModuleSet& set = module_set();
    const Tables whole{set.manifest, set.recipe, set.pointers_text, set.fixups_text};
    // The last pair of ov059, the last overlay, left out.
    Tables cut = whole;
    cut.fixups.erase(cut.fixups.rfind("ov059\t", cut.fixups.size() - 3));
    // ov009's image 32 bytes longer (into its tail).
    const ModuleSet longer = module_set_edited([](std::vector<ModRow>& layout) {
        for (ModRow& r : layout)
            if (r.name == "port_ov009_image") r.size += 32;
    });
    struct Case {
        const char* what;
        Tables tables;
        bool synthetic;
        std::vector<std::string> says;  // empty: generation succeeds
    };
    const Case cases[] = {
        {"a synthetic set", whole, true, {}},
        {"a synthetic set without pointer words or fix-ups", {set.manifest, set.recipe, "", ""}, true, {}},
        {"no pointer words", {set.manifest, set.recipe, "", set.fixups_text}, false,
         {"pointers.tsv is missing: a set of the game's tables must have it"}},
        {"no fix-up lists", {set.manifest, set.recipe, set.pointers_text, ""}, false,
         {"fixups.tsv is missing: a set of the game's tables must have it"}},
        {"a fix-up list cut short", cut, false,
         {"fixups.tsv: level overlay ov059 has 21 fix-up pairs; the game's list has 22"}},
        {"an image of another size", {longer.manifest, longer.recipe, longer.pointers_text, longer.fixups_text}, false,
         {"level overlay ov009 has an image of 10912 bytes; the game's is 10880"}},
        {"relinks that are not the game's", whole, false,
         {"pointers.tsv: relink_ov001 has ", " the game's has 97 to 78", "says so in synthetic.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        VornaxRun run = generate(c.tables, c.synthetic, {}, out);
        if (c.says.empty()) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_TRUE(out.exists("module_data.cpp"));
        } else {
            EXPECT_EQ(run.exit_code, 1);
            for (const std::string& part : c.says) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
            EXPECT_FALSE(out.exists("module_data.cpp"));
        }
    }
}

// The generator refuses tables the build cannot use, with the reason.
TEST(ModuleTables, GeneratorRefusesBrokenTables) {
    struct Case {
        const char* what;
        std::function<void(std::string& manifest, std::string& pointers, std::string& fixups)> edit;
        std::vector<std::string> args;
        const char* error;  // empty: generation succeeds
    };
    using S = std::string;
    // A word of ov025's image that its fix-up list rewrites, below its first cross word.
    std::string first_ov025_field;
    for (const ModFixup& f : module_set().fixups)
        if (f.module == 25) {
            char b[16];
            std::snprintf(b, sizeof b, "%08x", 0x021111A0u + f.field);
            first_ov025_field = b;
            ASSERT_LT(f.field, 0x100u);
            break;
        }
    const std::vector<Case> cases = {
        {"the synthetic set", [](S&, S&, S&) {}, {}, ""},
        {"no pointer or fix-up tables", [](S&, S& p, S& f) { p.clear(), f.clear(); }, {}, ""},
        {"pointer word not aligned",
         [](S&, S& p, S&) { replace(p, "ov000\t020b3008", "ov000\t020b3009"); }, {}, "not a multiple of 4"},
        {"pointer words out of order",
         [](S&, S& p, S&) { replace(p, "ov001\t020ab504", "ov001\t020ab804"); }, {}, "must ascend"},
        {"pointer of a module without a part",
         [](S&, S& p, S&) { replace(p, "ov085\t0212f004\t02130212\tov085", "ov099\t0212f004\t02130212\tov085"); },
         {}, "has no part of this module"},
        {"pointer into a module without a part",
         [](S&, S& p, S&) { replace(p, "02130212\tov085", "02130212\tov099"); }, {}, "no part of the target module"},
        {"pointer row malformed", [](S&, S& p, S&) { replace(p, "\tov078\r\n", "\r\n"); }, {}, "not a pointer row"},
        {"pointer table header", [](S&, S& p, S&) { replace(p, "v1", "v2"); }, {}, "header"},
        {"cross word on a fix-up field",
         [&](S&, S& p, S&) { replace(p, "ov025\t021112a0", "ov025\t" + first_ov025_field); }, {},
         "fix-up list already rewrites"},
        {"fix-up field outside the image",
         [](S&, S&, S& f) { replace(f, "ov009\t52\t", "ov008\t2688\t0\r\nov009\t52\t"); }, {},
         "not a word inside the image"},
        {"fix-up field not a word", [](S&, S&, S& f) { replace(f, "ov009\t52\t", "ov009\t54\t"); }, {},
         "not a word inside the image"},
        {"fix-up target outside the range", [](S&, S&, S& f) { replace(f, "ov009\t52\t10168", "ov009\t52\t11584"); },
         {}, "outside the overlay's range"},
        {"fix-up fields out of order", [](S&, S&, S& f) { replace(f, "ov009\t124\t", "ov009\t48\t"); }, {},
         "must ascend"},
        {"fix-up of an overlay without an image part", [](S&, S&, S& f) { f += "ov060\t0\t0\r\n"; }, {},
         "no image part"},
        {"a row named for another module",
         [](S& m, S&, S&) { replace(m, "data_ov012_02111a10", "data_ov013_02111a10"); }, {},
         "named for another module"},
        {"rows that disagree on the load address",
         [](S& m, S&, S&) { replace(m, "data_ov085_0213003c", "data_ov085_0213003d"); }, {}, "puts module ov085 at"},
        {"a level overlay's row away from 0x021111a0",
         [](S& m, S&, S&) { replace(m, "data_ov046_02111268", "data_ov046_02111269"); }, {}, "puts module ov046 at"},
        {"pad on a filler before a symbol", [](S&, S&, S&) {}, {"--pad", "data_ov046_02111268=-4"}, ""},
        {"pad larger than its filler", [](S&, S&, S&) {}, {"--pad", "data_ov046_02111268=-8"}, "has only 8 bytes"},
        {"pad without a filler", [](S&, S&, S&) {}, {"--pad", "data_ov012_02111a10=-4"}, "no filler before it"},
        {"pad of no pack symbol", [](S&, S&, S&) {}, {"--pad", "data_ov046_02111240=4"}, "not a pack symbol after"},
    };
    const ModuleSet& set = module_set();
    for (const Case& c : cases) {
        TempDir out;
        std::string manifest = set.manifest, pointers = set.pointers_text, fixups = set.fixups_text;
        c.edit(manifest, pointers, fixups);
        VornaxRun run = generate({manifest, set.recipe, pointers, fixups}, true, c.args, out);
        if (*c.error == '\0') {
            EXPECT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
            for (const char* f : {"romdata_build.cpp", "module_data.cpp", "module_homes.S", "module_tables.S",
                                  "module_symbols.h", "romdata_symbols.h"})
                EXPECT_TRUE(out.exists(f)) << c.what << ": " << f;
        } else {
            EXPECT_EQ(run.exit_code, 1) << c.what;
            EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        }
    }
}

}  // namespace
