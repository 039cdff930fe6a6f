// Versus colours at the file layer: Dinnet's rows grown to sixteen, the head
// records of seat 0, and the bros' category colours for the seats that play them.
#include <gtest/gtest.h>

#include <cmath>

#include "mods/served/recolour.h"
#include "mods/served/vs_colours.h"
#include "served_fixture.h"

namespace {

using namespace served_test;

// Builds small model files, passes them through the file layer under various settings of the
// colour variables, and reads the palettes back from the served bytes. Each test sets its
// variables first, then calls dump.serve(), whose returned log is searched for the expected line
// before the files are looked at. Recoloured entries are compared by OKLCH hue, so lightness and
// chroma may differ from the requested colour; untouched entries are compared exactly. A test that
// serves twice calls clear_hooks() in between, so that the second value is judged by itself.
float hue_of(u16 c) {
    u8 rgb[3];
    colour_555_to_rgb(c, rgb);
    float l, ch, h;
    colour_srgb_to_oklch(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, &l, &ch, &h);
    return h;
}
// Unpacks 0xRRGGBB, so 0x00d2ff gives red 0, green 210, blue 255, and takes the same conversion as
// hue_of() so that the two hues can be compared.
float hue_of_rgb(u32 rgb) {
    float l, c, h;
    colour_srgb_to_oklch(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, &l, &c, &h);
    return h;
}
// Hue is an angle, so the shorter way round counts: 350 and 10 differ by 340 directly, and fmin
// picks 360 - 340 = 20. Both inputs have to lie within one turn.
float hue_gap(float a, float b) {
    const float d = std::fabs(a - b);
    return std::fmin(d, 360.0f - d);
}

// Pello's model with a body table of 340 colours: mid reds everywhere.
Bytes pello_model() {
    bmd_fixture::Model m;
    m.bones = {{"skl_root", {}}};
    bmd_fixture::Palette body{"pello_body_pl", {}};
    // Red sits in the low five bits, green in the next five, blue above. Entry 141 gets red 10 + 9
    // = 19, green 2 and blue 2, so a blue hue there can only come from recolouring.
    for (int i = 0; i < 340; ++i) body.colours.push_back(u16((10 + i % 12) | (2 + i % 3) << 5 | 2 << 10));
    m.palettes = {body};
    return bmd_fixture::build(m);
}

class VsColours : public testing::Test {
protected:
    void TearDown() override { clear_hooks(); }
    // Has to stay above the four indexes: members are initialised in declaration order, and each
    // of their initialisers calls dump.add().
    Dump dump;
    unsigned dinnet = dump.add("data/player/dinnet_model.bmd", dinnet_model());
    unsigned head = dump.add("data/player/dinnet_head.bmd", dinnet_head_model());
    unsigned pello = dump.add("data/player/pello_model.bmd", pello_model());
    unsigned brusk = dump.add("data/player/brusk_model.bmd", character_model("brusk", 16));
};

TEST_F(VsColours, WithoutTheVariableDinnetStillGetsSixteenRowsInTheBuiltInColours) {
    const std::string log = dump.serve(ServedSettings{});
    // Four rows of 16 two-byte colours make 128 bytes, and sixteen rows make 512. The match stops
    // before the offset, which depends on the file's size.
    EXPECT_NE(log.find("[mods] dinnet_all_16p_pl grown to 16 rows (128 -> 512 bytes at +"), std::string::npos) << log;
    const std::vector<u16> rows = bmd_fixture::colours_of(dump.files[dinnet].second, "dinnet_all_16p_pl");
    const std::vector<u16> grown = bmd_fixture::colours_of(dump.served(dinnet), "dinnet_all_16p_pl");
    ASSERT_EQ(grown.size(), 256u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(grown[i], rows[i]) << "seats 0..3 keep the cartridge's rows";
    // Seat 6: body 00d2ff, shoes 8c3200, on row 2.
    for (int e : {0, 1, 2, 3}) EXPECT_LT(hue_gap(hue_of(grown[16 * 6 + e]), hue_of_rgb(0x00d2ff)), 12.0f) << e;
    // Entries 7 and 8 carry the shoe colour, while 0 to 3 above carry the body colour.
    for (int e : {7, 8}) EXPECT_LT(hue_gap(hue_of(grown[16 * 6 + e]), hue_of_rgb(0x8c3200)), 12.0f) << e;
    // Seat 6 starts at entry 96 of the grown table and its source row 2 at entry 32, so grown[100]
    // must equal rows[36].
    for (int e : {4, 5, 6, 9, 15}) EXPECT_EQ(grown[16 * 6 + e], rows[32 + e]) << "other entries are the row's own";
    // The rest of the file is the cartridge's, padded, then the new rows.
    const Bytes& old = dump.files[dinnet].second;
    const Bytes served = dump.served(dinnet);
    // The old size is rounded up to a multiple of four before the 512 new bytes: 1001 would become
    // 1004, then 1516.
    EXPECT_EQ(served.size(), ((old.size() + 3) & ~std::size_t(3)) + 512);
}

TEST_F(VsColours, OneFieldSetsSeatZeroAndItsHeadAndAWrongCommaCountIsIgnored) {
    // Three commas make four fields. Only field 0 is filled, as body:shoes.
    env_set("VORNAX_VS_COLORS", "00ff00:0000ff,,,");
    std::string log = dump.serve(ServedSettings{});
    EXPECT_NE(log.find("[mods] VORNAX_VS_COLORS slot 0: body 00ff00 shoes 0000ff"), std::string::npos) << log;
    // An empty field logs no slot line.
    EXPECT_EQ(log.find("slot 1:"), std::string::npos) << log;
    const std::vector<u16> grown = bmd_fixture::colours_of(dump.served(dinnet), "dinnet_all_16p_pl");
    ASSERT_EQ(grown.size(), 256u);
    EXPECT_LT(hue_gap(hue_of(grown[0]), hue_of_rgb(0x00ff00)), 12.0f);
    EXPECT_LT(hue_gap(hue_of(grown[7]), hue_of_rgb(0x0000ff)), 12.0f);
    const std::vector<u16> heads = bmd_fixture::colours_of(dump.served(head), "dinnet_all_16p_pl");
    EXPECT_EQ(heads, std::vector<u16>(grown.begin(), grown.begin() + 16)) << "the heads wear seat 0's row";
    EXPECT_NE(log.find("[mods] VORNAX_VS_COLORS: data/player/dinnet_head.bmd 'dinnet_all_16p_pl' recoloured, 16 colours"),
              std::string::npos) << log;

    clear_hooks();
    // Five commas fit neither form, so the whole value is dropped, including the well-formed field
    // 0.
    env_set("VORNAX_VS_COLORS", "00ff00:0000ff,,,,,");
    log = dump.serve(ServedSettings{});
    EXPECT_NE(log.find("[mods] VORNAX_VS_COLORS ignored: 5 comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)"),
              std::string::npos) << log;
    // The head is replaced only for a seat 0 colour, so a dropped value leaves nothing placed for
    // it.
    EXPECT_EQ(dump.placed.count(head), 0u);
}

TEST_F(VsColours, TheVariablesRefusalsEachSayWhy) {
    struct Case {
        // The third value has 13 characters in field 0, commas at 13 and 14, and the stray x (hex
        // 78) at 15. The last value is well formed but empty, so its line does not say "ignored".
        const char* value;
        const char* line;
    } cases[] = {
        {"ab", "[mods] VORNAX_VS_COLORS ignored: 2 bytes, the contract allows"},
        {"00ff00:0000ff,,x,", "[mods] VORNAX_VS_COLORS ignored: byte 78 at 15 is not a hex digit, a colon or a comma"},
        {"00ff00:0000f,,,", "[mods] VORNAX_VS_COLORS ignored: field 0 is neither empty nor bbbbbb:ssssss"},
        {",,,", "[mods] VORNAX_VS_COLORS: every field is empty; every Dinnet keeps his built-in colour"},
    };
    for (const Case& k : cases) {
        clear_hooks();
        env_set("VORNAX_VS_COLORS", k.value);
        const std::string log = dump.serve(ServedSettings{});
        EXPECT_NE(log.find(k.line), std::string::npos) << k.value << "\n" << log;
        const std::vector<u16> grown = bmd_fixture::colours_of(dump.served(dinnet), "dinnet_all_16p_pl");
        const std::vector<u16> rows = bmd_fixture::colours_of(dump.files[dinnet].second, "dinnet_all_16p_pl");
        ASSERT_EQ(grown.size(), 256u) << k.value;
        // A refused value must not stop the growth to sixteen rows, nor alter the four rows that
        // were there.
        EXPECT_EQ(std::vector<u16>(grown.begin(), grown.begin() + 64), rows) << k.value;
    }
}

TEST_F(VsColours, TheCharacterVariablesRefusalsEachSayWhy) {
    struct Case {
        // In the first value the field takes bytes 0 to 9 and the comma byte 10, which puts the q
        // (hex 71) at 11. Its three commas are right, so the bad byte alone causes the refusal.
        const char* value;
        const char* line;
    } cases[] = {
        {"2040ff::::,q,,", "[mods] VORNAX_VS_CHAR_COLORS ignored: byte 71 at 11 is not a hex digit, a colon or a comma\n"},
        {"2040ff::::,,,,", "[mods] VORNAX_VS_CHAR_COLORS ignored: 4 comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)\n"},
        {",,,", "[mods] VORNAX_VS_CHAR_COLORS: every field is empty; every bro keeps his ROM colours\n"},
    };
    for (const Case& k : cases) {
        clear_hooks();
        // Seat 0 plays Pello, so his file would be recoloured if the colour value were accepted.
        env_set("VORNAX_VS_CHARS", "1,,,");
        env_set("VORNAX_VS_CHAR_COLORS", k.value);
        const std::string log = dump.serve(ServedSettings{});
        EXPECT_NE(log.find(k.line), std::string::npos) << k.value << "\n" << log;
        EXPECT_EQ(dump.served(pello), dump.files[pello].second) << k.value;
    }
}

TEST_F(VsColours, TwoSeatsPlayingPelloShareTheFirstSeatsColours) {
    env_set("VORNAX_VS_CHARS", "1,1,2,0");
    // A field holds five categories split by four colons. Seats 0 and 1 ask for different hat
    // colours, blue and red, so the result shows whose was used.
    env_set("VORNAX_VS_CHAR_COLORS", "2040ff::::,ff0000::::,::::,");
    const std::string log = dump.serve(ServedSettings{});
    EXPECT_NE(log.find("[mods] VORNAX_VS_CHAR_COLORS: slots 0 and 1 both play Pello; the bros share one palette file, so slot 0's colours win for both"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[mods] VORNAX_VS_CHAR_COLORS Pello (slot 0): hat+undershirt=2040ff"), std::string::npos) << log;
    EXPECT_NE(log.find("[mods] VORNAX_VS_CHAR_COLORS: Pello hat+undershirt 'pello_body_pl' recoloured, 1 index(es)"),
              std::string::npos) << log;
    const std::vector<u16> before = bmd_fixture::colours_of(dump.files[pello].second, "pello_body_pl");
    const std::vector<u16> after = bmd_fixture::colours_of(dump.served(pello), "pello_body_pl");
    ASSERT_EQ(after.size(), before.size());
    // Index 141 is the one hat+undershirt entry changed in this table. Its hue must be near seat
    // 0's blue, not seat 1's red.
    EXPECT_LT(hue_gap(hue_of(after[141]), hue_of_rgb(0x2040ff)), 12.0f);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i != 141) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(dump.placed.count(brusk), 0u) << "no seat plays Brusk";
}

TEST_F(VsColours, CategoriesPastTheTableAreRefusedAndFourColonsSetNothing) {
    env_set("VORNAX_VS_CHARS", "3,,,");
    // Three empty categories come first, then colours for the last two.
    env_set("VORNAX_VS_CHAR_COLORS", ":::123456:ff8800,,,");
    std::string log = dump.serve(ServedSettings{});
    // brusk_body_pl holds 16 colours; the shoes' indices 225 and 249 lie past it.
    EXPECT_NE(log.find("[mods] VORNAX_VS_CHAR_COLORS: Brusk shoes 'brusk_body_pl' REFUSED: category index past the end of the BMD palette; that palette keeps the ROM's colours"),
              std::string::npos) << log;
    // Brusk's file must come out byte for byte as it went in, with no partial recolouring.
    EXPECT_EQ(dump.served(brusk), dump.files[brusk].second);

    clear_hooks();
    env_set("VORNAX_VS_CHARS", "1,,,");
    // Four bare colons are a valid field that names no colour, so it counts as empty and must not
    // be reported as an error.
    env_set("VORNAX_VS_CHAR_COLORS", "::::,,,");
    log = dump.serve(ServedSettings{});
    EXPECT_NE(log.find("[mods] VORNAX_VS_CHAR_COLORS: every field is empty; every bro keeps his ROM colours"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("ignored"), std::string::npos) << log;
    EXPECT_EQ(dump.placed.count(pello), 0u);
}

}  // namespace
