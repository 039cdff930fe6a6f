// The game's data by name, on the generated tables of a small synthetic set
// (tests/support/binding_set.h): a bound key answers its bytes, an unbound or
// short one answers null and the one start-up line names it, the profile
// index finds every record by its class id and reports an id with two
// records, and a set mounted over the build's is read first. Then the table
// generator's rules for data_bindings.tsv, on folders of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "hosting/romdata/game_data.h"
#include "hosting/romdata/romdata_build.h"
#include "tests/support/binding_set.h"
#include "tests/support/build_paths.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/image_tables.h"
#include "tests/support/run_vornax.h"

using testing::HasSubstr;

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The set's blob put in place by its generated applier, then the start-up
// step; what the step printed. The set's tables are the program's only game
// data: the class tables every test program starts with are taken away.
const std::string& started() {
    static const std::string err = [] {
        unmount_image_tables();
        static std::vector<u8> blob = binding_set().blob;
        romdata_apply(blob.data());
        testing::internal::CaptureStderr();
        game_data_start();
        return testing::internal::GetCapturedStderr();
    }();
    return err;
}

const u8* home_of(const char* name) {
    const GameDataObject* o = game_data_object(name);
    return o ? o->home : nullptr;
}

TEST(GameData, KeysAnswerTheirBytesOrNullAndTheStartUpLineNamesTheMissing) {
    const std::string& err = started();
    ASSERT_TRUE(romdata_build().present);

    // The key maps are bound to their table; the angles to 16 bytes, under
    // their least 32.
    const u8* maps = data_binding<const u8>("controls.key_maps");
    ASSERT_NE(home_of(kBindingSetKeyMaps), nullptr);
    EXPECT_EQ(maps, home_of(kBindingSetKeyMaps));
    EXPECT_EQ(data_binding<const u8>("controls.dpad_angles"), nullptr);
    const std::vector<u8> want = binding_set_key_maps();
    EXPECT_EQ(std::vector<u8>(maps, maps + want.size()), want);
    const DataTable<const u16> rows = data_table<const u16>("controls.key_maps");
    EXPECT_EQ(rows.count, 48u);
    EXPECT_FALSE(data_table<const u16>("controls.dpad_angles"));

    // The short binding is refused with one line, and the one start-up line
    // counts the bound keys and names every missing one, that one among them.
    EXPECT_THAT(err, HasSubstr("[data] key controls.dpad_angles: data_02000200 holds 16 bytes, under the 32 its "
                               "readers need; not bound\n"));
    EXPECT_EQ(count_of(err, " keys bound"), 1) << err;
    const std::string line = "[data] 1 of " + std::to_string(kDataKeyCount) + " keys bound; missing: ";
    const std::size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    const std::string missing = err.substr(at + line.size(), err.find('\n', at) - at - line.size());
    for (u32 k = 0; k < kDataKeyCount; ++k) {
        const std::string key = data_key_name(k);
        if (key == "controls.key_maps")
            EXPECT_EQ((", " + missing + ",").find(", " + key + ","), std::string::npos) << missing;
        else
            EXPECT_NE((", " + missing + ",").find(", " + key + ","), std::string::npos) << key << ": " << missing;
    }
}

TEST(GameData, TheProfileIndexFindsEveryRecordByItsClassIdAndReportsTwins) {
    const std::string& err = started();
    struct Case {
        u16 id;
        const char* record;  // null: no record carries it
    };
    const Case cases[] = {{5, "g_profile_FIVE"}, {7, "g_profile_SEVEN"}, {6, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reinterpret_cast<const u8*>(game_actor_profile_record(c.id)), c.record ? home_of(c.record) : nullptr);
    }
    EXPECT_THAT(err, HasSubstr("[data] class id 5 has two profile records, g_profile_FIVE and g_profile_OTHER_FIVE; "
                               "the first is used\n"));
    EXPECT_THAT(err, HasSubstr("[data] g_profile_TINY is 4 bytes, too short to carry a class id; not indexed\n"));
}

// By class name: the one object g_profile_NAME of the last set that has one,
// and how many of that name it holds; a set mounted over the build's hides the
// build's records of the names it holds, and only those.
TEST(GameData, AProfileRecordByClassNameIsTheOneOfTheFirstSetThatHasTheName) {
    started();
    static u8 twins[2][8] = {{0, 0, 0, 0, 9, 0}, {0, 0, 0, 0, 10, 0}};
    static u8 seven[8] = {0, 0, 0, 0, 70, 0};
    static const GameDataObject objects[] = {{"g_profile_TWIN", twins[0], 8},
                                             {"g_profile_TWIN", twins[1], 8},
                                             {"g_profile_SEVEN", seven, 8}};
    static const GameDataSet mounted = {objects, 3, nullptr, 0};
    struct Case {
        const char* name;
        bool mounted;
        const u8* record;
        u32 named;
    };
    const Case cases[] = {
        {"FIVE", false, home_of("g_profile_FIVE"), 1},
        {"SEVEN", false, home_of("g_profile_SEVEN"), 1},
        {"SIX", false, nullptr, 0},
        {"TINY", false, nullptr, 1},  // too short to carry a class id
        {"", false, nullptr, 0},
        {"SEVEN", true, seven, 1},
        {"TWIN", true, nullptr, 2},
        {"FIVE", true, home_of("g_profile_FIVE"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mounted ? " (mounted)" : ""));
        if (c.mounted) game_data_mount(&mounted);
        u32 named = 99;
        EXPECT_EQ(reinterpret_cast<const u8*>(game_actor_profile_record_named(c.name, &named)), c.record);
        EXPECT_EQ(named, c.named);
        if (c.mounted) game_data_unmount(&mounted);
    }
}

