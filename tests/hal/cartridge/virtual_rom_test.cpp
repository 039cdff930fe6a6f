// The virtual cartridge image: reads assembled from the tables and the files,
// the patched range, the header mirror, and the stops for bad tables and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "cart_support.h"
#include "tests/support/cartridge_fixture.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/fs_catalogue.h"
#include "platform/env.h"

namespace {

Bytes rom(u32 offset, u32 length) {
    Bytes out(length);
    virtual_rom_read(offset, length, out.data());
    return out;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

class VirtualRom : public testing::Test {
protected:
    void SetUp() override {
        cart = standard_cart();
        cart.write(root);
        use_root(root);
    }
    TempDir root;
    FixtureCart cart;
};

TEST_F(VirtualRom, TablesFilesAndGaps) {
    EXPECT_EQ(rom(FixtureCart::kFnt, u32(cart.fnt.size())), cart.fnt);
    EXPECT_EQ(rom(FixtureCart::kFat, u32(cart.fat.size())), cart.fat);
    EXPECT_EQ(rom(FixtureCart::kOvt9, 64), cart.ovt9);
    // Between the tables and the first file everything reads 0xFF.
    EXPECT_EQ(rom(0xB000, 64), Bytes(64, 0xFF));
    // A read across the end of file 0, the gap and the start of file 1.
    auto [start0, end0] = cart.spans[0];
    auto [start1, end1] = cart.spans[1];
    ASSERT_GT(start1, end0);
    Bytes got = rom(end0 - 10, start1 - end0 + 20);
    EXPECT_EQ(slice(got, 0, 10), slice(cart.files[0].bytes, cart.files[0].bytes.size() - 10, 10));
    EXPECT_EQ(slice(got, 10, start1 - end0), Bytes(start1 - end0, 0xFF));
    EXPECT_EQ(slice(got, start1 - end0 + 10, 10), slice(cart.files[1].bytes, 0, 10));
    (void)end1;
    // Every file at its span.
    for (std::size_t id = 0; id < cart.files.size(); ++id) {
        auto [s, e] = cart.spans[id];
        EXPECT_EQ(rom(s, e - s), cart.files[id].bytes) << cart.files[id].path;
    }
    EXPECT_EQ(rom(0x7FFFFFF0, 16), Bytes(16, 0xFF));
    EXPECT_EQ(rom(0xFFFFFFF8, 8), Bytes(8, 0xFF));
}

TEST_F(VirtualRom, PlacementsLandOn512ByteBoundariesAndTheServedFatPointsAtThem) {
    rom(0, 4);  // first read: index, served FAT
    Bytes a = pattern_bytes(100, 7), b = pattern_bytes(700, 8), c = pattern_bytes(3, 9);
    virtual_rom_place(1, a.data(), 100);
    virtual_rom_place(2, b.data(), 700);
    virtual_rom_place(3, c.data(), 3);
    virtual_rom_place(99, c.data(), 3);  // beyond the FAT: ignored
    EXPECT_EQ(orvelfs_tables().patched_used, 1536u + 3);
    EXPECT_EQ(rom(0x10000000, 100), a);
    EXPECT_EQ(rom(0x10000000 + 100, 412), Bytes(412, 0xFF));
    EXPECT_EQ(rom(0x10000000 + 512, 700), b);
    EXPECT_EQ(rom(0x10000000 + 1536, 3), c);
    Bytes edge = rom(0x10000000 - 4, 8);
    EXPECT_EQ(slice(edge, 0, 4), Bytes(4, 0xFF));
    EXPECT_EQ(slice(edge, 4, 4), slice(a, 0, 4));
    Bytes pair = rom(FixtureCart::kFat + 8, 8);
    u32 words[2];
    std::memcpy(words, pair.data(), 8);
    EXPECT_EQ(words[0], 0x10000000u);
    EXPECT_EQ(words[1], 0x10000000u + 100);
    // The replaced file keeps its cartridge bytes at its own span.
    auto [s, e] = cart.spans[1];
    EXPECT_EQ(rom(s, e - s), cart.files[1].bytes);
}

TEST_F(VirtualRom, EmptyAndUnnamedSpans) {
    // Entry 5 is an empty pair (never opened), entry 6 names no file.
    Bytes fat = cart.fat;
    put32(fat, 5 * 8, 0x40000);
    put32(fat, 5 * 8 + 4, 0x40000);
    put32(fat, 6 * 8, 0x50000);
    put32(fat, 6 * 8 + 4, 0x50010);
    cart.fat = fat;
    cart.write(root);
    use_root(root);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rom(0x3FFF0, 32), Bytes(32, 0xFF));
    EXPECT_EQ(rom(0x50000, 16), Bytes(16, 0xFF));
    EXPECT_EQ(rom(0x50000, 16), Bytes(16, 0xFF));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[nfs] the virtual ROM image has no file for FAT entry 6 (0x50000..0x50010); served as 0xFF"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("served as 0xFF", err.find("served as 0xFF") + 1), std::string::npos);  // once
}

TEST_F(VirtualRom, MissingOverlayTableReadsFF) {
    root.write("build/assets/orvelfs_ovt9.bin", "short");
    use_root(root);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rom(FixtureCart::kOvt9, 64), Bytes(64, 0xFF));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[nfs] the virtual ROM image serves 0xFF over the ARM9 overlay table (0x8000+0x40)"),
              std::string::npos);
}

