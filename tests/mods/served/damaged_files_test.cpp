// Damaged outside input: a thousand randomly damaged copies each of a patch
// file, a model, a collision file and an LZ77 stream go through the readers
// and checks the served files use; under AddressSanitizer none of them may
// read or write outside its buffer, and a damaged file served through the
// hooks leaves the cartridge's bytes with one line.
#include <gtest/gtest.h>

#include <random>

#include "mods/served/asset_files.h"
#include "mods/served/model_parse.h"
#include "mods/served/palette_patch.h"
#include "mods/served/stage_geom.h"
#include "mods/served/vs_colours.h"
#include "served_fixture.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"

namespace {

using namespace served_test;

// A copy with a few bytes changed, cut short or lengthened, in a buffer of
// exactly its own size (so that a read past its end is caught).
Bytes damaged(const Bytes& good, std::mt19937& random) {
    Bytes b = good;
    // Each kind first hits one to six bytes. Kinds 0 to 2 flip a single bit per hit and kind 3
    // writes a random byte; kind 1 then cuts the copy and kind 2 lengthens it.
    const int kind = int(random() % 4);
    const int hits = 1 + int(random() % 6);
    for (int i = 0; i < hits && !b.empty(); ++i) {
        const std::size_t at = random() % b.size();
        if (kind == 3) b[at] = u8(random());
        else b[at] ^= u8(1u << (random() % 8));
    }
    // The new length is 0 to size - 1, so the cut is real and an empty buffer is among the inputs
    // the readers must take.
    if (kind == 1 && !b.empty()) b.resize(random() % b.size());
    // Adds 0 to 63 copies of one random byte, so a length of 0 leaves the size as it was.
    if (kind == 2) b.resize(b.size() + random() % 64, u8(random()));
    return b;
}

TEST(DamagedFiles, PatchFilesAreParsedOrRefusedWithinTheirBytes) {
    // A fixed seed: each run makes the same thousand copies, and a failure can be repeated. The
    // other tests use other seeds.
    std::mt19937 random(11);
    const Bytes good = bmd_fixture::palm({{"data/player/pello_model.bmd", "pello_body_pl", std::vector<u16>(16, 0x7C00)},
                                          {"data/player/garro_model.bmd", "garro_body_pl", std::vector<u16>(32, 0x001F)}});
    const Bytes model = character_model("pello");
    int parsed = 0;
    for (int i = 0; i < 1000; ++i) {
        const Bytes b = damaged(good, random);
        std::vector<PalettePatch> records;
        // Records are looked at only after a successful parse; a refusal is a good outcome for a
        // damaged file.
        if (!palette_patch_parse(b.data(), b.size(), records)) continue;
        ++parsed;
        for (const PalettePatch& r : records) {
            // These bounds must hold for each accepted record, however the lengths in the file
            // were damaged: a path of 1 to 127 characters, a table name of at most 63, and as many
            // colours as the count says.
            ASSERT_GE(r.path.size(), 1u);
            ASSERT_LE(r.path.size(), 127u);
            ASSERT_LE(r.table.size(), 63u);
            ASSERT_EQ(r.colours.size(), std::size_t(r.colour_count));
            // The patch is written in place, so each record gets a fresh model. Whether it applies
            // does not matter, only that it stays within the buffer.
            Bytes m = model;
            palette_patch_apply(r, m.data(), m.size());
        }
    }
    EXPECT_GT(parsed, 0) << "some damage only touches colours";
}

TEST(DamagedFiles, ModelsAreParsedWrittenComposedAndCheckedWithinTheirBytes) {
    std::mt19937 random(12);
    // The wall stays undamaged for the whole run, so each composition fails or succeeds because of
    // the damaged body.
    const Bytes wall_bytes = bmd_fixture::minigame_wall();
    ParsedModel* wall = model_parse(wall_bytes.data(), wall_bytes.size());
    ASSERT_NE(wall, nullptr);
    // The three sources take turns by i % 3, so a thousand rounds give each at least 333 copies.
    const Bytes sources[] = {bmd_fixture::minigame_body(), bmd_fixture::minigame_wall(), dinnet_model()};
    int parsed = 0;
    for (int i = 0; i < 1000; ++i) {
        const Bytes b = damaged(sources[i % 3], random);
        stage_model_check(b.data(), b.size());
        PalettePatch r;
        r.table = "dinnet_all_16p_pl";
        r.colours.assign(64, 1);
        // The patch changes its buffer, and `b` is still needed as it was for the calls that
        // follow.
        Bytes copy = b;
        palette_patch_apply(r, copy.data(), copy.size());
        FileBytes grown;
        vs_dinnet_rows_grow(b.data(), b.size(), grown);
        ParsedModel* m = model_parse(b.data(), b.size());
        if (!m) continue;
        ++parsed;
        std::vector<u8> out;
        // Refusing to write is allowed. What was written must parse again, or the game would be
        // served a model that its own reader rejects.
        if (model_write(*m, out)) {
            ParsedModel* again = model_parse(out.data(), out.size());
            EXPECT_NE(again, nullptr) << "a written model parses";
            model_free(again);
        }
        // A null result means success; otherwise it is the reason for the refusal, and `out` is
        // not looked at. No head is given here.
        if (derived_model_compose(*wall, *m, nullptr, out) == nullptr) {
            ParsedModel* built = model_parse(out.data(), out.size());
            EXPECT_NE(built, nullptr) << "a composed model parses";
            model_free(built);
        }
        // Tries each texture with each colour table, including pairs no material uses. It comes
        // last because it rewrites the model in place, and writing and composing should see the
        // model as parsed.
        for (std::size_t t = 0; t < m->textures.size(); ++t)
            for (std::size_t p = 0; p < m->palettes.size(); ++p) texture_4x4_to_8bit(*m, t, p);
        model_free(m);
    }
    model_free(wall);
    EXPECT_GT(parsed, 0);
}

TEST(DamagedFiles, CollisionFilesAreCheckedWithinTheirBytes) {
    std::mt19937 random(13);
    const Bytes good = kcl_fixture::build(kcl_fixture::test_scene());
    // The undamaged file has to pass first, or the refusals counted below would say nothing about
    // the damage. Null means accepted.
    ASSERT_EQ(stage_collision_check(good.data(), good.size()), nullptr);
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const Bytes b = damaged(good, random);
        refused += stage_collision_check(b.data(), b.size()) != nullptr;
    }
    EXPECT_GT(refused, 0);
}

