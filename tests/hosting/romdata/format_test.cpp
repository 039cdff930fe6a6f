// The file formats, their strict readers, the build-table generator and the
// record the synthetic build carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosting/romdata/romdata.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/romdata/romdata_format.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

// A failed read gives a marker text with the path in it instead of stopping the test, so the
// comparison that follows fails and prints which file was unreadable. The text is built from the
// pointer and the size, so zero bytes inside the file do not cut it short. The block belongs to
// the caller and is released with std::free once it has been copied.
std::string read_text(const std::string& path) {
    std::size_t size = 0;
    u8* block = read_whole_file(path.c_str(), &size);
    if (!block) return "<unreadable " + path + ">";
    std::string text(reinterpret_cast<char*>(block), size);
    std::free(block);
    return text;
}

// The tables the program of the tests was built from are the ones this
// program's own description of the set makes: the two cannot drift apart.
TEST(SyntheticSet, TheBuildsTablesAreTheHelpersOutput) {
    const SyntheticSet& set = synthetic_set();
    const std::string folder = build_paths::synthetic_tables;
    EXPECT_EQ(read_text(folder + "/romdata.manifest"), set.manifest);
    EXPECT_EQ(read_text(folder + "/romdata.recipe.tsv"), set.recipe);
    EXPECT_EQ(read_text(folder + "/data_bindings.tsv"), set.bindings);
}

// The first run's assembly rules, as the set's blob shows them.
TEST(SyntheticSet, BlobFollowsTheRecipe) {
    const SyntheticSet& set = synthetic_set();
    // A missing name is recorded as a failure, but index 0 is still returned so that the callers
    // index a real symbol and the remaining checks can run.
    auto sym = [&](const std::string& name) {
        for (std::size_t i = 0; i < set.syms.size(); ++i)
            if (set.syms[i].name == name) return i;
        ADD_FAILURE() << name;
        return std::size_t(0);
    };
    // A copy of the symbol's slice of the blob, from offset up to offset + size. The offset counts
    // from the start of the blob, not from the start of the part.
    auto bytes = [&](const std::string& name) {
        const SynthSym& s = set.syms[sym(name)];
        return std::vector<u8>(set.blob.begin() + s.offset, set.blob.begin() + s.offset + s.size);
    };
    // Past the end of its image: zeros only. Straddling the end: bytes, then zeros.
    EXPECT_EQ(bytes("data_ov009_02113c20"), std::vector<u8>(12, 0));
    // The symbol holds 16 bytes: the last 8 of the ov009 image, then 8 zeros. By the addresses in
    // the names the image ends at 02113c18 + 8 = 02113c20, which is where the all-zero symbol
    // checked above begins.
    std::vector<u8> straddle = bytes("data_ov009_02113c18");
    const std::vector<u8>& ov009 = synthetic_source("ov009");
    EXPECT_EQ(std::vector<u8>(straddle.begin(), straddle.begin() + 8), std::vector<u8>(ov009.end() - 8, ov009.end()));
    EXPECT_EQ(std::vector<u8>(straddle.begin() + 8, straddle.end()), std::vector<u8>(8, 0));
    // Overlapping source ranges: each symbol carries its own copy.
    std::vector<u8> gap = bytes("port_ov001_gap_020ab940"), oam = bytes("_ZN3OAM4TIMEE");
    // The gap symbol starts at 020ab940, so its offset 0x10 is address 020ab950. The 24 bytes from
    // there must equal the first 24 of the OAM symbol, although the two symbols lie at different
    // places in the blob.
    EXPECT_EQ(std::vector<u8>(gap.begin() + 0x10, gap.begin() + 0x10 + 24), std::vector<u8>(oam.begin(), oam.begin() + 24));
    // A one-symbol part has a sym row equal to its part row.
    for (const SynthPart& p : set.parts)
        if (p.name == "ov008") {
            const SynthSym& s = set.syms[sym("port_ov008_image")];
            EXPECT_EQ(s.offset, p.offset);
            EXPECT_EQ(s.size, p.size);
            EXPECT_EQ(s.digest, p.digest);
        }
}

