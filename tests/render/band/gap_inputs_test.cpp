// The band's inputs: the band rows from the game's gap and MinigameGap, the
// recomputation keys, the "[gap]" line and the gapless decision's lines.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/band/band_services.h"
#include "render/band/gap_inputs.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "tests/render/band/framework_words.h"
#include "tests/support/fresh_process.h"

namespace {

// The running minigame's scene, in main memory.
constexpr u32 kScene = 0x02380000;

// Puts a fresh process into a known state, in a fixed order: the directory, the optional
// settings.json, the settings pointed at it, then I/O and the picture scale. A null argument
// writes no file, so those cases run on the defaults.
void start(const char* settings_json) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vornax_gap_inputs-" + std::to_string(getpid()));
    // The process id keeps processes apart, but ids are reused. Without this removal a null case
    // could find the settings.json of an earlier run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (settings_json) std::ofstream(dir / "settings.json") << settings_json;
    // Comes after the file is written, so that whichever read of the settings happens first finds
    // it.
    settings_reset_for_test(dir.string().c_str());
    ASSERT_TRUE(io_init());
    io_write(0x04000304, 0x8000, 2);  // engine A on the upper screen
    // The 2 shows up in the expected lines: 256 x 2 = 512 wide, and 384 x 2 + 32 x 2 = 832 high
    // with a band, 768 without.
    render_set_scale_and_aspect(0.0, 2);
}

// `gap` is what the game asks for and `rows` what the layout must use. They part when 20 is drawn
// as 32, or as 0 with MinigameGap off.
struct Case {
    const char* settings;
    int gap;
    int rows;
    const char* line;  // "" for none
};

TEST(GapInputs, BandRowsAndTheLineForTheGameGap) {
    const Case cases[] = {
        {nullptr, 32, 32, "[gap] scene 368, G 32 QV rows -> band 64 host rows, image 512x832, fill ambient, peek off, art none\n"},
        {nullptr, 20, 32,
         "[gap] scene 368, G 20 QV rows (ONE HINGE: the layout draws 32) -> band 64 host rows, image 512x832, fill ambient, "
         "peek off, art none\n"},
        {R"({"MinigameGap": false})", 20, 0,
         "[gap] scene 368, G 20 QV rows (MinigameGap off: layout uses 0) -> band 0 host rows, image 512x768, fill ambient, "
         "peek off, art none\n"},
        {R"({"GapFillMode": "solid", "GapColor": "#102030"})", 0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_IN_FRESH_PROCESS([c](Checks& k) {
            start(c.settings);
            k.expect(band_framework::run_scene(kScene, 368), "the framework's current minigame");
            k.expect(band_framework::set_gap(c.gap), "the framework's gap");
            // Capturing starts once scene and gap are set, so the line under test is the one that
            // asking for the layout prints.
            StderrCapture err;
            const ScreenLayout& l = screen_layout_get();
            k.eq(l.gap_rows, c.rows, "band rows");
            k.eq(l.game_gap, c.gap, "game gap");
            k.eq(l.engine_a_lower, 0, "engine A on top");
            const std::string text = err.text();
            // Output before the tag is dropped but everything after it is compared, so a second
            // line would fail the case too. With no tag the result is empty, which is what the
            // zero-gap case expects.
            const std::size_t at = text.find("[gap] ");
            k.eq(at == std::string::npos ? std::string() : text.substr(at), std::string(c.line), "line");
        });
    }
}

TEST(GapInputs, OnlyANewSceneBandOrSettingsReadRecomputes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        start(nullptr);
        k.expect(band_framework::run_scene(kScene, 378), "the framework's current minigame");
        k.expect(band_framework::set_gap(20), "the framework's gap");
        // The capture starts after this, so the first "[gap]" line must be out by now for the "no
        // new record" check to hold.
        const int first = screen_layout_generation();
        StderrCapture err;
        k.expect(band_framework::set_gap(24), "the framework's gap");  // another non-zero gap: only game_gap follows it
        k.eq(screen_layout_get().game_gap, 24, "game gap followed");
        k.eq(err.text().find("[gap] "), std::string::npos, "no new record");
        k.expect(band_framework::set_gap(0), "the framework's gap");  // to zero: the band goes
        k.eq(screen_layout_get().gap_rows, 0, "band gone");
        // Going from 20 to 24 keeps 32 rows and so the same height; only the step to 0 shrinks the
        // image, hence one step and not two.
        k.eq(screen_layout_generation(), first + 1, "image height changed once");
        // Clears the bit that start() set. Scene, gap and settings stay as they were, so the
        // engine's place has to follow the register by itself.
        io_write(0x04000304, 0, 2);
        k.eq(screen_layout_get().engine_a_lower, 1, "engine A below follows POWCNT1");
    });
}

TEST(GapInputs, TheGaplessOptionOnlyChangesTheLine) {
    for (bool on : {false, true}) {
        EXPECT_IN_FRESH_PROCESS([on](Checks& k) {
            start(on ? R"({"GaplessMinigames": true})" : nullptr);
            k.expect(band_framework::run_scene(kScene, 368), "the framework's current minigame");
            settings_gapless_minigames();  // the file is read (and its own line written) first
            StderrCapture err;
            gapless_scene_mode();
            k.eq(err.text(), std::string(on ? "[gapless] scene 368: UNSUPPORTED -- GaplessMinigames is on, but this minigame "
                                              "is not one the port has proven gapless, so its screen gap is left simulated\n"
                                            : "[gapless] scene 368: off (GaplessMinigames is false) -- the QV screen gap "
                                              "is simulated, which is the game\n"),
                 "line");
            // The flags, the count and the shift are joined with ||, so a single non-zero one
            // fails the check, with the option on as well as off.
            k.eq(gapless_active() || gapless_carry_active() || gapless_carry_count() || gapless_obj_shift(), false,
                 "never engaged");
        });
    }
}

}  // namespace