TEST(DamagedFiles, Lz77StreamsUnpackWithinTheirBytesOrAreRefused) {
    std::mt19937 random(14);
    const Bytes good = lz77_tagged(kcl_fixture::build(kcl_fixture::test_scene()));
    for (int i = 0; i < 1000; ++i) {
        const Bytes b = damaged(good, random);
        FileBytes out;
        // The size is compared only while the tag is intact. The length after the tag may itself
        // be damaged; an accepted stream must then still unpack to just that many bytes. The check
        // for more than 8 bytes comes first, so that the tag and length can be read.
        if (asset_unwrap(b.data(), b.size(), out) && b.size() > 8 && std::memcmp(b.data(), "LZ77", 4) == 0)
            ASSERT_EQ(out.size, std::size_t(lz77_stream_size(b.data() + 4)));
        FileBytes member;
        // The stream is no archive at all, so this gives the archive reader input of the wrong
        // kind, with only memory errors looked for.
        narc_member_unwrap(b.data(), b.size(), 0, member);
    }
}

TEST(DamagedFiles, ArchivesGiveTheirMembersOnlyWhenEverySpanFits) {
    std::mt19937 random(15);
    // A plain member, a wrapped one and one of three bytes, an odd length. Member 1 has to come
    // out at its unpacked 300 bytes, and index 3 is one past the end.
    const Bytes good = build_narc({Bytes(40, 1), lz77_tagged(Bytes(300, 2)), Bytes(3, 3)}, {"a.bin", "b.bin", "c.bin"});
    FileBytes m;
    ASSERT_TRUE(narc_member_unwrap(good.data(), good.size(), 1, m));
    EXPECT_EQ(m.size, 300u);
    EXPECT_FALSE(narc_member_unwrap(good.data(), good.size(), 3, m));
    for (int i = 0; i < 1000; ++i) {
        const Bytes b = damaged(good, random);
        // Index 3 is asked for as well, since damage to the archive's tables may make it seem to
        // exist. `m` is reused, so each read must cope with an earlier result in it.
        for (u32 k = 0; k < 4; ++k) narc_member_unwrap(b.data(), b.size(), k, m);
    }
}

TEST(DamagedFiles, ADamagedPatchFileServedThroughTheHooksLeavesTheCartridgesColoursWithOneLine) {
    Dump dump;
    const unsigned pello = dump.add("data/player/pello_model.bmd", character_model("pello"));
    // Unlike the first test, this one passes a second argument, 2, to the builder; the file that
    // results is one the loader must refuse as a whole.
    Bytes file = bmd_fixture::palm({{"data/player/pello_model.bmd", "pello_body_pl", std::vector<u16>(16, 1)}}, 2);
    dump.root.write("palettes/combo1.pal", std::string(file.begin(), file.end()));
    ServedSettings s;
    s.custom_palette = 1;
    const std::string log = dump.serve(s);
    clear_hooks();
    EXPECT_NE(log.find("[mods] CustomPalette 1: " + dump.root.file("palettes/combo1.pal") +
                       " is not a palmod blob this build understands; colors stay the ROM's"),
              std::string::npos) << log;
    std::size_t lines = 0;
    // Steps one character past each hit, so each "[mods]" is counted once. A second line, for
    // instance one per model, would make the count 2.
    for (std::size_t at = log.find("[mods]"); at != std::string::npos; at = log.find("[mods]", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(dump.served(pello), dump.files[pello].second);
}

}  // namespace
