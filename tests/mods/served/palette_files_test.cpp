// Palette patch files and character palettes served through the file layer's
// hooks: the named tables take the patch file's colours, everything else is
// served as the cartridge has it, and a per-character key keeps only its
// character's records.
#include <gtest/gtest.h>

#include "mods/served/asset_files.h"
#include "mods/served/palette_patch.h"
#include "served_fixture.h"

namespace {

using namespace served_test;
using bmd_fixture::palm;
using bmd_fixture::PatchRecord;

// Writes small .pal files beside a made-up cartridge dump, runs the patch pass through
// Dump::serve, and compares the log and the served bytes with what went in. The fixture's ids are
// positions in dump.files, so dump has to be declared before them; its constructor already takes
// id 0, which makes pello 1 and other 5. Each test on the fixture fills a ServedSettings first,
// because serve installs the hooks, applies the settings and runs the pass in one call. The hooks
// are globals, so TearDown clears them for the next test. The last two tests call the parser and
// the patcher directly, without a dump.
class PaletteFiles : public testing::Test {
protected:
    void TearDown() override { clear_hooks(); }
    Dump dump;
    unsigned pello = dump.add("data/player/pello_model.bmd", character_model("pello"));
    unsigned garro = dump.add("data/player/garro_model.bmd", character_model("garro", 32));
    unsigned dinnet = dump.add("data/player/dinnet_model.bmd", dinnet_model());
    unsigned head = dump.add("data/player/dinnet_head.bmd", dinnet_head_model());
    unsigned other = dump.add("data/stage/castle/castle.bmd", character_model("castle"));
};

// Consecutive values make each colour of a table different, so a shifted or reordered copy fails
// the comparison; ramp(16, 0x7C00) runs from 0x7C00 to 0x7C0F.
std::vector<u16> ramp(int n, u16 base) {
    std::vector<u16> c;
    for (int i = 0; i < n; ++i) c.push_back(u16(base + i));
    return c;
}

TEST_F(PaletteFiles, WithNoModsOnlyDinnetsModelIsClaimedAndEveryOtherFileIsTheCartridges) {
    const std::string log = dump.serve(ServedSettings{});
    // placed holds only what the pass put in, so a count of 0 means the file is read from the
    // cartridge.
    for (unsigned id = 0; id < dump.files.size(); ++id)
        if (id != dinnet) EXPECT_EQ(dump.placed.count(id), 0u) << dump.files[id].first;
    ASSERT_EQ(dump.placed.count(dinnet), 1u) << log;
    // The fixture's model holds four rows of 16, 64 colours; the served one holds 256, even with
    // default settings.
    EXPECT_EQ(bmd_fixture::colours_of(dump.served(dinnet), "dinnet_all_16p_pl").size(), 256u);
    EXPECT_EQ(catalog_id_by_suffix("dinnet_model.bmd"), dinnet) << "a path ending finds the catalog file";
    EXPECT_EQ(asset_mods_map_id(pello), pello);
}

TEST_F(PaletteFiles, ACustomPaletteRecolourTheNamedTablesAndLeavesTheRestAlone) {
    const std::vector<u16> blue = ramp(16, 0x7C00);
    dump.root.write("palettes/combo2.pal", [&] {
        // The second record names a path that is not in the dump, to show that it costs only
        // itself: the log then counts 1 record.
        Bytes b = palm({{"data/player/pello_model.bmd", "pello_body_pl", blue},
                        {"data/player/missing.bmd", "x_pl", blue}});
        return std::string(b.begin(), b.end());
    }());
    ServedSettings s;
    s.custom_palette = 2;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] CustomPalette 2: data/player/missing.bmd is not in this dump; that record is off for this run"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[mods] CustomPalette 2: 1 palette patch record(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("[mods] CustomPalette 2: data/player/pello_model.bmd 'pello_body_pl' recolored, 16 colors"),
              std::string::npos) << log;
    const Bytes served = dump.served(pello);
    EXPECT_EQ(bmd_fixture::colours_of(served, "pello_body_pl"), blue);
    EXPECT_EQ(bmd_fixture::colours_of(served, "pello_eye_pl"), bmd_fixture::colours_of(dump.files[pello].second, "pello_eye_pl"));
    // Every byte outside the recoloured table is the cartridge's.
    Bytes expected = dump.files[pello].second;
    const Bytes& original = dump.files[pello].second;
    // Ends the test on a size mismatch, since the loop below indexes both buffers up to
    // served.size().
    ASSERT_EQ(served.size(), original.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < served.size(); ++i) differing += served[i] != expected[i];
    // 16 colours of 2 bytes make 32 bytes, and each of them changes (0x0421 + i becomes 0x7C00 +
    // i), so one changed byte elsewhere would bring the count to 33.
    EXPECT_LE(differing, 32u);
    EXPECT_EQ(dump.placed.count(garro), 0u);
    EXPECT_EQ(dump.placed.count(other), 0u);
}

