// The demo cartridge's set: main-program objects placed at the next free
// address go past every place the key registry names a table by, so that the
// demo file that puts the table there finds it free whatever the files'
// order, and past objects placed at their own address; pointer words become
// the relink rows their holders need (or stop the set's making where no
// relink reaches them); file and handle references name the cartridge's
// numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/demo_set.h"
#include "tests/support/dump_builder.h"

namespace {

constexpr u64 kHeaders = 0x02092208 - 0x02000000, kHeadersEnd = kHeaders + 208;  // level.headers

TEST(DemoSetMain, ObjectsGoPastTheRegistrysNamedPlacesAndTheFixedObjects) {
    DemoSet set;
    // Objects of 1000 bytes from the first free place until well past the
    // level headers' place: none meets it.
    while (set.objects().empty() || set.objects().back().source_offset < kHeadersEnd + 4000)
        set.main(std::vector<u8>(1000, 1));
    for (const DemoObject& o : set.objects())
        EXPECT_TRUE(o.source_offset + o.bytes.size() <= kHeaders || o.source_offset >= kHeadersEnd) << o.name;
    EXPECT_EQ(set.main_at(0x02092208, std::vector<u8>(208, 2)), "data_02092208");

    // An object placed at its own address where the next free place would be:
    // the next object goes past it (and past any named place beyond it).
    DemoSet fixed;
    const std::string first = fixed.main(std::vector<u8>(16, 4));
    const unsigned next = static_cast<unsigned>(std::stoul(first.substr(5), nullptr, 16)) + 16;
    fixed.main_at(next, std::vector<u8>(8, 3));
    const std::string name = fixed.main(std::vector<u8>(16, 4));
    ASSERT_EQ(name.compare(0, 5, "data_"), 0) << name;
    EXPECT_GE(std::stoul(name.substr(5), nullptr, 16), next + 8) << "past the fixed object";
}

u32 address_in(const std::string& name) {
    return static_cast<u32>(std::stoul(name.substr(name.size() - 8), nullptr, 16));
}
u32 word_at(const std::vector<u8>& bytes, std::size_t at) {
    u32 v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
const DemoObject& object_named(const DemoSet& set, const std::string& name) {
    for (const DemoObject& o : set.objects())
        if (o.name == name) return o;
    ADD_FAILURE() << "no object " << name;
    return set.objects().front();
}
const DemoPatch& patch_named(const DemoSet& set, const std::string& name) {
    for (const DemoPatch& p : set.patches())
        if (p.name == name) return p;
    ADD_FAILURE() << "no patch " << name;
    return set.patches().front();
}

TEST(DemoSetPointers, EachWordGivesTheRowThatRelinksIt) {
    DemoSet set;
    const std::string icon = set.common(DemoBytes().u32v(7).u32v(8));
    const std::string table = set.common(DemoBytes().u32v(0x55).ptr(icon, 4));
    const std::string named = set.common("g_demo_row", DemoBytes().ptr(table));
    const std::string target = set.level(9, DemoBytes().u32v(1).u32v(2));
    const std::string inside = set.level(9, DemoBytes().u16v(3).u16v(4).ptr(target, 4));
    const std::string across = set.level(9, DemoBytes().ptr(icon));
    set.finish();

    const u32 icon_at = address_in(icon), table_at = address_in(table), target_at = address_in(target);
    const u32 inside_at = address_in(inside), across_at = address_in(across);
    // The words hold the console addresses, the rest of the bytes stay.
    EXPECT_EQ(word_at(object_named(set, table).bytes, 0), 0x55u);
    EXPECT_EQ(word_at(object_named(set, table).bytes, 4), icon_at + 4);
    EXPECT_EQ(word_at(patch_named(set, inside).bytes, 4), target_at + 4);
    const u32 named_at = [&] {
        const DemoObject& o = object_named(set, named);
        EXPECT_EQ(word_at(o.bytes, 0), table_at);
        return DemoSet::kCommonLoad + static_cast<u32>(o.source_offset);
    }();

    // A common row's word relinks from pointers.tsv; a level image's word into
    // its own image is a fix-up, one into the common module a pointer row of
    // the overlay.
    auto has_pointer = [&](u32 module, u32 word, u32 value, u32 target_module) {
        return std::any_of(set.pointer_rows().begin(), set.pointer_rows().end(), [&](const DemoPointerRow& r) {
            return r.module == module && r.word == word && r.value == value && r.target_module == target_module;
        });
    };
    EXPECT_TRUE(has_pointer(2, table_at + 4, icon_at + 4, 2));
    EXPECT_TRUE(has_pointer(2, named_at, table_at, 2));
    EXPECT_TRUE(has_pointer(9, across_at, icon_at, 2));
    ASSERT_EQ(set.fixup_rows().size(), 1u);
    EXPECT_EQ(set.fixup_rows()[0].overlay, 9u);
    EXPECT_EQ(set.fixup_rows()[0].field, inside_at + 4 - DemoSet::kLevelLoad);
    EXPECT_EQ(set.fixup_rows()[0].target, target_at + 4 - DemoSet::kLevelLoad);
    // Rows ascend by module, then by word.
    EXPECT_TRUE(std::is_sorted(set.pointer_rows().begin(), set.pointer_rows().end(),
                               [](const DemoPointerRow& a, const DemoPointerRow& b) {
                                   return a.module != b.module ? a.module < b.module : a.word < b.word;
                               }));
}

TEST(DemoSetFiles, ReferencesNameTheCartridgesIdsAndHandles) {
    DemoSet set;
    set.file("demo/a.bin", std::vector<u8>(20, 1), 700);
    set.file("demo/b.bin", std::vector<u8>(20, 2));
    set.file("demo/c.bin", std::vector<u8>(20, 3));
    const std::string records =
        set.main(DemoBytes().file_id("demo/b.bin").handle("demo/a.bin").handle("demo/c.bin").handle("demo/c.bin"));
    set.finish();
    const std::vector<u32> ids =
        dump_file_ids({"demo/a.bin", "demo/b.bin", "demo/c.bin", DemoSet::kNoFile}, DemoSet::kOverlayFiles);
    EXPECT_EQ(set.file_id_of("demo/b.bin"), ids[1]);
    EXPECT_EQ(set.handle_of("demo/a.bin"), 700u) << "a handle of its own";
    EXPECT_EQ(set.handle_of("demo/c.bin"), 1u) << "the first free one, once";
    const std::vector<u8>& b = object_named(set, records).bytes;
    EXPECT_EQ(b[0] | b[1] << 8, static_cast<int>(ids[1]));
    EXPECT_EQ(b[2] | b[3] << 8, 700);
    EXPECT_EQ(b[4] | b[5] << 8, 1);
    EXPECT_EQ(b[6] | b[7] << 8, 1);
    // Overlay 0's path table: handle 700's word points at its path in the
    // block, as does a relink row of overlay 0; a handle no file takes names
    // the demo's empty file.
    const std::vector<u8>& ov0 = set.overlay0();
    auto path_of = [&](u32 handle) {
        const u32 at = word_at(ov0, DemoSet::kPathTable + 4 * handle - DemoSet::kOverlay0Load);
        return std::string(reinterpret_cast<const char*>(ov0.data() + (at - DemoSet::kOverlay0Load)));
    };
    EXPECT_EQ(path_of(700), "demo/a.bin");
    EXPECT_EQ(path_of(1), "demo/c.bin");
    EXPECT_EQ(path_of(2), DemoSet::kNoFile);
    EXPECT_EQ(set.pointer_rows().size(), DemoSet::kHandles);
}

// A file the game's code names by its id holds that id whether the demo's own
// files already run past it or not; the files it comes before keep their bytes
// and their handles.
TEST(DemoSetFiles, AFileAtAnIdHoldsThatIdBelowOrPastTheDemosOwnFiles) {
    DemoSet set;
    for (int i = 0; i < 6; ++i) set.file("demo/f" + std::to_string(i) + ".bin", std::vector<u8>(8, static_cast<u8>(i)), 900 + i);
    const u32 below = DemoSet::kOverlayFiles + 2, past = DemoSet::kOverlayFiles + 20;
    set.file_at_id(past, "late.bin", std::vector<u8>(8, 0xBB));
    set.file_at_id(below, "early.bin", std::vector<u8>(8, 0xAA));
    set.finish();
    std::map<u32, const DemoFile*> by_id;
    for (const DemoFile& f : set.files()) by_id[set.file_id_of(f.path)] = &f;
    ASSERT_TRUE(by_id.count(below) && by_id.count(past));
    EXPECT_EQ(by_id[below]->bytes, std::vector<u8>(8, 0xAA));
    EXPECT_EQ(by_id[past]->bytes, std::vector<u8>(8, 0xBB));
    EXPECT_EQ(set.files().size(), by_id.size()) << "one file an id";
    for (int i = 0; i < 6; ++i) {
        const std::string path = "demo/f" + std::to_string(i) + ".bin";
        const u32 id = set.file_id_of(path);
        EXPECT_NE(id, below);
        EXPECT_EQ(by_id[id]->bytes, std::vector<u8>(8, static_cast<u8>(i))) << path;
        EXPECT_EQ(set.handle_of(path), static_cast<u32>(900 + i)) << path;
    }
}

TEST(DemoSetDeathTest, WordsNoRelinkReachesStopTheMaking) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DemoSet set;
            const std::string icon = set.common(DemoBytes().u32v(7));
            set.main(DemoBytes().ptr(icon));
            set.finish();
        },
        "host globals no relink reaches");
    EXPECT_DEATH(
        {
            DemoSet set;
            const std::string icon = set.main(DemoBytes().u32v(7));
            set.common(DemoBytes().ptr(icon));
            set.finish();
        },
        "host globals no relink reaches");
    EXPECT_DEATH(
        {
            DemoSet set;
            const std::string image = set.level(9, DemoBytes().u32v(7));
            set.common(DemoBytes().ptr(image));
            set.finish();
        },
        "points into a level overlay's image");
    EXPECT_DEATH(
        {
            DemoSet set;
            const std::string icon = set.common(DemoBytes().u32v(7));
            set.common(DemoBytes().u16v(0).ptr(icon));
            set.finish();
        },
        "off its word boundary");
    EXPECT_DEATH(
        {
            DemoSet set;
            set.common(DemoBytes().ptr("data_ov002_0badf00d"));
            set.finish();
        },
        "which the demo lacks");
    EXPECT_DEATH(
        {
            DemoSet set;
            set.main(DemoBytes().handle("demo/missing.bin"));
            set.finish();
        },
        "no file demo/missing.bin on the cartridge");
}

