// The members set's checked-in tables, the checked-in tables of the game's data
// (the members of the module rule with their counts and the relinks given in
// full) and the generator's comparison of a set with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/hosting/modules/members/synthetic_members.h"
#include "tests/support/build_paths.h"
#include "tools/tablegen/module_tables.h"
#include "hosting/romdata/romdata_format.h"

namespace {

// Returns the whole file byte for byte: binary mode keeps the tables' \r\n line ends, which the
// checks below compare and edit. A file that cannot be opened gives a marker text holding its path
// instead of an empty string, so a comparison or a header check fails with the path in view.
std::string read_text(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<unreadable " + path + ">";
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Edits the first match in place, so the pattern must be long enough to hit the intended row
// first. Google Test's ASSERT macros need a void function, which is why the text comes back
// through the reference. A pattern that is not found fails the test but leaves only this helper:
// the caller goes on with the text unchanged.
void replace(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The checked-in tables are what the helper makes; set
// VORNAX_WRITE_MODULE_TABLES=<folder> to write them into <folder>/members-tables
// (tests/data/module_data is the checked-in folder).
TEST(MembersTables, CheckedInTablesAreTheHelpersOutput) {
    const ModuleSet& set = members_set().set;
    // Pairs each file name with a pointer to the set's own text, so the writing loop and the
    // comparing loop work from the same three entries.
    const std::pair<const char*, const std::string*> files[] = {
        {"romdata.manifest", &set.manifest}, {"romdata.recipe.tsv", &set.recipe}, {"pointers.tsv", &set.pointers_text}};
    // Writing comes before comparing. With the checked-in folder as the target, the comparison
    // below therefore reads the files just written. The members-tables folder must already exist,
    // since fopen does not create folders.
    if (const char* out = std::getenv("VORNAX_WRITE_MODULE_TABLES"))
        for (auto& [name, text] : files) {
            std::FILE* f = std::fopen((std::string(out) + "/members-tables/" + name).c_str(), "wb");
            // Leaves the test at once, because the write below would otherwise go through a null
            // stream.
            ASSERT_NE(f, nullptr) << name;
            std::fwrite(text->data(), 1, text->size(), f);
            std::fclose(f);
        }
    const std::string at = "tests/data/module_data/members-tables/";
    // EXPECT rather than ASSERT, so one run reports each of the three tables that has gone stale.
    for (auto& [name, text] : files) EXPECT_EQ(read_text(build_paths::source(at + name)), *text) << name;
    // The set has no fixups table, so a leftover file of that name fails the test. For the file
    // named by kSyntheticName the next check asks only that it exists; its contents are not
    // compared.
    EXPECT_FALSE(std::filesystem::exists(build_paths::source(at + "fixups.tsv")));
    EXPECT_TRUE(std::filesystem::exists(build_paths::source(at + kSyntheticName)));
}

// The raw texts of the game's three tables, read anew for each object. They stay unparsed so that
// a test can change one row of a copy and pass the result through the real reader.
struct Game {
    std::string members = read_text(build_paths::source("tools/tablegen/game/members.tsv"));
    std::string relinks = read_text(build_paths::source("tools/tablegen/game/relinks.tsv"));
    std::string cross = read_text(build_paths::source("tools/tablegen/game/cross.tsv"));
};

// The members this set holds at the game's counts (all of them); the set's other
// modules are made up around the cross-module words.
constexpr int kMembers[] = {0,  4,  5,  6,  7,  17, 23, 24, 26, 27, 29, 30, 32, 33,
                            34, 36, 39, 43, 47, 55, 58, 66, 74, 75, 77, 90, 92, 96};
// Works on its own copy and drops modules and stores by the same list, so no store is left behind
// for a module that was taken out. The cross-module figures are not touched and are still compared
// in full. The list has 28 numbers, as many as the game's table has members, so a module
// renumbered by a test case (ov058 to ov059) is what gets dropped here.
ModuleMembers these_members(ModuleMembers members) {
    const std::set<int> here(std::begin(kMembers), std::end(kMembers));
    std::erase_if(members.modules, [&](const ModuleMember& m) { return !here.count(m.module); });
    std::erase_if(members.stores, [&](const MemberStore& m) { return !here.count(m.module); });
    return members;
}

// The set's tables as the generator reads them, with the members' operations.
bool build(const std::string& manifest_text, const std::string& pointers, const ModuleMembers& members,
           ModuleTables& tables, std::string& error) {
    // The recipe is always the set's own, while manifest and pointers come from the caller, which
    // lets a case build tables from altered pointer rows. On failure the error text is that of the
    // first step that refused.
    const ModuleSet& set = members_set().set;
    RomdataManifest manifest;
    RomdataRecipe recipe;
    if (!romdata_read_manifest(manifest_text, manifest, error) || !romdata_read_recipe(set.recipe, recipe, error))
        return false;
    // The tables must be built before the members are applied to them, and both steps must be done
    // before module_members_match compares the result.
    if (!module_tables_build(manifest, recipe, pointers, "", tables, error)) return false;
    module_members_apply(members, tables);
    return true;
}

// The set holds every member it has at the game's counts, and the relinks of
// ov017 and ov043 are the game's, store for store.
TEST(MembersTables, TheSetHasTheGamesCounts) {
    const Game game;
    ModuleMembers members;
    std::string error;
    // Nothing below makes sense without the parsed lists, so a read failure ends the test here
    // with the reader's message.
    ASSERT_TRUE(module_members_read(game.members, game.relinks, game.cross, members, error)) << error;
    EXPECT_EQ(members.modules.size(), 28u);
    EXPECT_TRUE(members.has_cross);
    EXPECT_EQ(members.cross_fields, 256u);
    // The stores listed one by one are far fewer than the relink fields the members count: the
    // cross-module list, for example, names 89 stores of 256 fields. The remaining fields are held
    // to the game's figures by their counts.
    EXPECT_EQ(members.stores.size(), 162u);
    EXPECT_EQ(members.cross_stores.size(), 89u);
    ModuleTables tables;
    ASSERT_TRUE(build(members_set().set.manifest, members_set().set.pointers_text, members, tables, error)) << error;
    // The false argument leaves out the demand that the tables hold every member; the refusal test
    // below passes true to check that as well.
    EXPECT_TRUE(module_members_match(tables, these_members(members), false, error)) << error;

    // The counts as the tables give them, against the game's figures.
    struct Want {
        // One row per member, written out here apart from members.tsv, so that a wrong edit to
        // that table does not silently move the expectation with it.
        int module;
        u64 symbols, gaps, part, span, compares, fields;
        bool check;
    };
    // In each row compares equals symbols minus gaps minus one: ov017 has 12 - 5 - 1 = 6, and
    // ov058 with its single symbol has 0. Overlay 0's span of 8232 bytes is its 2058 path words at
    // 4 bytes each. Overlay 0 is also the one row without a check; zero compares alone do not
    // decide that, since ov058 has none and still has a check.
    const Want wants[] = {
        {0, 2, 1, 86016, 8232, 0, 2058, false},   {7, 716, 0, 229604, 229612, 715, 667, true},
        {17, 12, 5, 416, 584, 6, 11, true},       {23, 2, 0, 24, 24, 1, 0, true},
        {24, 7, 0, 128, 3992, 6, 0, true},        {39, 3, 0, 56, 204, 2, 0, true},
        {43, 98, 0, 2436, 3104, 97, 25, true},    {55, 9, 0, 80, 240, 8, 0, true},
        {58, 1, 0, 28, 28, 0, 0, true},
        {4, 597, 0, 24832, 27252, 596, 298, true},  {5, 51, 0, 3520, 3536, 50, 32, true},
        {6, 2906, 0, 79316, 96272, 2905, 1258, true}, {26, 154, 0, 5688, 6896, 153, 58, true},
        {27, 121, 0, 3256, 4620, 120, 48, true},    {29, 53, 3, 1156, 6196, 49, 14, true},
        {30, 113, 0, 4352, 6192, 112, 58, true},    {32, 43, 0, 532, 4656, 42, 5, true},
        {33, 20, 7, 988, 2376, 12, 25, true},       {34, 121, 0, 1504, 4288, 120, 47, true},
        {36, 163, 0, 5140, 6112, 162, 51, true},    {47, 44, 1, 672, 3244, 42, 15, true},
        {66, 112, 0, 1156, 1312, 111, 2, true},     {74, 64, 0, 1008, 2172, 63, 26, true},
        {75, 321, 0, 5284, 9372, 320, 71, true},    {77, 77, 0, 1008, 2832, 76, 10, true},
        {90, 61, 0, 760, 1280, 60, 8, true},        {92, 25, 0, 888, 1356, 24, 5, true},
        {96, 28, 0, 436, 704, 27, 4, true},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.module);
        const CodeModule* m = tables.module(w.module);
        // The lookup gives a pointer, and a module the tables lack must stop the test before it is
        // dereferenced below.
        ASSERT_NE(m, nullptr);
        // Counts again from the built tables, so the figures compared are what the tables hold and
        // not what members.tsv claims.
        ModuleMember c = module_member_counts(*m);
        EXPECT_EQ(c.symbols, w.symbols);
        EXPECT_EQ(c.gaps, w.gaps);
        EXPECT_EQ(c.part_bytes, w.part);
        EXPECT_EQ(c.image_span, w.span);
        EXPECT_EQ(c.compares, w.compares);
        EXPECT_EQ(c.relink_fields, w.fields);
        EXPECT_EQ(m->has_check, w.check);
        // Expected even where the field count is 0, as in ov023, ov024, ov039, ov055 and ov058: a
        // member has a relink operation whether or not it has fields to store.
        EXPECT_TRUE(m->has_relink);
    }
    // A base that is not the part's first symbol.
    for (auto [module, index] : {std::pair{29, 11}, std::pair{33, 2}}) {
        const CodeModule* m = tables.module(module);
        ASSERT_NE(m, nullptr);
        // The pack's first entry must be symbol row 11 in ov029 and row 2 in ov033. Both modules
        // have gap symbols, 3 and 7 of them, and at() throws on an empty pack instead of reading
        // past it.
        EXPECT_EQ(m->pack.at(0).row, index) << module;
    }
    // The course modules' compares, 812 in all.
    u64 compares = 0;
    // Adds up nine rows of the table above: 153 + 120 + 49 + 112 + 42 + 12 + 120 + 162 + 42 = 812.
    for (int n : {26, 27, 29, 30, 32, 33, 34, 36, 47}) compares += module_member_counts(*tables.module(n)).compares;
    EXPECT_EQ(compares, 812u);
    // The cross-module relink at the game's counts, by holder.
    std::map<std::string, u64> by;
    // A target is a module and a symbol row without the offset, so two fields that point at
    // different bytes of one symbol count as one target.
    std::set<std::pair<int, int>> targets;
    for (const RelinkEntry& e : tables.cross) {
        ++by[cross_holder(e)];
        targets.insert({e.target_module, e.target_row});
    }
    EXPECT_EQ(tables.cross.size(), 256u);
    // Compares the whole map, so a holder under an unexpected name fails as surely as a wrong
    // count. The seven counts add up to the 256 fields: 83 + 31 + 48 + 34 + 35 + 20 + 5.
    EXPECT_EQ(by, (std::map<std::string, u64>{{"level-images", 83}, {"level-parts", 31}, {"object-modules", 48},
                                             {"ov002", 34}, {"ov004", 35}, {"ov006", 20}, {"ov075", 5}}));
    EXPECT_EQ(targets.size(), 81u);
}

// A set that differs from the game's figures is refused with the module and the
// two numbers; a set of the game's tables must hold every member.
TEST(MembersTables, ASetThatDiffersIsRefusedWithTheModuleAndBothNumbers) {
    const Game game;
    const ModuleSet& set = members_set().set;
    // The first pointer row of ov043 (a relink store) left out.
    std::string fewer_pointers = set.pointers_text;
    {
        // Erases from the row's start through its newline, hence the + 1, so that no blank row is
        // left for the reader. ov043 then gives 24 relink fields instead of 25.
        std::size_t at = fewer_pointers.find("ov043\t");
        fewer_pointers.erase(at, fewer_pointers.find('\n', at) + 1 - at);
    }
    // One altered input and the exact message it must give. A case changes either the game's
    // figures or the set's pointers, so the two numbers in a message show which side was moved.
    struct Case {
        const char* what;
        std::string members, relinks, pointers;
        bool require_all;
        const char* says;  // empty: the set matches
    };
    // Gives a copy of the game's member table with one edit, leaving the original for the other
    // cases.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = game.members;
        replace(t, from, to);
        return t;
    };
    std::string other_store = game.relinks;
    // Moves the listed target from +0 to +4 and leaves the number of stores alone. The counts
    // still agree, so it takes the store-by-store comparison to notice.
    replace(other_store, "data_ov043_02111b08\t4\tdata_ov043_02111ca0\t0", "data_ov043_02111b08\t4\tdata_ov043_02111ca0\t4");
    // A path word pointing at the table itself; a title word pointing into ov002.
    std::string table_word = set.pointers_text;
    // The table's first word, at 020bd4b8, now points at 020bd4c0, which is 8 bytes into the table
    // itself; the message therefore speaks of +8 stored into +0.
    replace(table_word, "ov000\t020bd4b8\t020aa4e0\t", "ov000\t020bd4b8\t020bd4c0\t");
    std::string same_path = set.pointers_text;
    // The second word, at +4, gets the first word's target 020aa4e0, so both handles name one path
    // although each target on its own is a valid one.
    replace(same_path, "ov000\t020bd4bc\t020aa594\t", "ov000\t020bd4bc\t020aa4e0\t");
    std::string seated = set.pointers_text;  // the callback table's typeinfo word moved among the function words
    // The field goes from 021032ac to 021032a4, which is 02103290 + 20 and so inside the range
    // 0x02103290..0x021032a8 where no field may lie. The module's field count does not change.
    replace(seated, "ov007\t021032ac\t02103284\t", "ov007\t021032a4\t02103284\t");
    std::string inside = set.pointers_text;
    // The target moves from 020ccb54 to 020ccb56, two bytes into the symbol, while the field
    // itself stays in place.
    replace(inside, "ov007\t020ccb80\t020ccb54\tov007", "ov007\t020ccb80\t020ccb56\tov007");
    std::string into_title = set.pointers_text;
    // The word keeps its place in ov075 and gets a target in ov007. The number of cross fields
    // stays 256, so the ban on words into or out of ov007 is what refuses it.
    replace(into_title, "ov075\t0211c9cc\t020a2000\tov001", "ov075\t0211c9cc\t020ccb54\tov007");
    std::string fewer_cross = set.pointers_text;
    {
        // Because the game's list does not name this word, its loss shows up as a total of 255
        // against 256 and not as a missing store.
        std::size_t at = fewer_cross.find("ov060\t");  // a base word the game's list does not name
        fewer_cross.erase(at, fewer_cross.find('\n', at) + 1 - at);
    }
    // A member the set does not have: the cupboard module's rows under another number.
    std::string absent = game.members;
    // The member row and the holes row must change together, since the reader refuses a holes row
    // whose module is not a member. The number 59 also keeps the rows ascending, between ov055 and
    // ov066.
    replace(absent, "ov058\t1\t", "ov059\t1\t");
    replace(absent, "holes\tov058", "holes\tov059");
    // The first case is the control: unaltered input must match. Edits are chosen so that a single
    // check fails. The title module's runs go from 54 and 613 to 53 and 614, which still add up to
    // 667, so the total agrees and the split is reported. Short number patterns carry their
    // neighbours, such as the \r\nov043 after ov039's zero, to pin the edit to one row. In the fan
    // case the tables' own counts mean 46 + 42 + 21 + 20 = 129 fields in 79 targets.
    const Case cases[] = {
        {"the game's figures", game.members, game.relinks, set.pointers_text, false, ""},
        {"a cross field missing", game.members, game.relinks, fewer_cross, false,
         "the cross-module relink: the game's has 256 fields in all, these tables give 255"},
        {"cross fields elsewhere", with("cross\tov004\t35", "cross\tov004\t36"), game.relinks, set.pointers_text,
         false, "the cross-module relink: the game's has 36 fields in ov004, these tables give 35"},
        {"base words", with("cross-base\tov006\t15", "cross-base\tov006\t16"), game.relinks, set.pointers_text,
         false, "the cross-module relink: the game's has 16 base words in ov006, these tables give 15"},
        {"fields in one image", with("cross-in\timage\tov055\t8", "cross-in\timage\tov055\t7"), game.relinks,
         set.pointers_text, false, "the cross-module relink: the game's has 7 fields in ov055's image, these tables give 8"},
        {"fields in one part", with("cross-in\tpart\tov091\t6", "cross-in\tpart\tov091\t5"), game.relinks,
         set.pointers_text, false,
         "the cross-module relink: the game's has 5 fields in ov091's module part, these tables give 6"},
        {"fields into a named target", with("_ZTI11dScMgBase_c\t15", "_ZTI11dScMgBase_c\t14"), game.relinks,
         set.pointers_text, false,
         "the cross-module relink: the game's has 14 fields into _ZTI11dScMgBase_c, these tables give 15"},
        {"the other targets' fields", with("cross-fan\t3\t7", "cross-fan\t3\t6"), game.relinks, set.pointers_text,
         false,
         "the cross-module relink: the game's other targets have their fields as 46 with 1, 21 with 2, 6 with 3, 5 "
         "with 4; these tables' as 46 with 1, 21 with 2, 7 with 3, 5 with 4"},
        {"cross targets", with("cross-targets\t81", "cross-targets\t80"), game.relinks, set.pointers_text, false,
         "the cross-module relink: the game's has 80 distinct targets, these tables give 81"},
        {"symbols", with("ov043\t98\t", "ov043\t99\t"), game.relinks, set.pointers_text, false,
         "module ov043: the game's module has 99 symbols, these tables give 98"},
        {"gap symbols", with("ov017\t12\t5\t", "ov017\t12\t4\t"), game.relinks, set.pointers_text, false,
         "module ov017: the game's module has 4 gap symbols, these tables give 5"},
        {"part bytes", with("\t229604\t", "\t229608\t"), game.relinks, set.pointers_text, false,
         "module ov007: the game's module has 229608 part bytes, these tables give 229604"},
        {"image span", with("\t3992\t", "\t3996\t"), game.relinks, set.pointers_text, false,
         "module ov024: the game's module has 3996 image span bytes, these tables give 3992"},
        {"compares", with("\t715\t667", "\t714\t667"), game.relinks, set.pointers_text, false,
         "module ov007: the game's module has 714 layout compares, these tables give 715"},
        {"the title module's runs", with("\t54\t613\t608\t59", "\t53\t614\t608\t59"), game.relinks,
         set.pointers_text, false, "module ov007: the game's relink has 53 fields below 0x020d7dc0, these tables give 54"},
        {"holes", with("holes\tov043\t5\t668", "holes\tov043\t5\t664"), game.relinks, set.pointers_text, false,
         "module ov043: the game's module has 664 hole bytes, these tables give 668"},
        {"relink fields", with("\t2\t0\r\nov043", "\t2\t1\r\nov043"), game.relinks, set.pointers_text, false,
         "module ov039: the game's module has 1 relink fields, these tables give 0"},
        {"a relink store missing", game.members, game.relinks, fewer_pointers, false,
         "module ov043: the game's module has 25 relink fields, these tables give 24"},
        {"a relink store elsewhere", game.members, other_store, set.pointers_text, false,
         "module ov043: the game's relink stores data_ov043_02111ca0 +4 into data_ov043_02111b08 +4, these tables "
         "do not"},
        {"overlay 0's table pointing at itself", game.members, game.relinks, table_word, false,
         "module ov000: the relink stores data_ov000_020bd4b8 +8 into data_ov000_020bd4b8 +0; the game's stores each "
         "word of data_ov000_020bd4b8 once, each with a path of its own on a 4-byte boundary of "
         "port_ov000_gap_020aa4e0"},
        {"two handles with one path", game.members, game.relinks, same_path, false,
         "module ov000: the relink stores port_ov000_gap_020aa4e0 +0 into data_ov000_020bd4b8 +4; the game's stores "
         "each word of data_ov000_020bd4b8 once, each with a path of its own on a 4-byte boundary of "
         "port_ov000_gap_020aa4e0"},
        {"a title field among the seated words", game.members, game.relinks, seated, false,
         "module ov007: the relink stores _ZTIN9dScQVNT_c15graphCallback_cE +0 into data_ov007_02103290 +20; the "
         "game's has no field in 0x02103290..0x021032a8"},
        {"a title target inside a symbol", game.members, game.relinks, inside, false,
         "module ov007: the relink stores data_ov007_020ccb54 +2 into data_ov007_020ccb7d +3; every target of the "
         "game's is a symbol's first byte"},
        {"a word into the title module", game.members, game.relinks, into_title, false,
         "the cross-module relink: a word of ov075 points into ov007; the game's has no word into or out of ov007"},
        {"every member of a set of the game's tables", absent, game.relinks, set.pointers_text, true,
         "module ov059 has no part ov059_syms; the game's module has one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleMembers read;
        std::string error;
        // Altered figures must still parse and altered pointers must still build, so that a
        // refusal can come only from the comparison below.
        ASSERT_TRUE(module_members_read(c.members, c.relinks, game.cross, read, error)) << error;
        ModuleTables tables;
        ASSERT_TRUE(build(set.manifest, c.pointers, read, tables, error)) << error;
        ModuleMembers members = these_members(read);
        // Starts again from the unfiltered list, because these_members has already dropped ov059.
        // Keeping overlay 0 and ov059 gives one member that is present and one that is missing, so
        // the message is about the missing one.
        if (c.require_all)  // overlay 0, then ov059 that the set does not have
            std::erase_if(read.modules, [](const ModuleMember& m) { return m.module != 0 && m.module != 59; }), members = read;
        const bool match = module_members_match(tables, members, c.require_all, error);
        if (*c.says == '\0') {
            EXPECT_TRUE(match) << error;
        } else {
            EXPECT_FALSE(match);
            // Compares the complete message, which also fixes which difference is reported first
            // when an edit upsets several figures.
            EXPECT_EQ(error, c.says);
        }
    }

    // The set holds every member of the game's at its counts, as a set of the
    // game's tables must.
    ModuleMembers members;
    std::string error;
    ASSERT_TRUE(module_members_read(game.members, game.relinks, game.cross, members, error)) << error;
    ModuleTables tables;
    ASSERT_TRUE(build(set.manifest, set.pointers_text, members, tables, error)) << error;
    // Uses the unfiltered list with the demand for every member, so neither these_members nor the
    // flag can hide a module the set lacks.
    EXPECT_TRUE(module_members_match(tables, members, true, error)) << error;

    // A cross store of the game's list that the tables put elsewhere.
    std::string cross = game.cross;
    // Only the offset in the game's list moves, from 6300 to 6304. The tables built above are used
    // again unchanged and all counts agree, so the comparison of the listed cross stores has to
    // find it.
    replace(cross, "ov018\tport_ov018_image\t6300\tdata_ov002_0210d754\t0",
            "ov018\tport_ov018_image\t6304\tdata_ov002_0210d754\t0");
    ModuleMembers moved;
    ASSERT_TRUE(module_members_read(game.members, game.relinks, cross, moved, error)) << error;
    EXPECT_FALSE(module_members_match(tables, these_members(moved), false, error));
    EXPECT_EQ(error,
              "the cross-module relink: the game's stores data_ov002_0210d754 +0 into port_ov018_image +6304 (ov018), "
              "these tables do not");
}

// The checked-in tables of the game's data are read strictly.
TEST(MembersTables, TheGamesTablesAreReadStrictly) {
    const Game game;
    // Here the expected text is only a part of the message, so a case may leave off the
    // explanation after the row kind. The cross text comes last with an empty default, which lets
    // the cases about the other two tables omit it.
    struct Case {
        const char* what;
        std::string members, relinks;
        const char* says;
        std::string cross = "";
    };
    // Edits a copy of the member table; the next helper does the same for the relinks, so that
    // each case breaks one text and passes the other intact.
    auto m = [&](const std::string& from, const std::string& to) {
        std::string t = game.members;
        replace(t, from, to);
        return t;
    };
    auto r = [&](const std::string& from, const std::string& to) {
        std::string t = game.relinks;
        replace(t, from, to);
        return t;
    };
    const Case cases[] = {
        {"header", m("v1", "v2"), game.relinks, "members.tsv line 1: not a \"# module-members v1\" header"},
        {"a short row", m("ov023\t2\t0\t24\t24\t1\t0", "ov023\t2\t0\t24\t24\t1"), game.relinks,
         "members.tsv line 8: not a member row"},
        {"out of order", m("ov024\t", "ov020\t"), game.relinks, "members.tsv line 9: rows must ascend by module"},
        {"two cross rows", m("cross\tall\t256", "cross\tall\t256\r\ncross\tall\t1"), game.relinks,
         "members.tsv line 49: not a cross row (cross, holder, fields), each holder once"},
        {"a holder of no kind", m("cross\tov002\t34", "cross\tov003\t34"), game.relinks,
         "members.tsv line 49: not a cross row"},
        {"a split with a field short", m("split\tov007\t020d7dc0\t54\t613\t608", "split\tov007\t020d7dc0\t54\t613"),
         game.relinks, "members.tsv line 46: not a split row"},
        {"keep-out of no member", m("keep-out\tov007\t020d7db8", "keep-out\tov008\t020d7db8"), game.relinks,
         "members.tsv line 39: not a keep-out or no-fields row"},
        {"an empty keep-out", m("keep-out\tov007\t020d7db8\t020d7dc0", "keep-out\tov007\t020d7db8\t020d7db8"),
         game.relinks, "members.tsv line 39: not a keep-out or no-fields row"},
        {"holes of no member", m("holes\tov000\t0\t0", "holes\tov001\t0\t0"), game.relinks,
         "members.tsv line 30: not a holes row"},
        {"two target rows", m("cross-targets\t81", "cross-targets\t81\r\ncross-targets\t81"), game.relinks,
         "members.tsv line 121: not the one cross-targets row"},
        {"a fan row twice", m("cross-fan\t1\t46", "cross-fan\t1\t46\r\ncross-fan\t1\t45"), game.relinks,
         "members.tsv line 124: not a cross-target row"},
        {"a cross-in row of no kind", m("cross-in\timage\tov009", "cross-in\tpiece\tov009"), game.relinks,
         "members.tsv line 62: not a cross-in row"},
        {"base words of the images", m("cross-base\tov002\t0", "cross-base\tlevel-images\t0"), game.relinks,
         "members.tsv line 56: not a cross-base row"},
        {"a store of no member", game.members, r("ov043\t_ZTI17daObjKm1_Dorifu_c", "ov044\t_ZTI17daObjKm1_Dorifu_c"),
         "relinks.tsv line 37: ov044 is not a member module"},
        {"a store twice", game.members,
         r("ov043\tdata_ov043_02111b14", "ov043\tdata_ov043_02111b08\t4\tdata_ov043_02111ca0\t0\r\nov043\tdata_ov043_02111b14"),
         "relinks.tsv line 14: the same store twice"},
        {"a malformed store", game.members, r("ov017\tdata_ov017_02111a60\t4\t", "ov017\tdata_ov017_02111a60\t04\t"),
         "relinks.tsv line 2: not a store row"},
        {"cross stores out of order", game.members, game.relinks, "cross.tsv line 3: rows must ascend by module",
         "# cross-relinks v1\r\nov075\tdata_ov075_0211c9cc\t0\tdata_ov001_020abd98\t0\r\n"
         "ov004\tdata_ov004_020bbfa8\t0\tdata_ov006_021373a4\t0\r\n"},
        {"cross header", game.members, game.relinks, "cross.tsv line 1: not a \"# cross-relinks v1\" header",
         "# cross-relinks v2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleMembers members;
        std::string error;
        // The read itself must fail, without any tables being built; the message is then searched
        // for the file, line and reason.
        EXPECT_FALSE(module_members_read(c.members, c.relinks, c.cross, members, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