TEST_F(VirtualRom, HeaderMirror) {
    testing::internal::CaptureStderr();
    header_mirror_seed();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console_word(0x027FFE40), FixtureCart::kFnt);
    EXPECT_EQ(console_word(0x027FFE44), cart.fnt.size());
    EXPECT_EQ(console_word(0x027FFE48), FixtureCart::kFat);
    EXPECT_EQ(console_word(0x027FFE4C), cart.fat.size());
    EXPECT_EQ(console_word(0x027FFE50), FixtureCart::kOvt9);
    EXPECT_EQ(console_word(0x027FFE54), 64u);
    EXPECT_EQ(console_word(0x027FFE60), 0u);
    EXPECT_NE(err.find("[orvelfs] mirror word 0x027ffe54 = 0x00000040   header +0x54  ARM9 overlay table size, 2 records"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[orvelfs] the ROMCTRL word 0x027ffe60 stays 0"), std::string::npos);

    // Without the ovt7 rows the whole overlay half stays 0; header.yaml gives ROMCTRL.
    cart.write_ovt7 = false;
    cart.write(root);
    root.write("extracted/qvd/header.yaml", "game: x\nnormal_cmd_setting: 5316620\n");
    use_root(root);
    testing::internal::CaptureStderr();
    header_mirror_seed();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console_word(0x027FFE50), 0u);
    EXPECT_EQ(console_word(0x027FFE54), 0u);
    EXPECT_EQ(console_word(0x027FFE60), 5316620u);
    EXPECT_NE(err.find("carries no overlay-table spans"), std::string::npos);
}

// Each damaged table or file stops the program with code 2 and its line.
TEST(VirtualRomDeathTest, BadTablesAndFilesStop) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&, FixtureCart&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"no index", [](const TempDir& r, FixtureCart&) { std::remove(r.file("build/assets/orvelfs.tsv").c_str()); },
         "FATAL: OrvelFS table index missing"},
        {"no spans", [](const TempDir& r, FixtureCart&) { r.write("build/assets/orvelfs.tsv", "key\tvalue\n"); },
         "carries no FNT/FAT spans"},
        {"fat size", [](const TempDir& r, FixtureCart&) { r.write("build/assets/orvelfs_fat.bin", "12345678"); },
         "FATAL: OrvelFS FAT table is 8 bytes, orvelfs.tsv says"},
        {"no fnt", [](const TempDir& r, FixtureCart&) { std::remove(r.file("build/assets/orvelfs_fnt.bin").c_str()); },
         "FATAL: OrvelFS FNT table missing"},
        {"missing file",
         [](const TempDir& r, FixtureCart& c) { std::remove(r.file("extracted/qvd/files/" + c.files[1].path).c_str()); },
         "FATAL: the game read file id 1 \\(data/a.bin\\) and it is missing"},
        {"short file",
         [](const TempDir& r, FixtureCart& c) { r.write("extracted/qvd/files/" + c.files[1].path, "tiny"); },
         "and it is shorter than the cartridge says"},
        // A FAT row whose span runs far past its file.
        {"row past file",
         [](const TempDir& r, FixtureCart& c) {
             Bytes fat = c.fat;
             put32(fat, 8 + 4, 0xF0000000);
             r.write("build/assets/orvelfs_fat.bin", std::string(fat.begin(), fat.end()));
         },
         "and it is shorter than the cartridge says"},
    };
    for (const Case& c : cases) {
        TempDir root;
        FixtureCart cart = standard_cart();
        cart.write(root);
        c.damage(root, cart);
        use_root(root);
        auto [s, e] = cart.spans[1];
        EXPECT_EXIT(rom(s, 64), testing::ExitedWithCode(2), c.says) << c.name;
        (void)e;
    }
}