// Two parts of the demo's making that write one thing twice (a key bound
// twice, two rows of one name, an archive member written twice) would leave
// the cartridge holding whichever came last: the making stops and says which.
TEST(DemoSetDeathTest, OneThingWrittenTwiceStopsTheMaking) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DemoSet set;
            set.table("demo.key", DemoBytes().u32v(1));
            set.table("demo.key", DemoBytes().u32v(2));
        },
        "two bindings of demo.key");
    EXPECT_DEATH(
        {
            DemoSet set;
            set.common("g_profile_DEMO", DemoBytes().u32v(1));
            set.common("g_profile_DEMO", DemoBytes().u32v(2));
        },
        "two objects named g_profile_DEMO");
    EXPECT_DEATH(
        {
            DemoSet set;
            set.archive("ARCHIVE/demo.narc", 4);
            set.archive_member("ARCHIVE/demo.narc", 2, std::vector<u8>(8, 1));
            set.archive_member("ARCHIVE/demo.narc", 2, std::vector<u8>(8, 2));
        },
        "two writes of member 2 of archive ARCHIVE/demo.narc");
    // Each once is no fault.
    DemoSet set;
    set.table("demo.key", DemoBytes().u32v(1));
    set.common("g_profile_DEMO", DemoBytes().u32v(1));
    set.archive("ARCHIVE/demo.narc", 4);
    set.archive_member("ARCHIVE/demo.narc", 2, std::vector<u8>(8, 1));
    set.archive_member("ARCHIVE/demo.narc", 3, std::vector<u8>(8, 2));
    EXPECT_EQ(set.bindings().size(), 1u);
}

}  // namespace
