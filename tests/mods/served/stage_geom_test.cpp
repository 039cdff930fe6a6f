// The stage geometry override: the folder is checked whole before the first
// file is served, every file of a stage with the replacement's extension is
// served as it, and one bad replacement turns the whole override off.
#include <gtest/gtest.h>

#include <filesystem>

#include "mods/served/palette_patch.h"
#include "mods/served/stage_geom.h"
#include "served_fixture.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"

namespace {

using namespace served_test;

// Builds a dump with two stages, puts replacement files in a geom folder, and checks which catalog
// files come back changed. StageGeom::serve points VORNAX_STAGE_GEOM at that folder and then runs
// Dump::serve, so a test writes its folder files before calling it. The tint given to stage_model
// tells a replacement from the cartridge's copy. Several problem cases damage one field of a file
// that collision or stage_model built, and the last tests call the path and file checks directly.
Bytes collision() { return kcl_fixture::build(kcl_fixture::test_scene()); }

// One bone, one display list, one material and one table of 16 equal colours are enough for
// stage_model_check to accept the file, as the last test confirms.
Bytes stage_model(u16 tint) {
    bmd_fixture::Model m;
    m.bones = {{"map", {{0, 0}}}};
    m.lists = {{{0}, bmd_fixture::vertex_commands(16, 32, 48)}};
    m.materials = {{"map_mat", -1, 0}};
    m.palettes = {{"map_pl", std::vector<u16>(16, tint)}};
    m.transform_map = {0};
    return bmd_fixture::build(m);
}

class StageGeom : public testing::Test {
protected:
    void TearDown() override { clear_hooks(); }
    void folder_file(const std::string& name, const Bytes& bytes) {
        dump.root.write("geom/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // clear_hooks unsets the variable, so it is set again on each call. A test that wants another
    // folder sets it and calls dump.serve itself.
    std::string serve(const ServedSettings& s = {}) {
        env_set("VORNAX_STAGE_GEOM", dump.root.file("geom").c_str());
        return dump.serve(s);
    }
    // Declared before the ids because their initialisers call dump.add.
    Dump dump;
    unsigned kcl = dump.add("data/stage/abc/abc.kcl", collision());
    unsigned upper = dump.add("data/stage/abc/ABC_ALT.KCL", collision());
    unsigned room = dump.add("data/stage/abc/room.bmd", stage_model(0x0011));
    unsigned other = dump.add("data/stage/xyz/xyz.kcl", collision());
};

TEST_F(StageGeom, AnUpperCaseFolderFileMatchesItsStageAndOnlyLowerCaseCatalogPathsAreReplaced) {
    Bytes replacement = kcl_fixture::build({kcl_fixture::test_scene()[0], kcl_fixture::test_scene()[1]});
    folder_file("ABC.KCL", replacement);
    const Bytes model = stage_model(0x7C00);
    // Packed in the folder, yet compared below with the plain model, because Dump::place unwraps
    // what the pass hands it.
    folder_file("abc.bmd", lz77_tagged(model));
    const std::string log = serve();
    EXPECT_NE(log.find("[mods] StageGeom: " + dump.root.file("geom") + ": 2 file(s) ready (abc.kcl, abc.bmd); chained onto the file mod filter"),
              std::string::npos) << log;
    EXPECT_EQ(dump.served(kcl), replacement);
    EXPECT_EQ(dump.served(upper), dump.files[upper].second) << "a catalog path in upper case is never replaced";
    // room.bmd takes the contents of abc.bmd although the names differ: the stage folder and the
    // extension decide the match.
    EXPECT_EQ(dump.served(room), model);
    EXPECT_EQ(dump.served(other), dump.files[other].second);
    EXPECT_NE(log.find("abc.bmd serves data/stage/abc/room.bmd (unpacked here, "), std::string::npos) << log;
    EXPECT_NE(log.find("ABC.KCL serves data/stage/abc/abc.kcl (used as it is, "), std::string::npos) << log;
}

TEST_F(StageGeom, AStageModelPassesThroughBothModifyFunctions) {
    folder_file("abc.bmd", stage_model(0x7C00));
    Bytes patch = bmd_fixture::palm({{"data/stage/abc/room.bmd", "map_pl", std::vector<u16>(16, 0x03E0)}});
    dump.root.write("palettes/combo1.pal", std::string(patch.begin(), patch.end()));
    ServedSettings s;
    s.custom_palette = 1;
    const std::string log = serve(s);
    const Bytes served = dump.served(room);
    // The cartridge's colour is 0x0011, the folder's 0x7C00 and the patch's 0x03E0. Ending at
    // 0x03E0 needs the palette to be applied after the geometry; the other way round, the folder's
    // file would bring back 0x7C00.
    EXPECT_EQ(bmd_fixture::colours_of(served, "map_pl"), std::vector<u16>(16, 0x03E0)) << log;
    EXPECT_EQ(served.size(), stage_model(0x7C00).size()) << "the stage file, then its palette";
}

TEST_F(StageGeom, EveryProblemOfTheFolderTurnsTheWholeOverrideOff) {
    Bytes bad_leaf = collision();
    {
        // Surfaces take 16 bytes each and start 16 bytes past the offset stored at 8, running up
        // to the octree. With a stored offset of 100 and an octree at 276, that is (276 - 116) /
        // 16 = 10 surfaces.
        const u32 octree = bmd_fixture::get32(bad_leaf, 12), surfaces = (octree - (bmd_fixture::get32(bad_leaf, 8) + 16)) / 16;
        // The first leaf's list (the scene splits every top cell once).
        u32 word = bmd_fixture::get32(bad_leaf, octree);
        u32 group = octree;
        // A word with bit 31 clear is the distance from its own group to a child group, so the
        // walk follows first children until it meets a leaf.
        while (!(word & 0x80000000u)) {
            group += word;
            word = bmd_fixture::get32(bad_leaf, group);
        }
        // A leaf's low 31 bits are again relative to its group, and the list's first entry sits 2
        // bytes further on. Writing surfaces + 1 there names a surface past the last one.
        bmd_fixture::put16(bad_leaf, group + (word & 0x7FFFFFFFu) + 2, u16(surfaces + 1));
    }
    Bytes small_model(40, 0);
    Bytes bad_list = stage_model(1);
    // The word at offset 16 places the display list table; 4 bytes before the end leaves too
    // little room for its single entry.
    bmd_fixture::put32(bad_list, 16, u32(bad_list.size() - 4));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::string reason;
    } cases[] = {
        {"only text", {{"notes.txt", Bytes(5, 'a')}}, "holds no .bmd or .kcl files, so there is nothing to put in a level"},
        {"leaf past the surfaces", {{"abc.kcl", bad_leaf}},
         "is not a usable collision file: its collision data names a surface that is not in the file"},
        {"two of a kind", {{"ABC.kcl", collision()}, {"abc.KCL", collision()}}, "is a second .kcl file for stage 'abc'"},
        {"no such stage", {{"castle.kcl", collision()}}, "is named for a stage called 'castle', and no level in this ROM has one"},
        {"empty", {{"abc.kcl", {}}}, "is empty"},
        {"short model", {{"abc.bmd", small_model}}, "is not a usable model file: it is smaller than a model file's own header"},
        {"display list table", {{"abc.bmd", bad_list}}, "its display list table does not fit inside the file"},
        {"one good, one bad", {{"abc.bmd", stage_model(2)}, {"xyz.kcl", Bytes(60, 0)}},
         "is not a usable collision file: its four sections are not laid out in order inside the file"},
        {"packed to nothing", {{"abc.kcl", Bytes{'L', 'Z', '7', '7', 0x10, 0, 0, 0, 0}}}, "says it unpacks to 0 bytes"},
    };
    for (const Case& k : cases) {
        // Hooks, settings and folder files from the previous case would otherwise carry over, and
        // a leftover file could cause a problem this case does not intend.
        clear_hooks();
        std::filesystem::remove_all(dump.root.file("geom"));
        std::filesystem::create_directories(dump.root.file("geom"));
        for (const auto& f : k.files) folder_file(f.first, f.second);
        const std::string log = serve();
        EXPECT_NE(log.find("[mods] StageGeom: "), std::string::npos) << k.name << "\n" << log;
        EXPECT_NE(log.find(k.reason), std::string::npos) << k.name << "\n" << log;
        EXPECT_NE(log.find("; every level keeps the model and collision the ROM gives it"), std::string::npos) << k.name;
        // In the "one good, one bad" case abc.bmd is valid by itself, so room keeping its bytes
        // shows that the good file is held back too.
        for (unsigned id : {kcl, room, other}) EXPECT_EQ(dump.served(id), dump.files[id].second) << k.name;
    }
    clear_hooks();
    env_set("VORNAX_STAGE_GEOM", dump.root.file("nowhere").c_str());
    // Goes straight to dump.serve, since the fixture's own serve would point the variable back at
    // geom.
    const std::string log = dump.serve({});
    EXPECT_NE(log.find("VORNAX_STAGE_GEOM names " + dump.root.file("nowhere") + " and there is no folder there"),
              std::string::npos) << log;
}

TEST(StagePathKind, OnlyOneFolderLevelAndTheTwoExtensionsInLowerCase) {
    struct Case {
        const char* path;
        bool matches;
        const char* stage;
        int kind;
    } cases[] = {
        {"data/stage/abc/abc.kcl", true, "abc", 1},  {"data/stage/abc/x.bmd", true, "abc", 0},
        {"data/stage/abc/x.BMD", false, "", 0},      {"data/stage/abc/sub/x.bmd", false, "", 0},
        {"data/stage/x.bmd", false, "", 0},          {"data/stage//x.bmd", false, "", 0},
        {"data/stages/abc/x.bmd", false, "", 0},     {"data/stage/abc/x.btx", false, "", 0},
    };
    for (const Case& k : cases) {
        std::string stage;
        // Starts at a value no match yields: kind is 0 for .bmd and 1 for .kcl.
        int kind = -1;
        EXPECT_EQ(stage_path_kind(k.path, &stage, &kind), k.matches) << k.path;
        if (k.matches) {
            EXPECT_EQ(stage, k.stage);
            EXPECT_EQ(kind, k.kind);
        }
    }
}

TEST(StageChecks, TheBuiltCollisionAndModelFilesPass) {
    const Bytes k = kcl_fixture::build(kcl_fixture::rolling_terrain(), kcl_fixture::rolling_terrain_options());
    // nullptr means accepted; a refusal returns the reason as text. Without these two passes, the
    // refusals above could come from the builders rather than from the damage.
    EXPECT_EQ(stage_collision_check(k.data(), k.size()), nullptr);
    const Bytes m = stage_model(3);
    EXPECT_EQ(stage_model_check(m.data(), m.size()), nullptr);
}

}  // namespace