TEST_F(PaletteFiles, APerCharacterKeyKeepsOnlyItsCharactersRecordsAndSwitchesTheComboOff) {
    const std::vector<u16> red = ramp(32, 0x001F), green = ramp(16, 0x03E0);
    Bytes file = palm({{"data/player/pello_model.bmd", "pello_body_pl", green},
                       {"data/player/garro_model.bmd", "garro_body_pl", red}});
    dump.root.write("palettes/fire.pal", std::string(file.begin(), file.end()));
    // This text is no palette file, so reading it would be reported as "not a palmod blob"; the
    // absence of that message shows the combo was skipped.
    dump.root.write("palettes/combo1.pal", "not read");
    ServedSettings s;
    s.custom_palette = 1;
    // Entry 1 of palettes is Garro's key, and its value is the file's stem: "fire" reads
    // palettes/fire.pal. Setting it beside custom_palette is what turns the combo off.
    s.palettes[1] = "fire";
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] CustomPalette 1 is off for this run"), std::string::npos) << log;
    EXPECT_EQ(log.find("not a palmod blob"), std::string::npos) << "the combo file is never read: " << log;
    EXPECT_NE(log.find("[mods] PaletteGarro fire: 1 of 2 record(s) apply to Garro"), std::string::npos) << log;
    EXPECT_NE(log.find("[mods] PaletteGarro: data/player/garro_model.bmd 'garro_body_pl' recolored, 32 colors"),
              std::string::npos) << log;
    EXPECT_EQ(bmd_fixture::colours_of(dump.served(garro), "garro_body_pl"), red);
    EXPECT_EQ(dump.placed.count(pello), 0u) << "Pello's record is dropped for Garro's key";
}

TEST_F(PaletteFiles, APerCharacterRecordOutsideTheDumpIsOffAndTheRestApply) {
    const std::vector<u16> red = ramp(32, 0x001F);
    // Both records carry 32 colours, the size of garro_body_pl, so only the missing path can rule
    // out the first one.
    Bytes file = palm({{"data/player/garro_gone.bmd", "garro_body_pl", red},
                       {"data/player/garro_model.bmd", "garro_body_pl", red}});
    dump.root.write("palettes/ember.pal", std::string(file.begin(), file.end()));
    ServedSettings s;
    s.palettes[1] = "ember";
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] PaletteGarro ember: data/player/garro_gone.bmd is not in this dump; that record is off for this run\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[mods] PaletteGarro ember: 1 of 2 record(s) apply to Garro"), std::string::npos) << log;
    EXPECT_EQ(bmd_fixture::colours_of(dump.served(garro), "garro_body_pl"), red);
}

// Refusal is per record: the two garro records fail for different reasons, yet pello's record from
// the same file is still applied.
TEST_F(PaletteFiles, AColourCountThatDisagreesIsRefusedAndTheFileKeepsItsColours) {
    // garro_body_pl holds 32 colours; a record of 16 does not fit it.
    Bytes file = palm({{"data/player/garro_model.bmd", "garro_body_pl", ramp(16, 0x001F)},
                       {"data/player/pello_model.bmd", "pello_body_pl", ramp(16, 0x001F)},
                       {"data/player/garro_model.bmd", "garro_nothing_pl", ramp(16, 0x001F)}});
    dump.root.write("palettes/combo3.pal", std::string(file.begin(), file.end()));
    ServedSettings s;
    s.custom_palette = 3;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("'garro_body_pl' REFUSED: color count disagrees with the BMD; served as the ROM has it"),
              std::string::npos) << log;
    EXPECT_NE(log.find("'garro_nothing_pl' REFUSED: no palette of that name in the file"), std::string::npos) << log;
    // Compares the whole file, so a refused record must not leave a partly written table behind.
    EXPECT_EQ(dump.served(garro), dump.files[garro].second);
    EXPECT_EQ(bmd_fixture::colours_of(dump.served(pello), "pello_body_pl"), ramp(16, 0x001F));
}

