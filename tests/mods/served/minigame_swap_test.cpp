// The minigame character swap: the wall-and-body model composed in memory and
// served through the hooks, the direct swap with its trimmed animations when
// no model can be built, the recoloured Dinnets, and the steps of the build
// (the vertex rescale, the 4x4 transcode).
#include <gtest/gtest.h>

#include "mods/served/lovesme.h"
#include "mods/served/model_parse.h"
#include "served_fixture.h"
#include "tests/support/cartridge_fixture.h"

namespace {

using namespace served_test;
using bmd_fixture::get16;
using bmd_fixture::get32;

// An animation of `tracks` 36-byte tracks after a 24-byte header.
Bytes animation(u16 tracks) {
    // Seventeen tracks make 24 + 36 * 17 = 636 bytes. The count is at 0 and the tracks' offset,
    // 24, at 20. Each track begins with its own number, so a test can tell which one was removed.
    Bytes b(24 + 36 * std::size_t(tracks), 0);
    bmd_fixture::put16(b, 0, tracks);
    bmd_fixture::put32(b, 20, 24);
    for (u16 t = 0; t < tracks; ++t) b[24 + 36 * t] = u8(t);
    return b;
}

// Puts the wall, the minigame's own body model and four animations of seventeen tracks into a
// fresh dump for each test, and clears the hooks afterwards so that none reach the next test.
// `dump` must stay the first member: members are initialised in order of declaration, and the ones
// below it call dump.add.
class MinigameSwap : public testing::Test {
protected:
    void TearDown() override { clear_hooks(); }
    Dump dump;
    unsigned target = dump.add("MG/dinnet_model.bmd", bmd_fixture::minigame_wall());
    unsigned direct = dump.add("MG/pello_model_mg.bmd", bmd_fixture::minigame_body());
    unsigned anims[4] = {dump.add("MG/dinnet_wait.bca", animation(17)), dump.add("MG/dinnet_pick.bca", animation(17)),
                         dump.add("MG/dinnet_like.bca", animation(17)), dump.add("MG/dinnet_hate.bca", animation(17))};
    // Adds the shared archive with a body and head for two characters, at 128 and 126 and at 186
    // and 184, and the recoloured model at 196 when one is given. Tests call it before dump.serve.
    void archive(const Bytes& body, const Bytes& head, const Bytes& recolour = {}) {
        // The members are found by number, so the archive needs its full 198 entries; the unused
        // ones are eight zero bytes and not models.
        std::vector<Bytes> members(198, Bytes(8, 0));
        std::vector<std::string> names;
        for (int i = 0; i < 198; ++i) names.push_back("m" + std::to_string(i) + ".bin");
        members[128] = body;
        members[126] = head;
        members[186] = body;
        members[184] = head;
        if (!recolour.empty()) members[196] = recolour;
        dump.add("ARCHIVE/arc0.narc", build_narc(members, names));
    }
};

TEST_F(MinigameSwap, PelloComposesWithTheWallAndTheResultFitsTheAnimations) {
    ServedSettings s;
    s.loves_me = 1;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter pello: composed in memory ("), std::string::npos) << log;
    // Stops here if nothing was placed, since everything below reads the served model.
    ASSERT_EQ(dump.placed.count(target), 1u) << log;
    const Bytes served = dump.served(target);
    ParsedModel* m = model_parse(served.data(), served.size());
    ASSERT_NE(m, nullptr) << "the built model parses";
    const Bytes wall = bmd_fixture::minigame_wall();
    // The wall is parsed again on its own, as the reference for the names of the bones.
    ParsedModel* w = model_parse(wall.data(), wall.size());
    ASSERT_NE(w, nullptr);
    // Its skeleton is the wall's: seventeen bones, one per track of each animation.
    ASSERT_EQ(m->bones.size(), 17u);
    for (unsigned id : anims) {
        // Because the result keeps the wall's seventeen bones, animations of seventeen tracks fit
        // as they are; the direct swap further down has to trim them.
        EXPECT_EQ(dump.placed.count(id), 0u) << "animations untouched";
        EXPECT_EQ(get16(dump.served(id), 0), m->bones.size());
    }
    for (std::size_t b = 0; b < 17; ++b) EXPECT_EQ(m->bones[b].name, w->bones[b].name) << b;
    // Three wall display lists, then the body's two.
    ASSERT_EQ(m->lists.size(), 5u);
    ASSERT_EQ(m->textures.size(), 5u);
    ASSERT_EQ(m->materials.size(), 5u);
    // The wall's own bone keeps its three lists at their old numbers, which is why the wall has to
    // come first.
    EXPECT_EQ(m->bones[1].lists, (std::vector<u8>{0, 1, 2}));
    EXPECT_EQ(m->bones[0].lists, (std::vector<u8>{3})) << "the root draws the body root's list";
    EXPECT_EQ(m->bones[3].lists, (std::vector<u8>{3})) << "body bone 2 is bone 3";
    EXPECT_EQ(m->bones[4].lists, (std::vector<u8>{4})) << "body bone 3 is bone 4";
    // The material numbers on the bones move with the lists: the body's material 0 is now 3.
    EXPECT_EQ(m->bones[0].materials, (std::vector<u8>{3}));
    // Body transforms 0, 1 (bones 0 and 4) become bones 0 and 5; transform 2 (bone 15) bone 16.
    EXPECT_EQ(m->lists[3].transforms, (std::vector<u8>{0, 5}));
    EXPECT_EQ(m->lists[4].transforms, (std::vector<u8>{16}));
    EXPECT_EQ(m->transform_map.size(), 17u);
    // Vertices halved, halves away from zero: (10, -10, 7) -> (5, -5, 4); (-3, 5, 1) -> (-2, 3, 1).
    const std::vector<u8>& c = m->lists[3].commands;
    // Bytes 0 to 3 hold the packed commands and the parameters follow, low byte first: x at 4, y
    // at 6, z at 8.
    EXPECT_EQ(s16(c[4] | c[5] << 8), 5);
    EXPECT_EQ(s16(c[6] | c[7] << 8), -5);
    EXPECT_EQ(s16(c[8] | c[9] << 8), 4);
    const std::vector<u8>& d = m->lists[4].commands;
    EXPECT_EQ(s16(d[4] | d[5] << 8), -2);
    EXPECT_EQ(s16(d[6] | d[7] << 8), 3);
    // The body's materials point past the wall's three textures and colour tables.
    EXPECT_EQ(get32(Bytes(m->materials[4].record, m->materials[4].record + 48), 4), 4u);
    EXPECT_EQ(get32(Bytes(m->materials[4].record, m->materials[4].record + 48), 8), 4u);
    // The compressed face is now 8-bit paletted (format 4) over its own colour table.
    const u32 params = get32(Bytes(m->textures[4].record, m->textures[4].record + 20), 16);
    // The format sits in bits 26 to 28 of the texture's parameters. It must change together with
    // the data, or the new bytes would be read as compressed blocks.
    EXPECT_EQ((params >> 26) & 7, 4u);
    // One byte for each pixel of an 8x8 picture.
    EXPECT_EQ(m->textures[4].data.size(), 64u);
    // Eight colours of two bytes are 16 bytes.
    EXPECT_EQ(m->palettes[4].data.size() % 16, 0u) << "padded to a multiple of 8 colours";
    model_free(m);
    model_free(w);
}

TEST_F(MinigameSwap, AGarroBodyOfTheWrongShapeFallsBackToTheDirectSwapWithTrimmedAnimations) {
    archive(bmd_fixture::minigame_body("knee_l"), bmd_fixture::minigame_head());
    ServedSettings s;
    s.loves_me = 5;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter garro: compose refused (source not the derived shape); the direct pello swap serves without the wall"),
              std::string::npos) << log;
    // Without a composed model the target gets the bytes of the other model, unchanged.
    EXPECT_EQ(dump.served(target), dump.files[direct].second) << "the minigame's Pello is served";
    for (unsigned id : anims) {
        const Bytes trimmed = dump.served(id);
        // One track of 36 bytes is gone: 636 bytes become 600. The direct model has one bone fewer
        // than the wall, and a track too many would move each later bone by its neighbour's track.
        ASSERT_EQ(trimmed.size(), dump.files[id].second.size() - 36);
        EXPECT_EQ(get16(trimmed, 0), 16u) << "one track per bone of the direct model";
        EXPECT_EQ(trimmed[24], 0);
        // Track 1 now begins at 24 + 36 = 60, and the number there is 2. Had the last track been
        // dropped instead, it would still be 1.
        EXPECT_EQ(trimmed[24 + 36], 2) << "track 1 is gone, track 2 moved down";
    }
}

TEST_F(MinigameSwap, GarroWithAGoodBodyComposesWithHisHead) {
    archive(bmd_fixture::minigame_body(), bmd_fixture::minigame_head());
    ServedSettings s;
    s.loves_me = 5;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter garro: composed in memory"), std::string::npos) << log;
    const Bytes served = dump.served(target);
    ParsedModel* m = model_parse(served.data(), served.size());
    ASSERT_NE(m, nullptr);
    // Three lists from the wall, two from the body and one from the head, so the head's list is
    // number 5.
    EXPECT_EQ(m->lists.size(), 6u);
    EXPECT_EQ(m->lists[5].transforms, (std::vector<u8>{15})) << "the head is bound to transform 15";
    EXPECT_EQ(m->bones[16].lists.back(), 5) << "and drawn by the last bone";
    // The head's material "mat_head" took texture and colour table 5.
    const Bytes rec(m->materials[5].record, m->materials[5].record + 48);
    // The head's own number, 5, is moved past the three of the wall and the two of the body: 5 + 5
    // = 10. Left as it was, it would point at the wrong texture.
    EXPECT_EQ(get32(rec, 4), 5u + 5u);
    EXPECT_EQ(get32(rec, 8), 5u + 5u);
    model_free(m);
}

TEST_F(MinigameSwap, DinnetBlueMovesTheSixteenColoursByRowTwoAndLeavesTheAnimations) {
    // The target is replaced with a model that has only one bone and sixteen colours, 8 to 23,
    // which as 15-bit colours are shades of red.
    bmd_fixture::Model t;
    t.bones = {{"skl_root", {}}};
    t.palettes = {{"dinnet_all_pl", {}}};
    for (int i = 0; i < 16; ++i) t.palettes[0].colours.push_back(u16(8 + i));  // reds near row 0
    dump.files[target].second = bmd_fixture::build(t);
    bmd_fixture::Model r;
    r.bones = {{"skl_root", {}}};
    r.palettes = {{"dinnet_all_16p_pl", {}}};
    // Four rows of sixteen. Rows 0, 1 and 3 equal the target's colours and only row 2 adds blue,
    // 10 << 10, so picking any other row would leave the colours unchanged and fail the test.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 16; ++i) r.palettes[0].colours.push_back(u16(row == 2 ? (8 + i) | 10 << 10 : 8 + i));
    // Body and head are eight zero bytes here: the recolouring must work without either.
    archive(Bytes(8, 0), Bytes(8, 0), bmd_fixture::build(r));
    ServedSettings s;
    s.loves_me = 3;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter dinnet_blue: composed in memory"), std::string::npos) << log;
    const std::vector<u16> out = bmd_fixture::colours_of(dump.served(target), "dinnet_all_pl");
    ASSERT_EQ(out.size(), 16u);
    // Colour 0 goes from 0x0008 to 0x2808: the same red with row 2's blue added.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], u16((8 + i) | 10 << 10)) << i;
    // Only colours changed and the skeleton is the target's own, so the animations need no
    // trimming.
    for (unsigned id : anims) EXPECT_EQ(dump.placed.count(id), 0u);
}

TEST_F(MinigameSwap, AnAnimationOneByteOffItsShapeIsServedAsItIsWithOneLine) {
    // The file grows from 636 to 637 bytes while its header still says seventeen tracks, so the
    // size no longer matches the count.
    dump.files[anims[2]].second.push_back(0);
    // The body has to be refused, because animations are trimmed only on the way to the direct
    // swap.
    archive(bmd_fixture::minigame_body("x"), bmd_fixture::minigame_head());
    ServedSettings s;
    s.loves_me = 6;
    const std::string log = dump.serve(s);
    EXPECT_EQ(dump.served(anims[2]), dump.files[anims[2]].second);
    EXPECT_NE(log.find("[mods] LovesMeCharacter: unexpected .bca shape (" + std::to_string(dump.files[anims[2]].second.size()) +
                       " bytes); serving it unmodified"),
              std::string::npos) << log;
    // One odd file does not stop the others: its neighbour still loses its 36 bytes.
    EXPECT_EQ(dump.served(anims[1]).size(), dump.files[anims[1]].second.size() - 36);
}

TEST_F(MinigameSwap, AnOverrideModelIsServedAsItIsAndAnUnreadableOneFallsBackToComposing) {
    // A head alone is nothing the composition would produce, so finding it served shows that the
    // override was used.
    const Bytes model = bmd_fixture::minigame_head();
    // The file is written wrapped, while the log and the served bytes are expected unwrapped; the
    // size in the log is that of the model and not of the file.
    dump.root.write("override.lz", [&] { Bytes b = lz77_tagged(model); return std::string(b.begin(), b.end()); }());
    env_set("VORNAX_LOVESME_MODEL", dump.root.file("override.lz").c_str());
    env_set("VORNAX_LOVESME_WEAVE_DUMP", dump.root.file("woven.bmd").c_str());
    ServedSettings s;
    s.loves_me = 1;
    std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter: override model " + dump.root.file("override.lz") + " (" +
                       std::to_string(model.size()) + " bytes)"),
              std::string::npos) << log;
    EXPECT_EQ(dump.served(target), model) << "unpacked and served as it is";
    EXPECT_FALSE(dump.root.exists("woven.bmd")) << "nothing was built to dump";

