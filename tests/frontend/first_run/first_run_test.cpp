// The first run: the presence check of the nine files, writing the build's
// recipe and manifest beside the asset root, the import with its log and status
// line, a quit during the import, and the front end's answer to main.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/first_run/first_run.h"
#include "frontend/menu/rozu_menu.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/support/dump_builder.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

const char* const kStatus = "Put your .qvr beside the game; retry. See extraction.log.";

// Points the asset root at a fresh folder for one test and restores it.
class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = env_get("VORNAX_ASSET_ROOT");
        had_root_ = old != nullptr;
        if (old) old_root_ = old;
        env_set("VORNAX_ASSET_ROOT", dir_.path().c_str());
        env_set("VORNAX_NO_DIALOG", "1");
        // The front end's answers here are those of a run with no screen to
        // show the menu on, whatever display the test itself has.
        env_set("VORNAX_HEADLESS", "1");
    }
    void TearDown() override {
        first_run_resources_override(nullptr, nullptr);
        env_unset("VORNAX_HEADLESS");
        if (had_root_)
            env_set("VORNAX_ASSET_ROOT", old_root_.c_str());
        else
            env_unset("VORNAX_ASSET_ROOT");
    }

    void place_required() {
        for (const char* relative : kFirstRunAssets) dir_.write(relative, "x");
    }

    // The build's tables come from the test, as a release carries its own.
    void use_resources(const BuiltDump& d) {
        recipe_ = d.recipe;
        manifest_ = d.manifest;
        first_run_resources_override(&recipe_, &manifest_);
    }

    TempDir dir_;
    std::string recipe_, manifest_;
    bool had_root_ = false;
    std::string old_root_;
};

TEST_F(FirstRun, PresentFilesNeedNothing) {
    place_required();
    EXPECT_TRUE(first_run_assets_present());
    char status[kStatusLineBytes] = "untouched";
    FirstRunUi ui;
    ui.status_line = status;
    EXPECT_TRUE(first_run_extract(nullptr, ui));
    EXPECT_STREQ(status, "untouched");
    EXPECT_FALSE(dir_.exists("extraction.log"));
    EXPECT_FALSE(dir_.exists("romdata.recipe.tsv"));
    EXPECT_EQ(rozu_menu_main(), 1);
}

TEST_F(FirstRun, AnEmptyFileOrAFolderCountsAsMissing) {
    place_required();
    dir_.write("build/assets/romdata.bin", "");
    EXPECT_FALSE(first_run_assets_present());
    place_required();
    fs::remove(dir_.file("extracted/qvd/files/data/sound_data.sdat"));
    fs::create_directory(dir_.file("extracted/qvd/files/data/sound_data.sdat"));
    EXPECT_FALSE(first_run_assets_present());
}

TEST_F(FirstRun, ImportsTheDumpBesideTheGameAndRemovesTheTablesItWrote) {
    BuiltDump d = build_dump(default_dump_spec());
    use_resources(d);
    dir_.write("game.qvr", to_string(d.rom));
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.status_line = status;
    ASSERT_TRUE(first_run_extract(nullptr, ui)) << dir_.read("extraction.log");
    EXPECT_TRUE(first_run_assets_present());
    EXPECT_STREQ(status, "");
    EXPECT_NE(dir_.read("extraction.log").find("Done. The game data is ready in "), std::string::npos);
    EXPECT_EQ(dir_.read("build/assets/romdata.manifest"), d.manifest);
    EXPECT_FALSE(dir_.exists("romdata.recipe.tsv"));
    EXPECT_FALSE(dir_.exists("romdata.manifest"));
}

TEST_F(FirstRun, ARecipeAlreadyBesideTheGameIsUsedAndKept) {
    BuiltDump d = build_dump(default_dump_spec());
    dir_.write("game.qvr", to_string(d.rom));
    dir_.write("romdata.recipe.tsv", d.recipe);
    dir_.write("romdata.manifest", d.manifest);
    const std::string wrong = "# romdata-recipe v1 " + std::string(64, '0') + " 4\r\n0\t4\tarm9\t0\r\n";
    first_run_resources_override(&wrong, &wrong);  // would fail the digest if it were used
    EXPECT_TRUE(first_run_extract(nullptr)) << dir_.read("extraction.log");
    EXPECT_EQ(dir_.read("romdata.recipe.tsv"), d.recipe);
    EXPECT_EQ(dir_.read("romdata.manifest"), d.manifest);
}