TEST(RomdataFormat, StrictReaderAcceptsTheSetWithEitherLineEnd) {
    const SyntheticSet& set = synthetic_set();
    // The tables are split into lines and joined again with the chosen line end, so the two passes
    // differ in nothing else and must give the same result.
    for (const char* end : {"\r\n", "\n"}) {
        RomdataManifest m;
        std::string error;
        // The joined text is a temporary that is gone after this statement. The checks below read
        // names and digests from m, so the manifest has to hold its own copies.
        ASSERT_TRUE(romdata_read_manifest(join_lines(table_lines(set.manifest), end), m, error)) << error;
        EXPECT_EQ(m.digest, set.digest);
        EXPECT_EQ(m.size, set.blob.size());
        // The counts are asserted, not just expected, because the lines below index into both
        // lists.
        ASSERT_EQ(m.parts.size(), set.parts.size());
        ASSERT_EQ(m.syms.size(), set.syms.size());
        EXPECT_STREQ(m.parts[2].name, "ov002");
        EXPECT_EQ(m.parts[2].offset, set.parts[2].offset);
        // Sym offsets are blob offsets: the first of a part has the part's offset.
        EXPECT_EQ(m.syms[m.first_sym[2]].offset, m.parts[2].offset);
        // first_sym turns a part index into the index of its first symbol: ov000_syms has 2
        // symbols and ov001_syms has 4, so part 2 starts at symbol 6.
        RomdataRecipe r;
        ASSERT_TRUE(romdata_read_recipe(join_lines(table_lines(set.recipe), end), r, error)) << error;
        // Reading a recipe checks it only by itself; whether it fits this manifest is a second
        // step that needs both tables.
        EXPECT_TRUE(romdata_recipe_matches(m, r, error)) << error;
    }
}

// One way to break a table. The edit changes the lines in place, what labels the case in a
// failure, and the reader's message has to contain error.
struct TableCase {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    const char* error;  // a piece of the expected error
};

// Returns the tab-separated field n, counted from 0. In a row that begins "sym", tab,
// "ov000_syms", field 1 starts at 4 and runs to the next tab, 10 characters. For the last field
// find gives npos, and substr cuts the huge length down to the end of the line. The line must have
// at least n tabs: npos + 1 is 0, so the walk would start again at the front.
std::string field(const std::string& line, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
}
// Walks to the field as field() does and swaps in the value, which may be longer or shorter than
// the old one. The other fields and the tabs stay, so a case breaks one column only.
void set_field(std::string& line, int n, const std::string& value) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = line.find('\t', at) + 1;
    line.replace(at, line.find('\t', at) - at, value);
}

