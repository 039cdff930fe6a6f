// Module data fills and the module packs and homes they write.
#include <algorithm>

#include "tests/hosting/modules/module_data_fixture.h"

namespace {

class Fills : public testing::Test {
protected:
    void SetUp() override { apply_module_set(); }
};

TEST_F(Fills, EveryRowHoldsItsBytesInItsHome) {
    ModuleDataSet set = module_data();
    ASSERT_GE(set.count, 12u);
    for (u32 i = 0; i < set.count; ++i)
        for (u32 r = 0; r < set.modules[i].row_count; ++r) {
            const ModuleDataRow& row = set.modules[i].rows[r];
            EXPECT_EQ(bytes_at(row.home, row.size), module_set_bytes(row.name)) << row.name;
        }
}

// Fillers stay zero: every byte of a pack that no pack symbol covers.
TEST_F(Fills, FillersAreZero) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i) {
        const ModuleData& m = set.modules[i];
        if (!m.pack_base) continue;
        std::vector<bool> covered(m.pack_size, false);
        for (u32 r = 0; r < m.row_count; ++r) {
            const ModuleDataRow& row = m.rows[r];
            if (row.gap) continue;
            for (u32 k = 0; k < row.size; ++k) covered[row.home - m.pack_base + k] = true;
        }
        for (u32 k = 0; k < m.pack_size; ++k)
            if (!covered[k]) {
                EXPECT_EQ(m.pack_base[k], 0) << m.name << " pack byte " << k;
            }
    }
}

// A value stored into a home before the applier does not survive it.
TEST_F(Fills, TheFillReplacesEveryByteOfItsHomes) {
    std::memset(data_ov009_021133d4, 0xA5, sizeof data_ov009_021133d4);
    std::memset(port_ov001_gap_020ab600, 0xA5, sizeof port_ov001_gap_020ab600);
    apply_module_set();
    EXPECT_EQ(bytes_at(data_ov009_021133d4, 1320), module_set_bytes("data_ov009_021133d4"));
    EXPECT_EQ(bytes_at(port_ov001_gap_020ab600, 512), module_set_bytes("port_ov001_gap_020ab600"));
}

// Homes keep the cartridge's alignment: a home lies at its cartridge address
// modulo 32, so even a 427-byte symbol after a 1-byte one starts at an odd host
// address; pack symbols lie at the pack base plus their cartridge distance.
TEST_F(Fills, HomesKeepTheirCartridgeDistancesAndAlignment) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i) {
        const ModuleData& m = set.modules[i];
        const ModuleDataRow* base = nullptr;
        for (u32 r = 0; r < m.row_count; ++r)
            if (m.pack_base && m.rows[r].home == m.pack_base) base = &m.rows[r];
        for (u32 r = 0; r < m.row_count; ++r) {
            const ModuleDataRow& row = m.rows[r];
            EXPECT_EQ((host(row.home) - row.address) % 32, 0u) << row.name;
            EXPECT_TRUE(in_qvstate(row.home, row.size)) << row.name;
            if (base && !row.gap) {
                EXPECT_EQ(row.home - base->home, s64(row.address) - s64(base->address)) << row.name;
            }
        }
    }
    EXPECT_EQ(host(data_ov003_020b1181) % 2, 1u);
    EXPECT_EQ(data_ov003_020b1181 - data_ov003_020b1180, 1);
}

TEST_F(Fills, TellingModules) {
    // ov003: the 1-byte symbol's copy does not touch the 427-byte one after it.
    EXPECT_EQ(data_ov003_020b1180[0], module_set_bytes("data_ov003_020b1180")[0]);
    EXPECT_EQ(bytes_at(data_ov003_020b1181, 427), module_set_bytes("data_ov003_020b1181"));

    // ov012: no filler, no gap, cartridge order: the pack is the part.
    const ModuleSet& set = module_set();
    const ModuleData& ov012 = module_of(12);
    EXPECT_EQ(ov012.pack_size, 64u);
    u64 part = set.part_offset.at("ov012_syms");
    EXPECT_EQ(bytes_at(ov012.pack_base, 64), std::vector<u8>(set.blob.begin() + part, set.blob.begin() + part + 64));

    // ov046: three symbols at +0, +40 and +56 of a 96-byte pack; 8 zero filler bytes at +32.
    const ModuleData& ov046 = module_of(46);
    EXPECT_EQ(ov046.pack_base, data_ov046_02111240);
    EXPECT_EQ(ov046.pack_size, 96u);
    EXPECT_EQ(data_ov046_02111268 - ov046.pack_base, 40);
    EXPECT_EQ(data_ov046_02111278 - ov046.pack_base, 56);
    EXPECT_EQ(bytes_at(ov046.pack_base + 32, 8), std::vector<u8>(8, 0));

    // ov044: one 24-byte zero symbol is the whole pack; neither check nor relink.
    const ModuleData& ov044 = module_of(44);
    EXPECT_EQ(ov044.pack_size, 24u);
    EXPECT_EQ(bytes_at(data_ov044_02111688, 24), std::vector<u8>(24, 0));
    EXPECT_EQ(ov044.check, nullptr);
    EXPECT_EQ(ov044.relink, nullptr);

    // ov085: rows at part offsets that are not multiples of 4 arrive whole.
    EXPECT_EQ(row_of(85, "data_ov085_0213020b").part_offset % 4, 1u);
    EXPECT_EQ(bytes_at(data_ov085_0213020b, 7), module_set_bytes("data_ov085_0213020b"));
    EXPECT_EQ(bytes_at(data_ov085_02130212, 66), module_set_bytes("data_ov085_02130212"));
    // ov002: every row after the 74-byte first row lies at a part offset of 2 mod 4.
    const ModuleData& ov002 = module_of(2);
    for (u32 r = 1; r < ov002.row_count; ++r) EXPECT_EQ(ov002.rows[r].part_offset % 4, 2u) << ov002.rows[r].name;
    EXPECT_EQ(ov002.pack_base, nullptr);
    EXPECT_EQ(ov002.check, nullptr);
}

