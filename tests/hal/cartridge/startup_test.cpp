// The cartridge file system as the real program brings it up: the program built
// from the synthetic build tables runs over the synthetic game data and the
// fixture cartridge; its exit
// census shows which archives the file system has registered, and the title,
// whose profile record the game data holds, boots and runs its frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "hal/cartridge/fs_catalogue.h"
#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A file's id as the extraction's catalogue lists it (0 when it does not).
unsigned catalogue_id(const TempDir& dir, const std::string& path) {
    std::istringstream rows(dir.read("build/assets/files.tsv"));
    std::string row;
    while (std::getline(rows, row))
        if (row.find("\t" + path + "\t") != std::string::npos) return unsigned(std::stoul(row));
    return 0;
}

TEST(CartridgeStartUp, TheCartridgeIsRegisteredAsRomAndTheArchiveSlotsByTheirNames) {
    const std::string program = build_paths::synthetic_program;
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is missing: build the target vornax_synthetic";
    const SyntheticSet& set = synthetic_set();
    TempDir dir;
    place_demo_cartridge(dir);
    std::filesystem::copy_file(program, dir.file("vornax"));
    VornaxRunOptions options;
    options.program = dir.file("vornax");
    options.folder = dir.path();
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    // The title scene headless: its stop is an exit, after which the exit
    // audit runs (the level road aborts where no Stage is hosted).
    options.env["VORNAX_SCENE_FRAMES"] = "1";
    VornaxRun run = run_vornax(options);
    // The title's profile record is the game data's g_profile_QVNT, which the
    // made-up set holds with scene id 1: the title is hosted, boots and runs its
    // one frame.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const u8* record = nullptr;
    for (const SynthSym& sym : set.syms)
        if (sym.name == "g_profile_QVNT") record = set.blob.data() + sym.offset;
    ASSERT_NE(record, nullptr);
    u16 says = 0;
    std::memcpy(&says, record + 4, 2);
    ASSERT_EQ(says, 1);
    EXPECT_THAT(run.err, HasSubstr("[scene] 38 scene classes registered"))
        << "the title, the boot scene, download play, the star select, the game over, the debug level select and "
           "the versus entry";
    EXPECT_THAT(run.err, HasSubstr("[scene] 1 = SCENE_TITLE\n"));
    EXPECT_THAT(run.err, HasSubstr("[scene] 1 frames of scene 1 (SCENE_TITLE), clean\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("WRONG RECORD")));
    // The game's data names every archive slot: each is registered under its
    // name, none is loaded by the title's one frame.
    EXPECT_THAT(run.err, Not(HasSubstr("gives no registered name for archive slot")));
    EXPECT_THAT(run.err, HasSubstr("[cardfs] exit audit: 0/13 resident, 0 of them with a ROM-written heap word, 13/13 "
                                   "carry both ROM strings; | fs archives: rom | cwd rom |"));
    EXPECT_THAT(run.err, Not(HasSubstr("could not be registered")));
}

// A game file the player's extraction holds damaged (here the message bank,
// its packed data broken off at its first token) is refused as the level
// loads it: one line naming the file and what is wrong, exit code 2, no crash
// report, and the save as it was.
TEST(CartridgeStartUp, ADamagedGameFileIsRefusedWithOneLineAndCodeTwo) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    const std::string bank = "extracted/qvd/files/demo/messages/bank0.bmg";
    ASSERT_TRUE(dir.exists(bank));
    std::string damaged = dir.read(bank);
    ASSERT_GT(damaged.size(), 11u);
    damaged.replace(0, 11, std::string("LZ77\x10\x00\x02\x00\x80\x00\x00", 11));
    dir.write(bank, damaged);
    const unsigned id = catalogue_id(dir, "demo/messages/bank0.bmg");
    ASSERT_NE(id, 0u);
    char id_text[16];
    std::snprintf(id_text, sizeof id_text, "%#x", id);
    const std::string save = dir.read("save/vornax.sav");
    VornaxRun run = run_vornax(demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "3"}}));
    EXPECT_EQ(run.exit_code, 2) << run.err;
    const std::string line =
        "[cardfs] the game file " + bank +
        " (file id " + id_text + ") has damaged packed data: a back-reference reaches before the start of the output (0 of 512 "
        "bytes unpacked); extract the game files again from the cartridge, or remove the mod that replaces this file\n";
    EXPECT_EQ(occurrences(run.err, line), 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "[cardfs] the game file "), 1) << "one line";
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
    EXPECT_EQ(dir.read("save/vornax.sav"), save) << "the save is as it was";
    for (const std::string& file : run.files) {
        EXPECT_EQ(file.rfind("vornax-crashes/", 0), std::string::npos) << "no crash report: " << file;
        EXPECT_NE(file, "exit.txt") << "no silent-exit report";
    }
}

