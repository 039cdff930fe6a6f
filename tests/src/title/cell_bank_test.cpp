// The sprite cell banks over synthetic sprite-animation files: each cell entry
// packed into its attribute triple (an affine entry with a flip kept plain, the
// bitmap mode's 4-bit value, positions cut to their bits), the sequences'
// cells and durations (none for a sequence of no frames), a damaged file
// refused with one line and nothing kept, and the delete giving every block
// back; the sprite set builds its six banks from their cached files (none for
// a slot without a file) and frees them with itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/framework/heap.h"
#include "src/title/cell_bank.h"
#include "src/title/files2d.h"
#include "src/title/resources.h"
#include "src/title/sprite_set.h"
#include "tests/src/title/file_cache_fixture.h"
#include "tests/src/title/screen_fixture.h"
#include "tests/src/title/title_fixture.h"

namespace cell_bank_test {

using title::CellBank;
using title::TitleFile;

struct Entry {
    u16 x, y;
    u8 affine_index, hflip, vflip, affine, mode, mosaic, colours256, shape, size, priority, palette;
    u16 tile;
};

struct Frame {
    u16 cell, duration;
};

void append16(std::vector<u8>& v, u16 x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}
void append32(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}

std::vector<u8> entry_bytes(const Entry& e) {
    std::vector<u8> v;
    append16(v, e.x);
    append16(v, e.y);
    v.push_back(0xEE);  // not read
    for (u8 b : {e.affine_index, e.hflip, e.vflip, e.affine, e.mode, e.mosaic, e.colours256, e.shape, e.size,
                 e.priority, e.palette})
        v.push_back(b);
    append16(v, e.tile);
    append16(v, 0xBEEF);  // not read
    return v;
}

// A sprite-animation file: the cells in block 0, the sequences in block 3.
std::vector<u8> anim_file(const std::vector<std::vector<Entry>>& cells, const std::vector<std::vector<Frame>>& seqs,
                          u16 blocks = 4) {
    std::vector<std::vector<u8>> data(blocks);
    if (blocks > 0) {
        append32(data[0], static_cast<u32>(cells.size()));
        for (const auto& c : cells) {
            data[0].insert(data[0].end(), {static_cast<u8>(c.size()), 0, 0, 0});
            for (const Entry& e : c) {
                const auto b = entry_bytes(e);
                data[0].insert(data[0].end(), b.begin(), b.end());
            }
        }
    }
    if (blocks > 3) {
        append32(data[3], static_cast<u32>(seqs.size()));
        for (const auto& s : seqs) {
            for (int i = 0; i < 12; ++i) data[3].push_back(i == 8 ? static_cast<u8>(s.size()) : 0);
            for (const Frame& f : s) {
                append16(data[3], f.cell);
                append16(data[3], f.duration);
                for (int i = 0; i < 20; ++i) data[3].push_back(0x77);
            }
        }
    }
    std::vector<u8> file(16, 0);
    file[14] = static_cast<u8>(blocks);
    for (const auto& d : data) {
        file.insert(file.end(), {'K', 'N', 'B', 'L'});
        append32(file, static_cast<u32>(d.size() + 8));
        file.insert(file.end(), d.begin(), d.end());
    }
    return file;
}

struct CellBanks : title_fixture::TitleTest {
    // The file in the engine's heap, as the file cache holds it.
    TitleFile place(const std::vector<u8>& bytes) {
        u8* at = make<u8>(static_cast<u32>(bytes.size()));
        std::memcpy(at, bytes.data(), bytes.size());
        return TitleFile{at, static_cast<u32>(bytes.size()), "anim.test"};
    }
};

struct TripleCase {
    const char* name;
    Entry entry;
    u16 want[3];
};

class CellTriples : public title_fixture::TitleTest, public testing::WithParamInterface<TripleCase> {};

TEST_P(CellTriples, EachEntryPacksIntoItsAttributeTriple) {
    const TripleCase& c = GetParam();
    const auto bytes = entry_bytes(c.entry);
    u16 got[3];
    title::cell_entry_triple(bytes.data(), got);
    EXPECT_EQ(got[0], c.want[0]);
    EXPECT_EQ(got[1], c.want[1]);
    EXPECT_EQ(got[2], c.want[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellTriples,
    testing::Values(
        // y | mosaic, x | shape 1 | size 2; tile | priority 2 | palette 5.
        TripleCase{"Plain", {300, 100, 9, 0, 0, 0, 0, 1, 0, 1, 2, 2, 5, 0x155}, {0x5064, 0x812C, 0x5955}},
        TripleCase{"TheColourBit", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {0x2000, 0x0000, 0x0000}},
        // The affine index goes above x, the mode into bits 8-9.
        TripleCase{"AffineKeepsItsIndex", {16, 8, 7, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3}, {0x0108, 0x4E10, 0x0003}},
        TripleCase{"DoubleSizeAffine", {16, 8, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {0x0308, 0x0410, 0x0000}},
        // A flip makes it a plain entry: no mode bits, no index.
        TripleCase{"AffineWithAFlipIsPlain", {16, 8, 7, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {0x0008, 0x1010, 0x0000}},
        TripleCase{"VerticalFlip", {16, 8, 7, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0x0008, 0x2010, 0x0000}},
        // The bitmap mode's 4-bit value takes bits 12-15; the colour bit is not used.
        TripleCase{"BitmapModeValue", {0, 0, 0, 0, 0, 0, 3, 0xA, 1, 0, 0, 0, 0, 0}, {0xAC00, 0x0000, 0x0000}},
        TripleCase{"PositionsCutToTheirBits", {0xFFFF, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 15, 0x3FF}, {0x00FF, 0x01FF, 0xFFFF}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CellBanks, TheSequencesPointAtTheirCellsWithTheirDurations) {
    const Entry a{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    const Entry b{3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20};
    const TitleFile f = place(anim_file({{a, b}, {}, {b}}, {{{2, 5}, {0, 7}}, {}, {{1, 1}}}));
    CellBank* bank = CellBank::Build(f);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->cell_count, 3u);
    ASSERT_EQ(bank->sequence_count, 3u);
    const title::SpriteCell* cells = bank->cells.get();
    EXPECT_EQ(cells[0].count, 2u);
    EXPECT_EQ(cells[1].count, 0u);
    EXPECT_EQ(cells[2].count, 1u);
    EXPECT_EQ(cells[0].entries[3 * 1 + 2], 20);  // the second entry's tile
    EXPECT_EQ(cells[2].entries[1], 3);
    const title::CellAnim* s0 = CellBank::Sequence(bank, 0);
    ASSERT_NE(s0, nullptr);
    ASSERT_EQ(s0->frame_count, 2u);
    EXPECT_EQ(s0->frames[0].get(), &cells[2]);
    EXPECT_EQ(s0->frames[1].get(), &cells[0]);
    EXPECT_EQ(s0->durations[0], 5);
    EXPECT_EQ(s0->durations[1], 7);
    EXPECT_EQ(s0->x, 0);
    EXPECT_EQ(s0->y, 0);
    EXPECT_EQ(CellBank::Sequence(bank, 1)->frame_count, 0u) << "no frames: an empty sequence";
    EXPECT_EQ(CellBank::Sequence(bank, 2)->frames[0].get(), &cells[1]);
    EXPECT_EQ(CellBank::Sequence(bank, 3), nullptr);
    CellBank::Delete(bank);
}

TEST_F(CellBanks, DeleteGivesBackEveryBlock) {
    const Entry a{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    const TitleFile f = place(anim_file({{a, a, a}, {a}, {}}, {{{0, 1}, {1, 2}, {2, 3}}, {}, {{1, 4}}}));
    const u32 before = game_heap_free();
    CellBank* bank = CellBank::Build(f);
    ASSERT_NE(bank, nullptr);
    EXPECT_LT(game_heap_free(), before);
    CellBank::Delete(bank);
    EXPECT_EQ(game_heap_free(), before);
    CellBank::Delete(nullptr);
}

struct DamageCase {
    const char* name;
    std::vector<u8> (*make)();
    const char* line;
};

class DamagedAnimFiles : public CellBanks, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedAnimFiles, AreRefusedWithOneLineAndNothingKept) {
    const DamageCase& c = GetParam();
    const TitleFile f = place(c.make());
    const u32 before = game_heap_free();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CellBank::Build(f), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
    EXPECT_NE(said.find("anim.test"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(game_heap_free(), before);
}

const Entry kE{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAnimFiles,
    testing::Values(
        DamageCase{"ThreeBlocks", [] { return anim_file({{kE}}, {}, 3); }, "fewer than four blocks"},
        DamageCase{"AFrameNamesAMissingCell", [] { return anim_file({{kE}, {kE}}, {{{2, 1}}}); },
                   "names a cell the bank does not have"},
        DamageCase{"ACellCountPastTheBlock",
                   [] {
                       auto f = anim_file({{kE}}, {});
                       f[16 + 8] = 5;  // five cells in a block that holds one
                       return f;
                   },
                   "a cell lies past the cell block"},
        DamageCase{"EntriesPastTheBlock",
                   [] {
                       auto f = anim_file({{kE}}, {});
                       f[16 + 8 + 4] = 2;  // two entries where one is
                       return f;
                   },
                   "entries run past the cell block"},
        DamageCase{"FramesPastTheBlock",
                   [] {
                       auto f = anim_file({{kE}}, {{{0, 1}}});
                       f[f.size() - 24 - 12 + 8] = 9;  // nine frames where one is
                       return f;
                   },
                   "frames run past the sequence block"},
        DamageCase{"ABlockPastTheFile",
                   [] {
                       auto f = anim_file({{kE}}, {{{0, 1}}});
                       f.resize(f.size() - 4);
                       return f;
                   },
                   "runs past the end of the file"}),
    [](const auto& info) { return info.param.name; });

// The sprite set's six banks from the file cache.
struct SetBanks : screen_fixture::ScreenTest {};

TEST_F(SetBanks, TheSetBuildsItsBanksFromTheirFilesAndFreesThemWithIt) {
    make_engine(0, 0);
    file_cache_fixture::install();
    const Entry a{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    const u16 slots[6] = {24, 25, 0, 26, 27, 28};  // slot 0 gives no file
    for (u32 i = 0; i < 6; ++i) screen_fixture::tables().anim_slots[i] = slots[i];
    file_cache_fixture::put(24, anim_file({{a}}, {{{0, 3}}}));
    file_cache_fixture::put(25, anim_file({{a}, {a, a}}, {{{1, 1}}, {{0, 2}, {1, 2}}}));
    file_cache_fixture::put(26, anim_file({{a}}, {{{1, 1}}}));  // damaged: cell 1 of 1
    // 27 and 28 have no file.
    for (u16 s : slots) title::TitleFiles::Get(s);  // cached before the count
    const u32 before = game_heap_free();
    title::SpriteSet* set = title::SpriteSet::New(31, 31);
    ASSERT_NE(set, nullptr);
    e->sprites = set;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(title::SpriteSet::Build(set));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("names a cell the bank does not have"), std::string::npos) << said;
    ASSERT_EQ(set->anim_count, 6u);
    ASSERT_NE(set->anims.get()[0].get(), nullptr);
    EXPECT_EQ(set->anims.get()[0]->sequence_count, 1u);
    ASSERT_NE(set->anims.get()[1].get(), nullptr);
    EXPECT_EQ(set->anims.get()[1]->cell_count, 2u);
    EXPECT_EQ(CellBank::Sequence(set->anims.get()[1], 1)->frame_count, 2u);
    for (u32 i : {2u, 3u, 4u, 5u}) EXPECT_EQ(set->anims.get()[i].get(), nullptr) << i;
    for (auto& p : e->page_sprites) title::PageSprite::Delete(p), p = nullptr;
    for (auto& w : e->widgets) title::BgWidget::Delete(w), w = nullptr;
    title::SpriteSet::Delete(set);
    e->sprites = nullptr;
    EXPECT_EQ(game_heap_free(), before);
    title::TitleFiles::ReleaseAll();
}

}  // namespace cell_bank_test
