// Level-overlay images: the table of the 51 overlays, the image copies, the
// translators and the fix-ups.
#include <elf.h>

#include <cstdlib>
#include <set>

#include "hosting/romdata/romdata.h"
#include "platform/env.h"
#include "tests/hosting/modules/module_data_fixture.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(LevelOverlays, TableOfTheFiftyOneOverlays) {
    u64 image = 0, buffer = 0, pairs = 0;
    int no_tail = 0;
    // Starting from the largest u32 lets the first shape replace it.
    u32 fewest = ~0u, most = 0;
    std::set<int> modules;
    for (const LevelOverlayShape& s : kLevelOverlayShapes) {
        modules.insert(s.module);
        image += s.image_bytes;
        buffer += s.range_size();
        pairs += s.pairs;
        no_tail += s.tail_bytes == 0;
        fewest = std::min(fewest, s.pairs);
        most = std::max(most, s.pairs);
        EXPECT_EQ(s.range_size(), s.image_bytes + s.tail_bytes) << s.module;
        EXPECT_EQ(s.image_bytes % 32, 0u) << s.module;
        EXPECT_EQ(s.range_size() % 32, 0u) << s.module;
        EXPECT_GT(s.pairs, 0u) << s.module;
    }
    // 8 to 59 is 52 numbers, so 51 distinct modules with these ends and without 49 can be no other
    // set.
    EXPECT_EQ(modules.size(), 51u);
    EXPECT_EQ(*modules.begin(), 8);
    EXPECT_EQ(*modules.rbegin(), 59);
    EXPECT_EQ(modules.count(49), 0u);
    EXPECT_EQ(image, 335488u);
    // The difference from the image total, 343552 - 335488 = 8064 bytes, is the tails of the 34
    // overlays that have one.
    EXPECT_EQ(buffer, 343552u);
    EXPECT_EQ(pairs, 4679u);
    EXPECT_EQ(no_tail, 17);
    EXPECT_EQ(fewest, 14u);
    EXPECT_EQ(most, 245u);
    EXPECT_EQ(level_overlay_shape(38)->pairs, 14u);
    EXPECT_EQ(level_overlay_shape(42)->pairs, 14u);
    EXPECT_EQ(level_overlay_shape(22)->pairs, 245u);
    // 49 is the hole in the numbering and 60 is past its end; both must give null, not a
    // neighbour's shape.
    EXPECT_EQ(level_overlay_shape(49), nullptr);
    EXPECT_EQ(level_overlay_shape(60), nullptr);
}

// The set is applied again before each test, because a fix-up leaves host addresses in the images
// and the tests here begin from console addresses.
class Overlays : public testing::Test {
protected:
    void SetUp() override { apply_module_set(); }
};

// Every overlay of the set: its image copied, its tail zero, its translator
// exact at both ends, its start and end words.
TEST_F(Overlays, EveryImageLoadsAndTranslates) {
    LevelOverlayImages images = level_overlay_images();
    ASSERT_EQ(images.count, 51u);
    const ModuleSet& set = module_set();
    for (u32 i = 0; i < images.count; ++i) {
        const LevelOverlayImage& li = images.rows[i];
        const LevelOverlayShape* shape = level_overlay_shape(li.module);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(li.image_size, shape->image_bytes) << li.name;
        EXPECT_EQ(li.range_size, shape->range_size()) << li.name;
        EXPECT_EQ(li.pair_count, shape->pairs) << li.name;
        // These two words hold console addresses, not host ones, and the end is exclusive: it is
        // the first address past image and tail.
        EXPECT_EQ(*li.start_word, kLevelOverlayBase) << li.name;
        EXPECT_EQ(*li.end_word, shape->range_end) << li.name;
        EXPECT_TRUE(in_qvstate(li.image, li.range_size)) << li.name;
        EXPECT_EQ(host(li.image) % 32, 0u) << li.name;

        u64 part = set.part_offset.at(li.name);
        bool image_ok = std::memcmp(li.image, set.blob.data() + part, li.image_size) == 0;
        EXPECT_TRUE(image_ok) << li.name;
        // With no tail both sides are empty vectors, so the check holds for those overlays as
        // well.
        EXPECT_EQ(bytes_at(li.image + li.image_size, li.range_size - li.image_size),
                  std::vector<u8>(li.range_size - li.image_size, 0))
            << li.name;

        const u32 end = shape->range_end;
        EXPECT_EQ(li.translate(kLevelOverlayBase), li.image) << li.name;
        EXPECT_EQ(li.translate(end - 1), li.image + li.range_size - 1) << li.name;
        // Without a tail this address equals the range end, which must translate to null, so the
        // check is skipped.
        if (shape->tail_bytes) {
            EXPECT_EQ(li.translate(kLevelOverlayBase + li.image_size), li.image + li.image_size) << li.name;
        }
        // The end itself is already outside. Zero and 0xFFFFFFFF catch a translator that subtracts
        // the base and lets the result wrap into range.
        for (u32 outside : {end, kLevelOverlayBase - 1, 0u, 0xFFFFFFFFu, end + 0x10000})
            EXPECT_EQ(li.translate(outside), nullptr) << li.name << " " << std::hex << outside;
    }
}