TEST_F(FirstRun, AnEmptyRecipeBlocksTheImport) {
    BuiltDump d = build_dump(default_dump_spec());
    use_resources(d);
    dir_.write("game.qvr", to_string(d.rom));
    dir_.write("romdata.recipe.tsv", "");  // not usable, and it blocks creating a new one
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.status_line = status;
    EXPECT_FALSE(first_run_extract(nullptr, ui));
    // No import ran, so no log is named: the file in the way is.
    EXPECT_STREQ(status, kBlockedTablesStatus);
    EXPECT_TRUE(dir_.exists("romdata.recipe.tsv"));
    EXPECT_FALSE(dir_.exists("romdata.manifest")) << "the manifest this call wrote is removed";
    EXPECT_FALSE(dir_.exists("extraction.log")) << "the import never started";
}

TEST_F(FirstRun, ABuildWithoutTablesAndNoneBesideTheGameFailsAtOnce) {
    BuiltDump d = build_dump(default_dump_spec());
    dir_.write("game.qvr", to_string(d.rom));
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.status_line = status;
    EXPECT_FALSE(first_run_extract(nullptr, ui));  // this test program carries no build tables
    // The status says that this build cannot import and what would let it; it
    // names no log, since none was written.
    EXPECT_STREQ(status, kNoTablesStatus);
    EXPECT_EQ(list_files(dir_.path()), std::vector<std::string>{"game.qvr"});
}

TEST_F(FirstRun, AFailedImportSetsTheStatusLineAndLeavesOnlyTheLog) {
    BuiltDump d = build_dump(default_dump_spec());
    use_resources(d);
    std::vector<u8> modified = d.rom;
    modified[get32(modified, 0x20) + 3] ^= 1;
    dir_.write("game.qvr", to_string(modified));
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.status_line = status;
    EXPECT_FALSE(first_run_extract(nullptr, ui));
    EXPECT_STREQ(status, kStatus);
    EXPECT_EQ(list_files(dir_.path()), (std::vector<std::string>{"extraction.log", "game.qvr"}));
    EXPECT_NE(dir_.read("extraction.log").find("##REASON This is a European dump (game code AZQP)"),
              std::string::npos);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rozu_menu_main(), -1);
    // The play log keeps the extraction's reason, then the front end's status.
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[first-run] extraction failed: This is a European dump (game code AZQP)", 0), 0u) << err;
    EXPECT_NE(err.find("(" + dir_.path() + "/extraction.log)\n[coop-menu] " + kStatus + "\n"), std::string::npos)
        << err;
}

// Where the log cannot be made the import does not run, and the status line
// names no log to read.
TEST_F(FirstRun, ALogThatCannotBeMadeIsNotNamed) {
    BuiltDump d = build_dump(default_dump_spec());
    use_resources(d);
    dir_.write("game.qvr", to_string(d.rom));
    ASSERT_TRUE(make_dir(dir_.file("extraction.log")));
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.status_line = status;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(first_run_extract(nullptr, ui));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(status, "Put your .qvr beside the game; retry. (extraction.log could not be made.)");
    EXPECT_NE(err.find("[first-run] " + dir_.path() + "/extraction.log could not be created ("), std::string::npos)
        << err;
    EXPECT_FALSE(first_run_assets_present());
}

TEST_F(FirstRun, AQuitDuringTheImportStopsItAndIsPostedAgain) {
    // Enough files that the import is still running at the first 16 ms wait.
    DumpSpec spec = default_dump_spec();
    for (int i = 0; i < 20000; ++i) spec.files.push_back({"many/" + std::to_string(i % 40) + "/f" + std::to_string(i), "z"});
    BuiltDump d = build_dump(spec);
    use_resources(d);
    dir_.write("game.qvr", to_string(d.rom));
    int pumps = 0, quits = 0;
    unsigned drawn = 0;
    std::string title;
    char status[kStatusLineBytes] = "";
    FirstRunUi ui;
    ui.pump = [&] { return ++pumps == 2; };
    ui.draw_progress = [&](u32*, unsigned tick, const char* t) {
        drawn = tick + 1;
        title = t;
    };
    ui.post_quit = [&] { ++quits; };
    ui.status_line = status;
    u32 picture[4] = {};
    EXPECT_FALSE(first_run_extract(picture, ui));
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(drawn, 1u);
    EXPECT_EQ(title, "IMPORTING YOUR CARTRIDGE");
    EXPECT_STREQ(status, kStatus);
    EXPECT_EQ(list_files(dir_.path()), (std::vector<std::string>{"extraction.log", "game.qvr"}));
}

}  // namespace