// Rows whose cartridge runs overlap have separate homes with equal copies.
TEST_F(Fills, OverlappingRowsAreSeparateCopies) {
    // ov009: the filler under the 504-byte gap stays zero while the gap's home holds the bytes.
    const ModuleData& ov009 = module_of(9);
    u8* filler = ov009.pack_base + (0x0211301c - 0x021122ec);
    EXPECT_EQ(bytes_at(filler, 504), std::vector<u8>(504, 0));
    EXPECT_NE(bytes_at(port_ov009_gap_0211301c, 504), std::vector<u8>(504, 0));
    // A gap over another gap.
    EXPECT_EQ(bytes_at(port_ov009_gap_0211222c, 40), bytes_at(port_ov009_gap_02112228 + 4, 40));
    port_ov009_gap_0211222c[0] ^= 0xFF;
    EXPECT_NE(port_ov009_gap_0211222c[0], port_ov009_gap_02112228[4]);
    // A gap over four pack symbols of ov001.
    struct Inside {
        const u8* home;
        u32 size;
        u32 at;  // offset in the gap's run
    };
    const Inside inside[] = {{data_ov001_020ab600, 8, 0x0}, {data_ov001_020ab608, 8, 0x8},
                             {data_ov001_020ab640, 16, 0x40}, {data_ov001_020ab700, 16, 0x100}};
    for (const Inside& i : inside)
        EXPECT_EQ(bytes_at(i.home, i.size), bytes_at(port_ov001_gap_020ab600 + i.at, i.size)) << i.at;
    // ov016: the two gaps share 12 bytes, and the higher one's last 12 are a pack symbol's first.
    EXPECT_EQ(bytes_at(port_ov016_gap_0211302c, 12), bytes_at(port_ov016_gap_02113020 + 12, 12));
    EXPECT_EQ(bytes_at(port_ov016_gap_0211302c + 12, 12), bytes_at(data_ov016_02113038, 12));
    // The lower gap's run is exactly a filler, which stays zero.
    EXPECT_EQ(bytes_at(module_of(16).pack_base + 0x20, 24), std::vector<u8>(24, 0));
    // ov002: named rows inside a gap.
    EXPECT_EQ(bytes_at(data_ov002_0210b480, 32), bytes_at(port_ov002_gap_0210b470 + 0x10, 32));
    // A level overlay's symbol and its image hold separate copies.
    u8* in_image = port_ov009_image + (0x021133d4 - 0x021111A0);
    EXPECT_EQ(bytes_at(data_ov009_021133d4, 1320), bytes_at(in_image, 1320));
    data_ov009_021133d4[0] ^= 0xFF;
    EXPECT_NE(data_ov009_021133d4[0], in_image[0]);
}

// No two homes overlap, and none lies inside another module's pack.
TEST_F(Fills, HomesNeverOverlap) {
    struct Span {
        const u8* begin;
        const u8* end;
        std::string name;
    };
    std::vector<Span> spans;
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        for (u32 r = 0; r < set.modules[i].row_count; ++r) {
            const ModuleDataRow& row = set.modules[i].rows[r];
            spans.push_back({row.home, row.home + row.size, row.name});
        }
    LevelOverlayImages images = level_overlay_images();
    for (u32 i = 0; i < images.count; ++i)
        spans.push_back({images.rows[i].image, images.rows[i].image + images.rows[i].range_size, images.rows[i].name});
    std::sort(spans.begin(), spans.end(), [](auto& a, auto& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].end, spans[i].begin) << spans[i - 1].name << " / " << spans[i].name;
    for (u32 i = 0; i < set.count; ++i) {
        const ModuleData& m = set.modules[i];
        for (u32 r = 0; r < m.row_count; ++r) {
            if (!m.rows[r].gap) continue;
            for (u32 j = 0; j < set.count; ++j) {
                const ModuleData& p = set.modules[j];
                if (!p.pack_base) continue;
                bool outside = m.rows[r].home + m.rows[r].size <= p.pack_base || m.rows[r].home >= p.pack_base + p.pack_size;
                EXPECT_TRUE(outside) << m.rows[r].name << " in the pack of " << p.name;
            }
        }
    }
}

}  // namespace