TEST_F(Overlays, TranslateEdges) {
    EXPECT_EQ(translate_ov009(0x021111A0), port_ov009_image);
    // 0x02113EDF - 0x021111A0 = 0x2D3F = 11583, the last byte of an 11584-byte range; the next
    // address is refused.
    EXPECT_EQ(translate_ov009(0x02113EDF), port_ov009_image + 11583);
    EXPECT_EQ(translate_ov009(0x02113EE0), nullptr);
    EXPECT_EQ(translate_ov009(0x0211119F), nullptr);
    EXPECT_EQ(translate_ov009(0), nullptr);
    EXPECT_EQ(translate_ov008(0x02111C1F), port_ov008_image + 2687);
    EXPECT_EQ(translate_ov008(0x02111C20), nullptr);
    // A tail address points into the tail, still zero after the copy.
    EXPECT_EQ(*translate_ov009(0x02113C20), 0);
    // The level's root, before and after any fix-up.
    EXPECT_EQ(translate_ov009(0x02112BDC), port_ov009_image + 0x1A3C);
}

// Before the fix-up every listed word holds its console address; after it the
// host address of its target in the buffer; nothing else changes; a second pass
// gives the same image and resets a word the game changed.
TEST_F(Overlays, EveryFixupRewritesExactlyItsPairs) {
    LevelOverlayImages images = level_overlay_images();
    for (u32 i = 0; i < images.count; ++i) {
        const LevelOverlayImage& li = images.rows[i];
        std::vector<u8> before = bytes_at(li.image, li.range_size);
        // Both halves of a pair are offsets into the buffer: field is where the word lies, target
        // is what it points to.
        for (u32 k = 0; k < li.pair_count; ++k)
            ASSERT_EQ(word_at(li.image + li.pairs[k].field), kLevelOverlayBase + li.pairs[k].target) << li.name << " " << k;
        li.fixup();
        // The expected bytes start as the old image with just the listed words replaced, so
        // comparing the whole range also catches a stray write.
        std::vector<u8> expected = before;
        for (u32 k = 0; k < li.pair_count; ++k) {
            // A host address fits in the 4-byte word because .qvstate lies below 4 GiB, which the
            // section test at the end of this file checks.
            u32 v = host(li.image + li.pairs[k].target);
            std::memcpy(expected.data() + li.pairs[k].field, &v, 4);
        }
        ASSERT_EQ(bytes_at(li.image, li.range_size), expected) << li.name;
        // The fix-up has to take its value from the pair table. One that added a difference to the
        // word already there would fail on this pattern.
        std::memset(li.image + li.pairs[0].field, 0x77, 4);
        li.fixup();
        EXPECT_EQ(bytes_at(li.image, li.range_size), expected) << li.name;
    }
}