    // The same dump is served a second time, so the hooks of the first run have to go before it.
    // Both variables are set again afterwards.
    clear_hooks();
    env_set("VORNAX_LOVESME_MODEL", dump.root.file("missing.bmd").c_str());
    env_set("VORNAX_LOVESME_WEAVE_DUMP", dump.root.file("woven.bmd").c_str());
    log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter: override " + dump.root.file("missing.bmd") + " unreadable; composing instead"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[mods] build dumped to " + dump.root.file("woven.bmd")), std::string::npos) << log;
    const std::string woven = dump.root.read("woven.bmd");
    // Compares the bytes, so the dump has to be the final model and not some earlier stage of the
    // build.
    EXPECT_EQ(Bytes(woven.begin(), woven.end()), dump.served(target)) << "the dump is the served model";
}

TEST_F(MinigameSwap, WithoutTheMinigameModelsTheSwapIsOffWithOneLine) {
    // Renaming one of the two models is enough. The wall is still in the catalog, yet it must not
    // be touched when there is nothing to put in its place.
    dump.files[direct].first = "MG/other.bmd";
    ServedSettings s;
    s.loves_me = 1;
    const std::string log = dump.serve(s);
    EXPECT_NE(log.find("[mods] LovesMeCharacter: MG models not in the catalog; the swap is off for this run"),
              std::string::npos) << log;
    for (unsigned id : anims) EXPECT_EQ(dump.placed.count(id), 0u);
    EXPECT_EQ(dump.placed.count(target), 0u);
}