// A folder under `base` whose path is exactly `length` characters long (made
// of components the file system takes), relative to `base`.
std::string deep_folder(const TempDir& base, std::size_t length) {
    std::string relative;
    std::size_t have = base.path().size();
    while (have < length) {
        std::size_t part = std::min<std::size_t>(200, length - have - 1);
        if (length - have - 1 - part == 1) --part;  // never leave a component of nothing
        relative += (relative.empty() ? "" : "/") + std::string(part, 'p');
        have += part + 1;
    }
    return relative;
}

// A path under a long asset root that does not fit its buffer is refused with a
// line; a shortened path would name another file, and here one lies there.
TEST(VirtualRomDeathTest, PathsThatDoNotFitAreRefusedNotShortened) {
    {
        // The virtual cartridge's index: "orvelfs.tsv" would be cut to "orvelfs.t".
        TempDir base;
        const std::string folder = deep_folder(base, 513 - std::strlen("/build/assets/orvelfs.tsv"));
        FixtureCart cart = standard_cart();
        TempDir scratch;
        cart.write(scratch);
        for (const char* table : {"orvelfs.tsv", "orvelfs_fnt.bin", "orvelfs_fat.bin"})
            base.write(folder + "/build/assets/" + table, scratch.read(std::string("build/assets/") + table));
        base.write(folder + "/build/assets/orvelfs.t", scratch.read("build/assets/orvelfs.tsv"));
        TempDir fixture_root;
        use_root(fixture_root);
        env_set("VORNAX_ASSET_ROOT", base.file(folder).c_str());
        EXPECT_EXIT(orvelfs_tables_load(), testing::ExitedWithCode(2),
                    "FATAL: the path .*/build/assets/orvelfs.tsv is too long to open \\(at most 511 characters\\)");
    }
    {
        // The catalogue: "files.tsv" would be cut to "files.t", a table of its own.
        TempDir base;
        const std::string folder = deep_folder(base, 261 - std::strlen("/build/assets/files.tsv"));
        base.write(folder + "/build/assets/files.tsv", "file_id\thex_id\tpath\tkind\tsize\n0\t0x0000\tright.bin\tdata\t1\n");
        base.write(folder + "/build/assets/files.t", "file_id\thex_id\tpath\tkind\tsize\n0\t0x0000\twrong.bin\tdata\t1\n");
        base.write(folder + "/build/assets/handles.tsv", "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n");
        TempDir fixture_root;
        use_root(fixture_root);
        env_set("VORNAX_ASSET_ROOT", base.file(folder).c_str());
        EXPECT_EXIT(catalog_path_for_id(0), testing::ExitedWithCode(2),
                    "\\[cardfs\\] fs catalog path too long \\(more than 259 characters\\): " + base.file(folder) +
                        "/build/assets/files.tsv; without the extraction's catalogue no game file can be found");
    }
    {
        // A shared archive: "arc0.narc" would be cut to "arc0.nar", another NARC.
        TempDir base;
        const std::string folder =
            deep_folder(base, FS_CATALOG_PATH_MAX + 64 + 1 - std::strlen("/extracted/qvd/files/ARCHIVE/arc0.narc"));
        const Bytes right = build_narc({Bytes{1, 2, 3}}, {"one.bin"});
        const Bytes wrong = build_narc({Bytes{9, 9, 9}}, {"one.bin"});
        base.write(folder + "/extracted/qvd/files/ARCHIVE/arc0.narc", std::string(right.begin(), right.end()));
        base.write(folder + "/extracted/qvd/files/ARCHIVE/arc0.nar", std::string(wrong.begin(), wrong.end()));
        TempDir fixture_root;
        use_root(fixture_root);
        env_set("VORNAX_ASSET_ROOT", base.file(folder).c_str());
        testing::internal::CaptureStderr();
        u32 size = 0;
        EXPECT_EQ(host_archive_member_ptr(0x8000, &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("fs: archive path too long to open: "), std::string::npos);
    }
}

}  // namespace