TEST_F(Overlays, CastleGroundsFirstPairs) {
    // Two fields may share a target. The word at 52 starts as 0x021111A0 + 10168 = 0x02113958 and
    // ends as the host address of byte 10168 of the image.
    const OverlayFixupPair first[] = {{52, 10168}, {124, 10168}, {1732, 10888}, {1736, 10880}};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(port_ov009_fixups.pairs[k].field, first[k].field);
        EXPECT_EQ(port_ov009_fixups.pairs[k].target, first[k].target);
    }
    fixup_ov009();
    EXPECT_EQ(word_at(port_ov009_image + 52), host(port_ov009_image + 10168));
    EXPECT_EQ(word_at(port_ov009_image + 124), host(port_ov009_image + 10168));
    EXPECT_EQ(word_at(port_ov009_image + 1732), host(port_ov009_image + 10888));
    EXPECT_EQ(word_at(port_ov009_image + 1736), host(port_ov009_image + 10880));  // the first tail byte
    // The module's homes keep their console addresses: the fix-up writes only the image.
    EXPECT_EQ(word_at(port_ov009_gap_02112b74 + 4), 0x02112dccu);
}

// The whole set goes through the loader as at start-up.
TEST(OverlaysLoad, LoaderAppliesEveryPart) {
    const ModuleSet& set = module_set();
    TempDir root;
    root.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    root.write("build/assets/romdata.manifest", set.manifest);
    // The root must be set before romdata_load runs, so that the loader finds the files just
    // written.
    ASSERT_TRUE(env_set("VORNAX_ASSET_ROOT", root.path().c_str()));
    // This test does not use the fixture, and earlier tests may have left the right bytes in
    // place; the pattern makes sure that the loader wrote them.
    std::memset(port_ov030_image, 0x33, 64);
    std::memset(data_ov009_021122ec, 0x33, 64);
    testing::internal::CaptureStderr();
    romdata_load();
    testing::internal::GetCapturedStderr();
    env_unset("VORNAX_ASSET_ROOT");
    EXPECT_EQ(bytes_at(port_ov030_image, 64),
              std::vector<u8>(set.blob.begin() + set.part_offset.at("ov030"),
                              set.blob.begin() + set.part_offset.at("ov030") + 64));
    EXPECT_EQ(bytes_at(data_ov009_021122ec, 364), module_set_bytes("data_ov009_021122ec"));
}

// .qvstate is one section of the program, zero in the file, holding every home.
TEST(Qvstate, OneSectionHoldsTheImage) {
    std::size_t size = 0;
    u8* file = read_whole_file("/proc/self/exe", &size);
    ASSERT_NE(file, nullptr);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file + header->e_shoff);
    // Section names are offsets into a string table, which is itself a section; e_shstrndx gives
    // its index.
    const char* names = reinterpret_cast<const char*>(file + sections[header->e_shstrndx].sh_offset);
    int found = 0;
    for (unsigned i = 0; i < header->e_shnum; ++i) {
        std::string name = names + sections[i].sh_name;
        // Such a name in the linked program would mean a piece that was not merged into the one
        // section.
        EXPECT_EQ(name.find("qvstate$"), std::string::npos) << name;
        if (name != ".qvstate") continue;
        ++found;
        // A NOBITS section takes no room in the file and reads as zero when the program starts.
        EXPECT_EQ(sections[i].sh_type, u32(SHT_NOBITS));
        // The file's address can equal the running one only if the program is loaded where it was
        // linked, so this also requires a fixed load address.
        EXPECT_EQ(sections[i].sh_addr, reinterpret_cast<std::uintptr_t>(vornax_qvstate_begin));
        EXPECT_EQ(sections[i].sh_addr + sections[i].sh_size, reinterpret_cast<std::uintptr_t>(vornax_qvstate_end));
        EXPECT_LT(sections[i].sh_addr + sections[i].sh_size, 0x100000000ull);
    }
    EXPECT_EQ(found, 1);
    std::free(file);
    // The main-memory block first, then the packs in module order.
    ModuleDataSet set = module_data();
    const u8* last = nullptr;
    for (u32 i = 0; i < set.count; ++i) {
        const ModuleData& m = set.modules[i];
        // A module without a pack has no place in the order and leaves the last end as it was.
        if (!m.pack_base) continue;
        EXPECT_GT(m.pack_base, port_ov059_image) << m.name;
        if (last) {
            // Packs may touch but not overlap: each begins at or after the end of the one before.
            EXPECT_GE(m.pack_base, last) << m.name;
        }
        last = m.pack_base + m.pack_size;
    }
}

}  // namespace