TEST(GameData, SpansAreTheObjectsOfTheSet) {
    started();
    const u8* maps = home_of(kBindingSetKeyMaps);
    const u8* record = home_of("g_profile_SEVEN");
    struct Case {
        const char* what;
        const void* p;
        const u8* begin;
        const u8* end;
    };
    const u8 outside = 0;
    const Case cases[] = {
        {"first byte", maps, maps, maps + 96},
        {"last byte", maps + 95, maps, maps + 96},
        {"inside a record", record + 5, record, record + 8},
        {"a host byte", &outside, nullptr, nullptr},
        {"null", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const GameDataSpan s = game_data_span(c.p);
        EXPECT_EQ(s.begin, c.begin) << c.what;
        EXPECT_EQ(s.end, c.end) << c.what;
    }
}

TEST(GameData, AMountedSetIsReadFirstAndGoesAwayWithItsFixture) {
    started();
    static const u16 angles[16] = {1, 2, 3};
    static u8 record[8] = {0, 0, 0, 0, 7, 0, 0, 0};
    static u8 level[40];
    {
        TestGameData data;
        data.bind("controls.dpad_angles", angles).object("g_profile_MOUNTED", record, sizeof record);
        data.object("level", level, sizeof level);
        EXPECT_EQ(data_binding<const u16>("controls.dpad_angles"), angles);
        EXPECT_EQ(reinterpret_cast<u8*>(game_actor_profile_record(7)), record);
        EXPECT_EQ(game_data_span(level + 39).begin, level);
        EXPECT_EQ(data_binding<const u8>("controls.key_maps"), home_of(kBindingSetKeyMaps));
        // A short binding of a mounted set is refused as the build's is.
        static const u8 short_maps[10] = {};
        testing::internal::CaptureStderr();
        data.bind("controls.key_maps", short_maps);
        EXPECT_EQ(data_binding<const u8>("controls.key_maps"), nullptr);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr("[data] key controls.key_maps: test:controls.key_maps holds 10 bytes, under the 96"));
    }
    EXPECT_EQ(data_binding<const u16>("controls.dpad_angles"), nullptr);
    EXPECT_EQ(reinterpret_cast<const u8*>(game_actor_profile_record(7)), home_of("g_profile_SEVEN"));
    EXPECT_EQ(game_data_span(level).begin, nullptr);
    EXPECT_EQ(data_binding<const u8>("controls.key_maps"), home_of(kBindingSetKeyMaps));
}