// A damaged archive (here the shared graphics archive every scene loads first,
// one member's allocation row past its member images) is refused as it
// mounts: one line naming the archive and what is wrong, exit code 2, no crash
// report, and the save as it was.
TEST(CartridgeStartUp, ADamagedArchiveIsRefusedAsItMountsWithOneLineAndCodeTwo) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    const std::string archive = "extracted/qvd/files/ARCHIVE/c2d.narc";
    ASSERT_TRUE(dir.exists(archive));
    std::string damaged = dir.read(archive);
    NarcView view;
    const char* why = nullptr;
    ASSERT_TRUE(narc_parse(reinterpret_cast<const u8*>(damaged.data()), damaged.size(), view, &why)) << why;
    ASSERT_GT(view.count, 2u);
    const std::size_t row = std::size_t(view.fat - reinterpret_cast<const u8*>(damaged.data())) + 2 * 8;
    const u32 start = u8(damaged[row]) | u8(damaged[row + 1]) << 8 | u8(damaged[row + 2]) << 16 |
                      u32(u8(damaged[row + 3])) << 24;
    const u32 end = view.image_size + 0x100;
    for (int i = 0; i < 4; ++i) damaged[row + 4 + std::size_t(i)] = char(u8(end >> (8 * i)));
    dir.write(archive, damaged);
    const unsigned id = catalogue_id(dir, "ARCHIVE/c2d.narc");
    ASSERT_NE(id, 0u);
    char says[256];
    std::snprintf(says, sizeof says,
                  " (file id %#x) is a damaged archive: the allocation row of member 2 (%#x..%#x) lies outside its %u "
                  "bytes of member images",
                  id, start, end, view.image_size);
    const std::string save = dir.read("save/vornax.sav");
    VornaxRun run = run_vornax(demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "3"}}));
    EXPECT_EQ(run.exit_code, 2) << run.err;
    const std::string line = "[cardfs] the game file " + archive + says +
                             "; extract the game files again from the cartridge, or remove the mod that replaces "
                             "this file\n";
    EXPECT_EQ(occurrences(run.err, line), 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "[cardfs] the game file "), 1) << "one line";
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
    EXPECT_EQ(dir.read("save/vornax.sav"), save) << "the save is as it was";
    for (const std::string& file : run.files) {
        EXPECT_EQ(file.rfind("vornax-crashes/", 0), std::string::npos) << "no crash report: " << file;
        EXPECT_NE(file, "exit.txt") << "no silent-exit report";
    }
}

// The extraction's catalogue (files.tsv, handles.tsv under build/assets) is
// the player's folder's: one missing is refused as start-up reads it, with one
// line naming it, exit code 2, no crash report and the save as it was.
TEST(CartridgeStartUp, AMissingCatalogueTableIsRefusedWithOneLineAndCodeTwo) {
    for (const char* table : {"build/assets/files.tsv", "build/assets/handles.tsv"}) {
        SCOPED_TRACE(table);
        TempDir dir;
        place_demo_cartridge(dir);
        place_demo_save(dir);
        ASSERT_TRUE(dir.exists(table));
        std::filesystem::remove(dir.file(table));
        const std::string save = dir.read("save/vornax.sav");
        VornaxRun run = run_vornax(demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "3"}}));
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_EQ(run.signal, 0) << run.err;
        const std::string line = "[cardfs] fs catalog missing: " + dir.path() + "/" + table +
                                 "; without the extraction's catalogue no game file can be found: extract the game "
                                 "files again from the cartridge (vornax --extract <dump>)\n";
        EXPECT_EQ(occurrences(run.err, line), 1) << run.err;
        EXPECT_EQ(occurrences(run.err, "fs catalog"), 1) << "one line";
        EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
        EXPECT_EQ(dir.read("save/vornax.sav"), save) << "the save is as it was";
        for (const std::string& file : run.files) {
            EXPECT_EQ(file.rfind("vornax-crashes/", 0), std::string::npos) << "no crash report: " << file;
            EXPECT_NE(file, "exit.txt") << "no silent-exit report";
        }
    }
}

}  // namespace