TEST(RomdataFormat, StrictReaderRejectsEveryBrokenRule) {
    // Lines of the set's manifest: 0 header, 1 part ov000_syms, 2-3 its syms,
    // 4 part ov001_syms, 5-8 its syms, 9 part ov002, ...
    const std::vector<TableCase> cases = {
        {"blank line", [](auto& l) { l.insert(l.begin() + 3, ""); }, "line 4: not a part row"},
        {"comment line", [](auto& l) { l.insert(l.begin() + 1, "# note"); }, "line 2: not a part row"},
        {"other version", [](auto& l) { l[0].replace(0, 21, "# romdata-manifest v2"); }, "line 1: not a"},
        {"upper-case digest", [](auto& l) { for (auto& c : l[0]) c = char(std::toupper(c)); }, "line 1"},
        {"leading zero", [](auto& l) { set_field(l[2], 4, "064"); }, "line 3: sym row fields"},
        {"signed number", [](auto& l) { set_field(l[2], 4, "+64"); }, "line 3: sym row fields"},
        {"extra field", [](auto& l) { l[1] += "\tx"; }, "line 2: not a part row"},
        {"unknown part name", [](auto& l) { set_field(l[1], 1, "ov0_syms"); }, "line 2: part name"},
        {"first part not ov000_syms",
         [](auto& l) {
             // Removes the part row of ov000_syms and its two symbols, which makes ov001_syms the
             // first part.
             l.erase(l.begin() + 1, l.begin() + 4);
             // The new first part is moved to offset 0; otherwise its old offset would also break
             // the rule that parts follow one another without a gap.
             set_field(l[1], 2, "0");
         },
         "first part must be ov000_syms"},
        {"part out of order", [](auto& l) { set_field(l[9], 1, "ov001"); }, "line 10: part ov001 is out of order"},
        {"gap between parts", [](auto& l) { set_field(l[4], 2, "265"); }, "not where the previous part ends"},
        {"sym of another part", [](auto& l) { set_field(l[2], 1, "ov001_syms"); }, "line 3: sym row names part"},
        {"sym not following the previous", [](auto& l) { set_field(l[3], 3, "65"); }, "line 4: symbol"},
        {"syms short of the part end", [](auto& l) { l.erase(l.begin() + 3); }, "not at the part's end"},
        {"duplicate symbol", [](auto& l) { set_field(l[3], 2, field(l[2], 2)); }, "appears twice"},
        {"not an identifier", [](auto& l) { set_field(l[2], 2, "data-1"); }, "is not a usable name"},
        {"zero-size symbol", [](auto& l) { set_field(l[2], 4, "0"); }, "line 3: symbol"},
        {"digest too long", [](auto& l) { l.back() += "0"; }, "sym row fields"},
        {"romdata not last", [](auto& l) { l.pop_back(); while (field(l.back(), 0) == "sym") l.pop_back(); l.pop_back(); },
         "the last part must be romdata"},
    };
    const SyntheticSet& set = synthetic_set();
    for (const TableCase& c : cases) {
        // Each case starts from a new copy of the good lines, so no edit carries over into the
        // next case.
        std::vector<std::string> lines = table_lines(set.manifest);
        c.edit(lines);
        RomdataManifest m;
        std::string error;
        EXPECT_FALSE(romdata_read_manifest(join_lines(lines), m, error)) << c.what;
        // Being refused is not enough: the reason must match too, or a case could pass because of
        // some unrelated mistake in its edit.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    RomdataManifest m;
    std::string error;
    std::string text = set.manifest;
    text.pop_back();  // no line end after the last line
    EXPECT_FALSE(romdata_read_manifest(text, m, error));
    // An image part must hold exactly its image symbol.
    std::string image = set.manifest;
    std::size_t at = image.find("port_ov008_image");
    // Both names are 16 characters long and ov007 still makes a usable identifier, so only the
    // rule tying the symbol's name to its part can object. If the name were not found, at would be
    // npos and replace would throw.
    image.replace(at, 16, "port_ov007_image");
    EXPECT_FALSE(romdata_read_manifest(image, m, error));
    EXPECT_NE(error.find("must hold the one symbol port_ov008_image"), std::string::npos) << error;
}

TEST(RomdataFormat, RecipeMustBelongToTheManifest) {
    const SyntheticSet& set = synthetic_set();
    RomdataManifest m;
    std::string error;
    // The manifest is good and shared by the cases below; only the recipe is edited.
    ASSERT_TRUE(romdata_read_manifest(set.manifest, m, error));
    const std::vector<TableCase> cases = {
        {"other blob size", [](auto& l) { l[0].back() = l[0].back() == '1' ? '2' : '1'; }, "another blob"},
        {"row missing", [](auto& l) { l.pop_back(); }, "sym rows"},
        {"size differs", [](auto& l) { set_field(l[1], 1, "63"); }, "differ from the manifest"},
        {"host table from an overlay", [](auto& l) { set_field(l.back(), 2, "ov002"); }, "expected arm9"},
        {"module row from arm9", [](auto& l) { set_field(l[1], 2, "arm9"); }, "expected ov000"},
    };
    // The first case changes the last digit of the blob size in the header: a final 1 becomes 2
    // and any other digit becomes 1, so the size differs whatever the set holds.
    for (const TableCase& c : cases) {
        std::vector<std::string> lines = table_lines(set.recipe);
        c.edit(lines);
        RomdataRecipe r;
        std::string text = join_lines(lines);
        bool read = romdata_read_recipe(text, r, error);
        // Either step may refuse the recipe. The match runs only after a successful read, so a
        // reader's message is not overwritten before it is checked.
        EXPECT_FALSE(read && romdata_recipe_matches(m, r, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    RomdataRecipe r;
    EXPECT_FALSE(romdata_read_recipe("# romdata-recipe v1 abc 5\r\n", r, error));
    // The header is good and the digest well formed; the row's source column says arm7, where the
    // set's rows name arm9 or an overlay. The reader must refuse it without seeing a manifest.
    EXPECT_FALSE(romdata_read_recipe(join_lines({table_lines(set.recipe)[0], "1\t2\tarm7\t0\t" + set.digest}), r, error));
}

TEST(RomdataFormat, PartNamesAndTheirHandlers) {
    struct Row {
        const char* name;
        RomdataPartKind kind;
        const char* handler;
    };
    // The shape of a name does not settle its kind: ov002 and ov008 look alike but differ in kind,
    // and ov000_syms is valid while ov002_syms is not. The invalid rows are near misses in length,
    // suffix or letter case, so a match by prefix would fail here.
    const Row rows[] = {
        {"ov000_syms", RomdataPartKind::ModuleSyms, "fill_ov000"},
        {"ov102_syms", RomdataPartKind::ModuleSyms, "fill_ov102"},
        {"ov002", RomdataPartKind::CommonModule, "fill_ov002"},
        {"ov008", RomdataPartKind::OverlayImage, "load_image_ov008"},
        {"ov059", RomdataPartKind::OverlayImage, "load_image_ov059"},
        {"romdata", RomdataPartKind::HostTables, "fill_romdata"},
        {"ov002_syms", RomdataPartKind::Invalid, ""},
        {"ov08", RomdataPartKind::Invalid, ""},
        {"ov0080", RomdataPartKind::Invalid, ""},
        {"ov008_sym", RomdataPartKind::Invalid, ""},
        {"OV008", RomdataPartKind::Invalid, ""},
        {"romdata2", RomdataPartKind::Invalid, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(romdata_part_name(r.name).kind, r.kind) << r.name;
        EXPECT_EQ(romdata_part_handler(r.name), r.handler) << r.name;
    }
}

TEST(RomdataFormat, NoteLine) {
    char note[512];
    // Two digests of full length with different letters, so the expected texts show which one was
    // printed where, and that only the first 16 characters appear.
    std::string digest(64, 'a'), other(64, 'b');
    romdata_format_note(note, sizeof note, "/games/vx", 22040, digest.c_str(), true, 22040, digest.c_str());
    EXPECT_STREQ(note,
                 "asset root  /games/vx\r\nromdata     22040 bytes sha aaaaaaaaaaaaaaaa -- MATCH (exe built for 22040 "
                 "bytes sha aaaaaaaaaaaaaaaa)");
    romdata_format_note(note, sizeof note, "/r", 5, digest.c_str(), false, 7, other.c_str());
    EXPECT_STREQ(note,
                 "asset root  /r\r\nromdata     5 bytes sha aaaaaaaaaaaaaaaa -- MISMATCH (exe built for 7 bytes sha "
                 "bbbbbbbbbbbbbbbb)");
    std::string root(600, 'r');
    // The root alone is longer than the 512-byte buffer, so the note must be cut to 511 characters
    // and its closing zero.
    romdata_format_note(note, sizeof note, root.c_str(), 5, digest.c_str(), false, 7, other.c_str());
    EXPECT_EQ(std::strlen(note), 511u);
}

TEST(RomdataFiles, ReadWholeFile) {
    TempDir dir;
    // The length is given because the data has a zero in the middle; built from the bare literal,
    // the string would end after "ab".
    dir.write("a.bin", std::string("ab\0cd", 5));
    dir.write("empty.bin", "");
    std::size_t size = 77;
    u8* block = read_whole_file(dir.file("a.bin").c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(block, "ab\0cd\0", 6), 0);  // a zero after the last byte
    std::free(block);
    block = read_whole_file(dir.file("empty.bin").c_str(), &size);
    // An empty file is a success: a real block holding just the closing zero, with size 0. Only a
    // null result means failure, so callers can tell the two apart.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block[0], 0);
    std::free(block);
    // Set back to 77, since the empty file left 0 here. The two failing reads below must not touch
    // it.
    size = 77;
    EXPECT_EQ(read_whole_file(dir.file("none.bin").c_str(), &size), nullptr);
    EXPECT_EQ(read_whole_file(dir.path().c_str(), &size), nullptr);  // a folder
    EXPECT_EQ(size, 77u);
}

// What the program built from the synthetic tables knows of its data.
TEST(RomdataBuild, SyntheticRecordIsTheTablesOfItsFolder) {
    const SyntheticSet& set = synthetic_set();
    const RomdataBuild& build = romdata_build();
    ASSERT_TRUE(build.present);
    EXPECT_EQ(build.blob_size, set.blob.size());
    EXPECT_STREQ(build.blob_digest, set.digest.c_str());
    EXPECT_EQ(romdata_embedded_manifest(), set.manifest);
    EXPECT_EQ(romdata_embedded_recipe(), set.recipe);
    // Asserted because the loop runs to the build's count and uses the same index on the set's
    // parts.
    ASSERT_EQ(build.part_count, set.parts.size());
    for (u32 i = 0; i < build.part_count; ++i) {
        EXPECT_EQ(build.parts[i].name, set.parts[i].name);
        EXPECT_EQ(build.parts[i].offset, set.parts[i].offset);
        EXPECT_EQ(build.parts[i].size, set.parts[i].size);
        // The recorded name is compared with the one worked out from the part name, so the
        // generator and the naming rule in the library have to agree.
        EXPECT_EQ(build.parts[i].handler_name, romdata_part_handler(set.parts[i].name));
        EXPECT_NE(build.parts[i].handler, nullptr);
    }
    EXPECT_EQ(build.parts[0].offset, 0u);
    EXPECT_STREQ(build.parts[build.part_count - 1].name, "romdata");
    // Here the function pointer itself is compared; in the loop above a handler is checked only by
    // its name and for not being null.
    EXPECT_EQ(build.parts[build.part_count - 1].handler, &fill_romdata);
}

// The generator refuses tables the build cannot use, with the reason.
TEST(BuildTables, GeneratorRefusesBrokenTables) {
    // The edit gets both tables as whole texts, since a case may break either one or the agreement
    // between them.
    struct Case {
        const char* what;
        std::function<void(std::string& manifest, std::string& recipe)> edit;
        const char* error;  // empty: generation succeeds
    };
    // Replaces the first occurrence only. The assertion stops an edit whose target is no longer in
    // the table, but it returns from this lambda alone, so the case still runs on and fails on its
    // own checks too.
    auto rename = [](std::string& text, const std::string& from, const std::string& to) {
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Two cases move a symbol by changing the address in its name: 0208715c to 0208715e is two
    // bytes up and opens a hole, 0208eeec to 0208eeeb is one byte down and makes a straddle. The
    // first case is the control: the same run with untouched tables must succeed, or the refusals
    // would prove little.
    const std::vector<Case> cases = {
        {"the synthetic set", [](std::string&, std::string&) {}, ""},
        {"camera table with a hole",
         [&](std::string& m, std::string&) { rename(m, "data_0208715c", "data_0208715e"); }, "has a hole"},
        {"object table straddled",
         [&](std::string& m, std::string&) { rename(m, "data_0208eeec", "data_0208eeeb"); }, "straddles"},
        {"host global with a compiler name",
         [&](std::string& m, std::string&) { rename(m, "SUBLEVEL_LEVEL_TABLE", "_ZN5LevelE"); }, "clash"},
        {"recipe of another blob",
         [&](std::string&, std::string& r) {
             const std::string size = std::to_string(synthetic_set().blob.size());
             // The size is matched with the space before it and the line end after it, so it is
             // found as the last item of the header and not as digits inside a digest or a
             // tab-separated row. A blob of 22040 bytes would be announced as 22041.
             rename(r, " " + size + "\r\n", " " + std::to_string(synthetic_set().blob.size() + 1) + "\r\n");
         },
         "another blob"},
        {"manifest not strict", [&](std::string& m, std::string&) { m += "\r\n"; }, "not a part row"},
    };
    for (const Case& c : cases) {
        // New folders for each case, so output left by the succeeding case cannot be taken for
        // that of another.
        TempDir tables, out;
        std::string manifest = synthetic_set().manifest, recipe = synthetic_set().recipe;
        c.edit(manifest, recipe);
        tables.write("romdata.manifest", manifest);
        tables.write("romdata.recipe.tsv", recipe);
        tables.write("synthetic.txt", "made for the tests\n");  // no pointer words or fix-ups
        VornaxRunOptions options;
        options.program = build_paths::tablegen;
        // After the two named options come the folder of tables to read and the folder to write
        // to, in that order.
        options.args = {"--game", build_paths::source("tools/tablegen/game"), "--keys",
                        build_paths::source("hosting/romdata/data_keys.tsv"), tables.path(), out.path()};
        options.folder = out.path();
        VornaxRun run = run_vornax(options);
        if (*c.error == '\0') {
            EXPECT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
            EXPECT_TRUE(out.exists("romdata_build.cpp")) << c.what;
            // The manifest is passed on to the output byte for byte, line ends included.
            EXPECT_EQ(out.read("romdata.manifest"), manifest) << c.what;
        } else {
            // Exactly 1 is the generator's refusal; a crash or another exit code would not count
            // as one.
            EXPECT_EQ(run.exit_code, 1) << c.what;
            EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        }
    }
}

}  // namespace