TEST(GameData, AConsoleAddressFindsItsPlaceInTheObjectThatHoldsIt) {
    started();
    const u8* maps = home_of(kBindingSetKeyMaps);
    const u8* module_row = home_of("data_ov000_020b3000");
    ASSERT_NE(maps, nullptr);
    ASSERT_NE(module_row, nullptr);
    static u8 mounted[4], other_module[8], not_named[8];
    TestGameData data;
    data.object("data_02000100", mounted, sizeof mounted)
        .object("data_ov12_02300000", other_module, sizeof other_module)
        .object("data_0230010", not_named, sizeof not_named)
        .object("data_02300100x", not_named, sizeof not_named);
    struct Case {
        const char* what;
        u32 address;
        const void* place;
    };
    const Case cases[] = {
        {"a module row by its cartridge address", 0x020b3004, module_row + 4},
        {"a main-program object named for its address, mounted over", 0x02000102, mounted + 2},
        {"the same object past the mounted one's end", 0x02000104, maps + 4},
        {"its last byte", 0x0200015f, maps + 95},
        {"the byte after it", 0x02000160, nullptr},
        {"a module object of a mounted set", 0x02300007, other_module + 7},
        {"past that object", 0x02300008, nullptr},
        {"seven hex digits name no address", 0x02300100, nullptr},
        {"nor do digits followed by more", 0x02300100, nullptr},
        {"address 0", 0, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(game_data_at(c.address), c.place) << c.what;
}

// ---- The table generator ----

// A registry of the test's own, so that these cases do not follow the
// program's keys.
constexpr const char* kRegistry =
    "# data-keys v1\n"
    "test.maps\tu16[48]\t96\t-\ta table of 96 bytes\n"
    "test.angles\tu16[16]\t32\t-\ta table of 32 bytes\n"
    "test.named\tu8[8]\t8\tg_profile_SEVEN\ta symbol the game names itself\n";

VornaxRun generate(const std::string& registry, const std::string& bindings, bool synthetic, TempDir& out) {
    TempDir tables;
    tables.write("romdata.manifest", binding_set().manifest);
    tables.write("romdata.recipe.tsv", binding_set().recipe);
    tables.write("keys.tsv", registry);
    if (!bindings.empty()) tables.write("data_bindings.tsv", bindings);
    if (synthetic) {
        tables.write("synthetic.txt", "made for the tests\n");
    } else {
        // A set of the game's tables carries its pointer words and fix-ups;
        // the bindings are held to the registry before the game's figures.
        tables.write("pointers.tsv", "# module-pointers v1\n");
        tables.write("fixups.tsv", "# overlay-fixups v1\n");
    }
    VornaxRunOptions options;
    options.program = build_paths::tablegen;
    options.args = {"--game", build_paths::source("tools/tablegen/game"), "--keys", tables.file("keys.tsv"),
                    tables.path(), out.path()};
    options.folder = out.path();
    return run_vornax(options);
}

TEST(DataBindingTables, TheGeneratorHoldsEveryRowToTheRegistryAndTheManifest) {
    const std::string head = "# data-bindings v1\n";
    struct Case {
        const char* what;
        std::string registry;
        std::string bindings;
        bool synthetic;
        const char* says;  // empty: generation succeeds
    };
    const Case cases[] = {
        {"bound rows", kRegistry, head + "test.maps\tdata_02000100\ntest.angles\tdata_02000100\t64\n", true, ""},
        {"no bindings at all", kRegistry, "", true, ""},
        {"a short row in a set made for the tests (refused at start-up)", kRegistry,
         head + "test.angles\tdata_02000200\n", true, ""},
        {"an unknown key", kRegistry, head + "test.nothing\tdata_02000100\n", true,
         "data_bindings.tsv line 2: key test.nothing is not in the key registry"},
        {"an unknown symbol", kRegistry, head + "test.maps\tdata_0200ffff\n", true,
         "data_bindings.tsv line 2: key test.maps names data_0200ffff, which the manifest does not hold"},
        {"an unknown symbol in a set of the game's tables", kRegistry, head + "test.maps\tdata_0200ffff\n", false,
         "data_bindings.tsv line 2: key test.maps names data_0200ffff, which the manifest does not hold"},
        {"a short row in a set of the game's tables", kRegistry, head + "test.angles\tdata_02000200\n", false,
         "data_bindings.tsv key test.angles: data_02000200 holds 16 bytes from its offset, under the key's least 32"},
        {"a key bound twice", kRegistry, head + "test.maps\tdata_02000100\ntest.maps\tdata_02000100\n", true,
         "data_bindings.tsv line 3: key test.maps is bound twice"},
        {"an offset past the symbol", kRegistry, head + "test.maps\tdata_02000100\t96\n", true,
         "data_bindings.tsv line 2: key test.maps: offset 96 lies past the end of data_02000100 (96 bytes)"},
        {"a row for a key the game names itself", kRegistry, head + "test.named\tdata_02000100\n", true,
         "key test.named is the game's own symbol g_profile_SEVEN and takes no row"},
        {"a row of one field", kRegistry, head + "test.maps\n", true,
         "data_bindings.tsv line 2: not a row of key, symbol and offset"},
        {"another header", kRegistry, "# data-bindings v2\n", true, "the header is not \"# data-bindings v1\""},
        {"a registry listing a key twice", std::string(kRegistry) + "test.maps\tu8\t1\t-\tagain\n", "", true,
         "key test.maps is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        const VornaxRun run = generate(c.registry, c.bindings, c.synthetic, out);
        if (*c.says == '\0') {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_TRUE(out.exists("data_bindings.cpp"));
        } else {
            EXPECT_EQ(run.exit_code, 1) << run.err;
            EXPECT_THAT(run.err, HasSubstr(c.says));
            EXPECT_EQ(count_of(run.err, "\n"), 1) << "one line: " << run.err;
            EXPECT_FALSE(out.exists("data_bindings.cpp"));
        }
    }
}

// The generated rows: each bound key with its symbol, its home plus the
// row's offset and the bytes from there; the registry's own symbols bound
// without a row.
TEST(DataBindingTables, TheGeneratedRowsResolveEachKey) {
    TempDir out;
    const VornaxRun run =
        generate(kRegistry, "# data-bindings v1\ntest.angles\tdata_02000100\t64\n", true, out);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string unit = out.read("data_bindings.cpp");
    EXPECT_THAT(unit, HasSubstr("{\"test.angles\", \"data_02000100\", data_02000100 + 64u, 32u},"));
    EXPECT_THAT(unit, HasSubstr("{\"test.named\", \"g_profile_SEVEN\", g_profile_SEVEN + 0u, 8u},"));
    EXPECT_EQ(unit.find("test.maps"), std::string::npos) << unit;
}

}  // namespace