TEST_F(PaletteFiles, DinnetBlueCopiesRowTwoIntoRowZeroOfHisModelAndHeads) {
    ServedSettings s;
    // The "dinnet:" form takes its colours from the game's own model, so no .pal file is written
    // here. Index 2 picks the row, which dinnet_model fills with blue.
    s.palettes[3] = "dinnet:blue";
    s.dinnet_palette_index = 2;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] PaletteDinnet dinnet:blue: 2 record(s) from the game's own four-player colors (row 2"),
              std::string::npos) << log;
    // Read from the dump's untouched model, so rows[32 + i] is row 2 as it was before the copy;
    // its first value is 8 << 10, or 0x2000.
    const std::vector<u16> rows = bmd_fixture::colours_of(dump.files[dinnet].second, "dinnet_all_16p_pl");
    const std::vector<u16> served = bmd_fixture::colours_of(dump.served(dinnet), "dinnet_all_16p_pl");
    ASSERT_EQ(served.size(), 256u) << "grown to sixteen rows after the palette";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(served[i], rows[32 + i]) << i;       // row 0 is now row 2
        EXPECT_EQ(served[16 + i], rows[16 + i]) << i;  // rows 1..3 as they were
    }
    // The head's 16 colours all start as 0x0200, so a match with row 2 can come only from the
    // copy.
    const std::vector<u16> heads = bmd_fixture::colours_of(dump.served(head), "dinnet_all_16p_pl");
    EXPECT_EQ(heads, std::vector<u16>(rows.begin() + 32, rows.begin() + 48)) << "a head's table takes the chosen row";
}

// Parsing is all or nothing: a refused file must leave records empty, so nothing read before the
// damage reaches the caller. The optional last argument of palm sets the declared count apart from
// the records held, as in 3 declared against 2.
TEST(PalettePatchParse, DamagedOrShortFilesAreRefusedWhole) {
    const std::vector<u16> c = {1, 2, 3};
    struct Case {
        const char* name;
        Bytes file;
        bool parses;
    } cases[] = {
        {"three declared, two held", palm({{"a.bmd", "t", c}, {"b.bmd", "t", c}}, 3), false},
        {"two held", palm({{"a.bmd", "t", c}, {"b.bmd", "t", c}}), true},
        {"no records", palm({}, 0), false},
        {"513 records", palm({{"a.bmd", "t", c}}, 513), false},
        {"empty path", palm({{"", "t", c}}), false},
        {"no colours", palm({{"a.bmd", "t", {}}}), false},
        {"trailing bytes ignored", [&] { Bytes b = palm({{"a.bmd", "t", c}}); b.push_back(9); return b; }(), true},
        {"version 1", [&] { Bytes b = palm({{"a.bmd", "t", c}}); b[4] = 1; return b; }(), false},
        {"magic", [&] { Bytes b = palm({{"a.bmd", "t", c}}); b[0] = 'Q'; return b; }(), false},
        {"cut in the colours", [&] { Bytes b = palm({{"a.bmd", "t", c}}); b.pop_back(); return b; }(), false},
    };
    for (const Case& k : cases) {
        // Fresh for each case, so records from a case that parsed cannot upset the emptiness check
        // of the next.
        std::vector<PalettePatch> records;
        EXPECT_EQ(palette_patch_parse(k.file.data(), k.file.size(), records), k.parses) << k.name;
        if (!k.parses) EXPECT_TRUE(records.empty()) << k.name;
    }
}

// palette_patch_apply edits the model's bytes in place and returns nullptr on success, otherwise
// the text of the reason, hence the string comparisons.
TEST(PalettePatchApply, ATableOfSixteenTakesARecordOfSixteenAndRefusesOneOfThirtyTwo) {
    Bytes model = character_model("x", 16);
    PalettePatch r;
    r.table = "x_body_pl";
    r.colours.assign(16, 0x7FFF);
    EXPECT_EQ(palette_patch_apply(r, model.data(), model.size()), nullptr);
    EXPECT_EQ(bmd_fixture::colours_of(model, "x_body_pl"), r.colours);
    Bytes larger = character_model("x", 32);
    EXPECT_STREQ(palette_patch_apply(r, larger.data(), larger.size()), "color count disagrees with the BMD");
    Bytes small(59, 0);
    EXPECT_STREQ(palette_patch_apply(r, small.data(), small.size()), "file too small for a BMD header");
    Bytes many = model;
    // The header word at offset 28 is the palette count.
    bmd_fixture::put32(many, 28, 65);
    EXPECT_STREQ(palette_patch_apply(r, many.data(), many.size()), "palette count is not a BMD's");
    Bytes past = model;
    // The word at offset 32 says where the palette table starts. Eight bytes before the end is
    // still inside the file, so checking the start alone would let this through; the table's
    // extent has to be measured.
    bmd_fixture::put32(past, 32, u32(past.size() - 8));
    EXPECT_STREQ(palette_patch_apply(r, past.data(), past.size()), "palette table past end of file");
}

}  // namespace
