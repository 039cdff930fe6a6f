// The shared readers of cartridge files: lookups by path ending in the
// catalog and then among the archives' members, reads by id and path with the
// "LZ77" wrapping undone, and single members of an archive.
#include <gtest/gtest.h>

#include "mods/served/asset_files.h"
#include "served_fixture.h"
#include "tests/support/cartridge_fixture.h"

namespace {

using namespace served_test;

TEST(AssetFiles, LookupsFindCatalogFilesByTheirEndingThenArchiveMembersByName) {
    Dump dump;
    // The three contents differ in length and pattern, so a read that returns the wrong file
    // cannot match by chance.
    const Bytes plain = pattern_bytes(300, 1), packed = pattern_bytes(900, 2), member = pattern_bytes(77, 3);
    const unsigned a = dump.add("data/player/a.bin", plain);
    const unsigned b = dump.add("data/sub/b.lz", lz77_tagged(packed));
    dump.add("ARCHIVE/arc0.narc", build_narc({Bytes(8, 9), lz77_tagged(member)}, {"x/first.bin", "x/second.bin"}));
    dump.write();
    env_set("VORNAX_ASSET_ROOT", dump.root.path().c_str());
    // The catalog outlives a test, so it is dropped once the new root is set, and again at the end
    // so that later tests do not see this one's files.
    fs_catalog_reset_for_tests();
    EXPECT_EQ(catalog_id_by_suffix("player/a.bin"), a);
    EXPECT_EQ(catalog_id_by_suffix("a.bin"), a);
    EXPECT_EQ(catalog_id_by_suffix("b.lz"), b);
    // Member ids start at 0x8000 here: the name is member 1 of arc0, which gives 0x8001.
    EXPECT_EQ(catalog_id_by_suffix("x/second.bin"), 0x8001u) << "a member of the first shared archive";
    EXPECT_EQ(catalog_id_by_suffix("nothing.bin"), 0u);
    // The lookup by ending answers 0 for a missing file, yet 0 is also the id of data/first.bin. A
    // caller that must tell the two apart needs catalog_find and kNoCatalogFile.
    EXPECT_EQ(catalog_find("nothing.bin"), kNoCatalogFile);
    EXPECT_EQ(catalog_find("data/first.bin"), 0u);
    FileBytes out;
    ASSERT_TRUE(asset_read_by_id(a, out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), plain);
    ASSERT_TRUE(asset_read_by_path("sub/b.lz", out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), packed) << "unwrapped";
    ASSERT_TRUE(asset_read_by_path("x/second.bin", out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), member);
    ASSERT_TRUE(narc_read_member("ARCHIVE/arc0.narc", 1, out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), member);
    // The archive has members 0 and 1, so 2 is the first index past its end.
    EXPECT_FALSE(narc_read_member("ARCHIVE/arc0.narc", 2, out));
    EXPECT_FALSE(narc_read_member("../outside.narc", 0, out)) << "a path out of the files folder is never opened";
    EXPECT_FALSE(asset_read_by_path("nothing.bin", out));
    EXPECT_FALSE(asset_read_file(dump.root.file("none").c_str(), out));
    fs_catalog_reset_for_tests();
}

}  // namespace