TEST(ModelRescale, TenBitAndDifferenceVerticesAndMatrixLoadsRefuseTheStream) {
    // `words` is a display list: a word packs up to four commands, lowest byte first, and their
    // parameters follow. 0x2525 is thus two commands of one parameter each. `kept` tells whether
    // the stream can be rescaled; 0x42 is no command, so the length of its parameters is unknown.
    struct Case {
        std::vector<u32> words;
        bool kept;
    } cases[] = {
        {{0x23, 0x00020003, 0x0001}, true},
        {{0x24, 0}, false},
        {{0x28, 0}, false},
        {{0x16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{0x1C, 0, 0, 0}, false},
        {{0x42}, false},
        {{0x23, 0x00020003}, false},  // ends inside its parameters
        {{0x2525, 0x00040004, 0x00080008}, true},
        {{0x1B, 0, 0, 0, 0x41}, true},
    };
    for (const Case& k : cases) {
        Bytes b(4 * k.words.size());
        for (std::size_t i = 0; i < k.words.size(); ++i) bmd_fixture::put32(b, 4 * i, k.words[i]);
        // A shift of 1 halves the vertices. The first word is printed in hex to tell which case
        // failed.
        EXPECT_EQ(model_rescale_commands(b.data(), b.size(), 1), k.kept) << std::hex << k.words[0];
    }
    Bytes v(12);
    bmd_fixture::put32(v, 0, 0x23);
    // x is the low half of the word and y the high half; z is the low half of the next. The cast
    // to u16 comes first because -6 widened directly would fill y's half with ones.
    bmd_fixture::put32(v, 4, u32(u16(-6)) | u32(u16(6)) << 16);
    bmd_fixture::put32(v, 8, u16(5));
    // A shift of 2 divides by four, and the words are changed in place. Both signs are tried on a
    // half: -1.5 and 1.5 have to move away from zero alike.
    ASSERT_TRUE(model_rescale_commands(v.data(), v.size(), 2));
    EXPECT_EQ(s16(get16(v, 4)), -2);  // -1.5 -> -2
    EXPECT_EQ(s16(get16(v, 6)), 2);
    EXPECT_EQ(s16(get16(v, 8)), 1);   // 1.25 -> 1
}

TEST(Texture4x4, EachModeDecodesToItsColoursWithTransparencyFirst) {
    const Bytes bytes = bmd_fixture::minigame_body();
    ParsedModel* m = model_parse(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    // Converts texture 1 with colour table 1 in place, so `m` no longer holds the compressed data
    // after this line.
    ASSERT_TRUE(texture_4x4_to_8bit(*m, 1, 1));
    const std::vector<u8>& ix = m->textures[1].data;
    const std::vector<u8>& pal = m->palettes[1].data;
    // Goes through both tables: the index at y * 8 + x, then two bytes of colour, low byte first.
    // Colours are compared and not indices, as the order of the new table is free apart from index
    // 0.
    auto colour = [&](int x, int y) { return u16(pal[2 * ix[y * 8 + x]] | pal[2 * ix[y * 8 + x] + 1] << 8); };
    EXPECT_EQ(ix[3], 0) << "mode 0 code 3 is transparent, index 0";
    EXPECT_EQ(colour(0, 0), 0x001F);
    EXPECT_EQ(colour(2, 0), 0x7C00);
    // Halving drops the remainder: 31 / 2 = 15 in red and in green, and 15 | 15 << 5 is 0x1EF.
    EXPECT_EQ(colour(6, 0), 0x1EF) << "mode 1 code 2: the average of red and green";
    EXPECT_EQ(ix[7], 0);
    EXPECT_EQ(colour(3, 4), 0x7FFF) << "mode 2: four colours";
    // Red is 31 * 5 / 8 = 19 and green 31 * 3 / 8 = 11, both rounded down.
    EXPECT_EQ(colour(6, 4), u16(19 | 11 << 5)) << "mode 3 code 2: 5:3 of red and green";
    // Bit 29 of the parameters. Without it, pixels with index 0 would be drawn in the table's
    // first colour instead of being left out.
    EXPECT_EQ((get32(Bytes(m->textures[1].record, m->textures[1].record + 20), 16) >> 29) & 1, 1u)
        << "colour 0 is transparent";
    model_free(m);
}

}  // namespace
