// The whole road on the real program (vornax_synthetic on the demo cartridge
// with its save, a child in a folder of its own), played by a script of
// touches and keys through the program's own input paths: the title's opening
// and its menu are touched, file 1 is touched on the file select, the title
// hands over to level 1; the right key walks the Player along the course and
// the jump key takes the three steps up to the ledge, the five coins are
// collected on the way (the HUD's counter, read back from the sprite memory,
// shows 5), and a jump under the power star catches it: the star dance ends
// in the game's exit after a star, which the exit table leads to the castle
// (level 2, course 29). There the star-save dialog counts the course's coins,
// and its first row writes the star and the coin record to the save file.
// The Player then walks through the castle to the course's door, which leads
// into level 1 through the star select: it shows the star collected and the
// next one open, a touch takes it, and level 1 comes up again for the act
// chosen. The same walk without the jump under the star passes it by and
// leaves through the course's exit instead. The road with the star runs in
// windows on a private X server, and the test keeps what the window shows at
// the title's menu, in the level at its first coin (its lower screen, the
// course's map, is kept as a picture of its own), in the level once the HUD shows the five
// coins, at the star-save dialog's choice and at the star select: the
// pictures differ, each holds more than a handful of colours (those of the
// level, the map and the dialog more than 16), the coin counter's digit is
// the demo's 5 as the 2D engine draws that sprite, and the dialog's three
// rows read as their texts in the demo font. A fresh run reads the saved file back. The game over scene on the
// demo slides its letters onto their places and opens its menu; a touch on
// the second row leads back to the title. The run lists the stand-ins it
// reached; each must be on the checked-in list
// tests/data/stand_ins_whole_road.txt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_road.h"
#include "tests/support/hud_pictures.h"
#include "tests/support/road_window.h"
#include "tests/support/run_vornax.h"
#include "tests/support/stand_in_list.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The title's frames: a touch on the opening page brings up the menu, one on
// its file button the file select, one on the first file's plate starts file
// 1 (the boxes are the title's own, as its element trace gives them).
const char* const kTitleTouches = "40-43:128:96,260-263:128:112,340-343:128:40";
// After the star the castle opens the star-save dialog, whose choice waits
// from about frame 925: a touch on its first row (y 40-71) saves and
// continues. In the star select, some forty frames in (its fade-in is over),
// a touch that meets nothing (the moment its picture is kept), then, some
// five seconds later, one on its row of the character's face (x 88-167,
// y 56-135), which takes the preselected star.
const char* const kStarTouches = ",1080-1083:128:56,1480-1483:240:180,1800-1803:130:100";
const char* const kStarSelectShown = "[touch] f1480 PRESS (scripted probe, no mouse) -> QV (240,180)";
// The level's frames, by virtual key: the right key (D) from frame 20, the
// jump key (space) at the three steps and, with `catch_star`, under the star;
// then, once the dialog has closed, the walk through the castle, on the same
// ground, to the door at its far end.
std::string level_keys(bool catch_star) {
    std::string keys = "20@130-133,20@150-153,20@170-173";
    keys += catch_star ? ",44@20-252,20@246-249,44@720-1000,20@830-833,20@850-853,20@870-873" : ",44@20-285";
    return keys;
}

VornaxRunOptions road_options(const TempDir& dir, bool catch_star) {
    const std::string touches = std::string(kTitleTouches) + (catch_star ? kStarTouches : "");
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", catch_star ? "1100" : "800"},
                                                {"VORNAX_STARSEL_FRAMES", "600"},
                                                {"VORNAX_TOUCH_PROBE", touches},
                                                {"VORNAX_SWAP_TRACE", "1"},
                                                {"VORNAX_HOST_KEY", level_keys(catch_star)},
                                                {"VORNAX_HUD_WATCH", "1"},
                                                {"VORNAX_EXIT_WATCH", "1"},
                                                {"VORNAX_STAND_INS", "1"}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 240;
    return o;
}

VornaxRun play_road(const TempDir& dir, bool catch_star) {
    place_demo_cartridge(dir);
    place_demo_save(dir);
    return run_vornax(road_options(dir, catch_star));
}

VornaxRun play_road(bool catch_star) {
    TempDir dir;
    return play_road(dir, catch_star);
}

// The save file's record of file 1 (slot 0) as each of its two copies holds
// it: 68 bytes after a 10-byte header, the second copy half the chip further.
constexpr std::size_t kChip = 8192, kHeader = 10, kRecord = 68;
constexpr std::size_t kStarsAt = 20, kCoinRecordsAt = 50;
constexpr int kRoadCourse = 1;  // the demo's level 1 is course 1

std::string save_copy(const std::string& image, int copy) {
    if (image.size() != kChip) return "";
    return image.substr(copy * kChip / 2 + kHeader, kRecord);
}

// What the save probe of a run read of slot 0: its block read's result and
// the record's bytes.
struct ProbeRead {
    int rc = -1;
    std::string record;
};
ProbeRead probe_read(const std::string& err) {
    ProbeRead out;
    const std::string tag = "[savepx] READ slot0 rc=";
    const std::size_t at = err.find(tag);
    if (at == std::string::npos) return out;
    out.rc = std::atoi(err.c_str() + at + tag.size());
    const std::size_t bytes = err.find("bytes=", at);
    if (bytes == std::string::npos) return out;
    for (std::size_t i = bytes + 6; i + 1 < err.size() && err[i] != '\n'; i += 2)
        out.record.push_back(static_cast<char>(std::stoi(err.substr(i, 2), nullptr, 16)));
    return out;
}

// A fresh run of the program on `dir` (the cartridge and the save the road
// left there) that reads slot 0 back on the title.
VornaxRun read_back_fresh(const TempDir& dir) {
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "90"}, {"VORNAX_SAVE_PROBE", "read"}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    return run_vornax(o);
}

// What the windowed road shows: the window's picture at the title's menu, in
// the level, at the star-save dialog's choice and at the star select, and the run's standard error (its play
// log).
struct WindowedRoad {
    VornaxRun run;
    std::string log;
    std::string save;  // the save file the run left
    WindowShot title, start, level, dialog, star_select;
};

WindowedRoad play_windowed_road() {
    WindowedRoad road;
    XServer x(900, 1000);
    if (!x.ok()) {
        road.log = "the X server did not start: " + x.error();
        return road;
    }
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = road_options(dir, true);
    o.env.erase("VORNAX_NO_PLAYLOG");
    o.env["VORNAX_SCENE_WINDOW"] = "1";
    o.env["DISPLAY"] = display;
    o.unset = {"WAYLAND_DISPLAY"};
    std::atomic<bool> ended{false};
    std::thread child([&] {
        road.run = run_vornax(o);
        ended = true;
    });
    // The title's menu is up once its file button has been touched; the
    // level has faded in by the first coin; its HUD shows the fifth coin; the
    // dialog waits for its choice.
    road.title = road_shot_at(dir, display, "[touch] f264 release", ended);
    road.start = road_shot_at(dir, display, "the counters show coins 1 ", ended);
    road.level = road_shot_at(dir, display, "the counters show coins 5 ", ended);
    road.dialog = road_shot_at(dir, display, " f20c=1 f2d4=3 ", ended);
    road.star_select = road_shot_at(dir, display, kStarSelectShown, ended);
    child.join();
    road.log = road_play_log(dir);
    road.save = dir.read("save/vornax.sav");
    return road;
}

constexpr std::size_t kHandful = 4;
constexpr std::size_t kManyColours = 16;

// Reads one text line of the lower screen off a picture of the stacked
// layout (the lower screen fills its bottom, at a whole scale): the line's 16
// pixel rows from `top` (in screen pixels) are matched, column by column,
// against the demo font's letters and digits (5 x 7 shapes, each row drawn
// twice, one row into the line; a narrow letter's neighbour may touch it) in
// the bright ink of the demo's text. Spaces and columns no shape matches are
// skipped.
std::string read_lower_line(const WindowShot& shot, int top) {
    const int scale = shot.width / 256;
    const int screen_top = shot.height - 192 * scale;
    if (scale < 1 || screen_top < 0 || shot.pixels.size() != static_cast<std::size_t>(shot.width) * shot.height) return "";
    auto ink = [&](int x, int y) {
        if (x < 0 || x >= 256 || y < 0 || y >= 192) return false;
        const std::uint32_t p = shot.pixels[static_cast<std::size_t>(screen_top + y * scale + scale / 2) * shot.width +
                                            x * scale + scale / 2];
        return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) > 600;
    };
    auto matches = [&](u32 code, int x0) {
        const auto shape = demo_font::shape(code);
        for (int y = 0; y < 14; ++y)
            for (int c = 0; c < 5; ++c) {
                const bool want = shape[y / 2] >> (4 - c) & 1;
                if (ink(x0 + c, top + 1 + y) != want) return false;
            }
        return true;
    };
    std::string out;
    for (int x = 0; x < 256; ++x)
        for (u32 code = 0; code < 36; ++code)
            if (matches(code, x)) {
                out += static_cast<char>(code < 10 ? '0' + code : 'A' + code - 10);
                x += 4;  // a narrow letter's neighbour starts right after it
                break;
            }
    return out;
}

// The star-save dialog's three rows on the lower screen: their lines at map
// rows 6, 11 and 16, the demo's texts in its font's capitals.
void expect_the_dialog_rows_read(const WindowShot& dialog) {
    ASSERT_FALSE(dialog.pixels.empty()) << "no picture of the star-save dialog";
    const std::pair<int, const char*> rows[] = {{48, "SAVEANDCONTINUE"}, {88, "SAVEANDQUIT"}, {128, "CONTINUEWITHOUTSAVING"}};
    for (const auto& [top, text] : rows) EXPECT_EQ(read_lower_line(dialog, top), text) << "the row at y " << top;
    // Between the rows the plates hold no lettering.
    for (int top : {24, 68, 108, 152}) EXPECT_EQ(read_lower_line(dialog, top), "") << "between the rows, y " << top;
}

std::size_t colours(const WindowShot& shot) {
    return std::unordered_set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
}

// The coin counter after the fifth coin: its one digit, at the right end of
// the top screen's first rows, shows the demo's 5 as the 2D engine draws
// that sprite, and no other digit shows in its place.
void expect_the_coin_counter_shows_5(const WindowShot& level) {
    ASSERT_FALSE(level.pixels.empty()) << "no picture of the level";
    int x = -1, y = -1;
    ASSERT_TRUE(sprite_shown_in(level, hud_digit_as_drawn(5), 192, 0, 256, 48, &x, &y))
        << "the digit 5 does not show at the top screen's right end";
    for (u32 d : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        int ox = -1, oy = -1;
        EXPECT_FALSE(sprite_shown_in(level, hud_digit_as_drawn(d), x, y, x + 8, y + 16, &ox, &oy))
            << "the digit " << d << " shows where the 5 is, at (" << x << ", " << y << ")";
    }
}

// The star-save dialog's steps, as the composition's trace gives them.
void expect_the_star_saved(const std::string& err, const std::string& image) {
    for (int step = 1; step <= 6; ++step)
        EXPECT_THAT(err, HasSubstr(" f20c=1 f2d4=" + std::to_string(step) + " ")) << "the dialog's step " << step;
    EXPECT_THAT(err, Not(HasSubstr("[backup] COULD NOT WRITE")));
    for (int copy = 0; copy < 2; ++copy) {
        const std::string record = save_copy(image, copy);
        ASSERT_EQ(record.size(), kRecord) << "the save file is not a whole chip";
        EXPECT_NE(record[kStarsAt + kRoadCourse] & 0x02, 0) << "copy " << copy << ": the course's star";
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(record[kCoinRecordsAt + kRoadCourse])), 5)
            << "copy " << copy << ": the course's coin record";
    }
}

void expect_title_to_level(const VornaxRun& run) {
    EXPECT_THAT(run.err, HasSubstr("[touch] f340 PRESS (scripted probe, no mouse) -> QV (128,40)"));
    EXPECT_THAT(run.err, HasSubstr("[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot 0, character "));
    EXPECT_THAT(run.err, HasSubstr("[level] 1 = ov009, ov009\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[boot-file]"))) << "no shortcut pressed the file";
    // The HUD counts the five coins one by one.
    const std::vector<int> coins = hud_coin_counts(run.err);
    for (int n = 1; n <= 5; ++n) EXPECT_NE(std::find(coins.begin(), coins.end(), n), coins.end()) << n << " coin(s)";
    EXPECT_EQ(std::find(coins.begin(), coins.end(), 6), coins.end()) << "the course holds five coins on the way";
}

// The road from the star on: the castle, its dialog, the door, the star
// select and level 1 again.
void expect_the_castle_and_the_star_select(const std::string& err) {
    // The star's exit: the exit table's castle, exit kind 1, straight to the
    // Stage (a course above 14); the dialog saves there.
    EXPECT_THAT(err, HasSubstr(" pending=1 level=2 entrance=0 act=1 reason=1\n")) << err;
    EXPECT_THAT(err, HasSubstr("[lvl] change: level 1 -> 2, entrance 0, reason 1\n"));
    EXPECT_THAT(err, HasSubstr("[lvl] level 2 up."));
    const std::size_t castle = err.find("[lvl] change: level 1 -> 2, entrance 0, reason 1\n");
    const std::size_t door = err.find("[lvl] change: level 2 -> 1, entrance 0, reason 0\n");
    ASSERT_NE(door, std::string::npos) << "the castle's door was not reached\n" << err;
    EXPECT_LT(castle, door);
    EXPECT_GT(err.find("[starsel] at the seam"), door) << "no star select on the way into the castle";
    EXPECT_LT(err.find(" f20c=1 f2d4=6 "), door) << "the dialog closed before the walk to the door";
    // Through the star select (the courses differ), which shows the course's
    // star collected, the next one open and preselected, and takes it: act 2,
    // the level the door leads to.
    const std::size_t seam = err.find("[starsel] at the seam: pending scene 4", door);
    ASSERT_NE(seam, std::string::npos) << err;
    EXPECT_NE(err.find(" grid icons 2 mask 03 cur 1 (act 2) ", seam), std::string::npos) << err;
    EXPECT_NE(err.find("[starsel] the star select asked for SCENE 3 at frame ", seam), std::string::npos);
    EXPECT_NE(err.find("the act it chose is data_0209f1f0 = 2 ", seam), std::string::npos);
    EXPECT_THAT(err, Not(HasSubstr("[starsel] the star select did not finish")));
    EXPECT_THAT(err, Not(HasSubstr("TORN DOWN unfinished")));
    const std::size_t again = err.find("[lvl] level 1 up.", seam);
    ASSERT_NE(again, std::string::npos) << "level 1 did not come up again\n" << err;
    EXPECT_NE(err.find(" pending=0 level=-1 entrance=0 act=2 reason=0\n", again), std::string::npos)
        << "level 1 runs the act the star select chose\n" << err;
    EXPECT_THAT(err, Not(HasSubstr("past the entrance table")));
    EXPECT_THAT(err, Not(HasSubstr("[lvl] the new level spawned no player")));
    EXPECT_THAT(err, Not(HasSubstr("[lvl] change: level 1 -> 1, entrance 0, reason 0"))) << "the course's own exit was not reached";
}

TEST(WholeRoad, TheScriptedRoadSavesTheStarInTheCastleAndTheStarSelectShowsIt) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0)
        << "xdotool is not installed (scripts/install-deps installs it)";
    const WindowedRoad road = play_windowed_road();
    const VornaxRun& run = road.run;
    const std::string& err = road.log;
    ASSERT_FALSE(run.timed_out) << err;
    ASSERT_EQ(run.signal, 0) << err;
    EXPECT_EQ(run.exit_code, 0) << err << run.err;
    VornaxRun logged = run;
    logged.err = err;
    expect_title_to_level(logged);
    expect_the_star_saved(err, road.save);
    expect_the_castle_and_the_star_select(err);

    // The pictures of the title, of the level and of the star select.
    ASSERT_FALSE(road.title.pixels.empty()) << "no picture of the title\n" << err;
    ASSERT_FALSE(road.level.pixels.empty()) << "no picture of the level\n" << err;
    ASSERT_FALSE(road.star_select.pixels.empty()) << "no picture of the star select\n" << err;
    expect_the_dialog_rows_read(road.dialog);
    expect_the_coin_counter_shows_5(road.level);
    // The level as it starts, the HUD after the coins, the course's map on
    // the lower screen at the start and the dialog: each its own picture,
    // each drawn in more than 16 colours.
    const WindowShot map = lower_screen_of(road.start);
    const std::pair<const char*, const WindowShot*> pictures[] = {
        {"start", &road.start}, {"level", &road.level}, {"map", &map}, {"dialog", &road.dialog}};
    for (const auto& [name, shot] : pictures) {
        ASSERT_FALSE(shot->pixels.empty()) << "no picture: " << name;
        EXPECT_GT(colours(*shot), kManyColours) << name;
        for (const auto& [other, other_shot] : pictures)
            if (shot != other_shot) EXPECT_NE(window_shots_apart(*shot, *other_shot), 0) << name << " shows " << other;
    }
    EXPECT_NE(window_shots_apart(road.title, road.level), 0) << "the level shows the title's picture";
    EXPECT_NE(window_shots_apart(road.star_select, road.level), 0) << "the star select shows the level's picture";
    EXPECT_NE(window_shots_apart(road.star_select, road.title), 0) << "the star select shows the title's picture";
    // A blank or a cleared screen holds one or two colours; the demo's art is
    // plain, but each picture draws more than a handful.
    EXPECT_GT(colours(road.title), kHandful);
    EXPECT_GT(colours(road.level), kHandful);
    EXPECT_GT(colours(road.star_select), kHandful);
    // The pictures are kept for a look, in the build folder.
    const std::filesystem::path kept = std::filesystem::path(build_paths::synthetic_program).parent_path() / "whole_road";
    std::error_code ec;
    std::filesystem::create_directories(kept, ec);
    for (const auto& [name, shot] : {std::pair{"title", &road.title}, std::pair{"start", &road.start},
                                     std::pair{"level", &road.level}, std::pair{"map", &map},
                                     std::pair{"dialog", &road.dialog}, std::pair{"star_select", &road.star_select}}) {
        const std::string path = (kept / (std::string(name) + ".ppm")).string();
        if (write_ppm(path, shot->pixels, shot->width, shot->height)) std::printf("kept %s\n", path.c_str());
    }
    std::printf("colours: title %zu, level %zu, star select %zu\n", colours(road.title), colours(road.level),
                colours(road.star_select));

    const StandInList list = stand_in_list(err);
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << err;
    std::printf("The whole road reached %zu stand-in(s):\n", list.names.size());
    for (const std::string& n : list.names) std::printf("  %s\n", n.c_str());
    const std::set<std::string> listed = known_stand_ins("tests/data/stand_ins_whole_road.txt");
    ASSERT_FALSE(listed.empty());
    for (const std::string& n : list.names) EXPECT_TRUE(listed.count(n)) << "a stand-in new on the road: " << n;
}

// The road's star is written to the save file through the dialog's first row
// (save and continue); a fresh run reads file 1 back with the star and the
// coin record; and with the file's first copy damaged it says so in one line
// and reads the second copy.
TEST(WholeRoad, TheStarIsSavedAndAFreshRunReadsItBack) {
    TempDir dir;
    const std::string before = [] {
        std::ifstream in(build_paths::demo_save, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    ASSERT_EQ(save_copy(before, 0).size(), kRecord);
    ASSERT_EQ(save_copy(before, 0)[kStarsAt + kRoadCourse] & 0x02, 0) << "the demo's save holds the star already";
    const VornaxRun run = play_road(dir, true);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string image = dir.read("save/vornax.sav");
    expect_the_star_saved(run.err, image);
    expect_the_castle_and_the_star_select(run.err);

    const VornaxRun fresh = read_back_fresh(dir);
    EXPECT_EQ(fresh.exit_code, 0) << fresh.err;
    const ProbeRead good = probe_read(fresh.err);
    EXPECT_EQ(good.rc, 0) << fresh.err;
    EXPECT_EQ(good.record, save_copy(image, 0)) << fresh.err;
    EXPECT_THAT(fresh.err, Not(HasSubstr("first copy is damaged")));

    // One byte of the first copy's record changed: its checksum fails.
    std::string damaged = image;
    damaged[kHeader + kCoinRecordsAt + kRoadCourse] ^= 0x40;
    dir.write("save/vornax.sav", damaged);
    const VornaxRun again = read_back_fresh(dir);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    // One line for each read of the slot (the title's and the probe's).
    EXPECT_THAT(again.err, HasSubstr("[save] save slot 0's first copy is damaged; its second copy is read\n"));
    const ProbeRead backup = probe_read(again.err);
    EXPECT_EQ(backup.rc, 0) << again.err;
    EXPECT_EQ(backup.record, save_copy(image, 1)) << "the second copy's star and coin record\n" << again.err;
}

TEST(WholeRoad, WithoutTheJumpUnderTheStarTheWalkLeavesThroughTheCoursesExit) {
    const VornaxRun run = play_road(false);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    expect_title_to_level(run);
    EXPECT_THAT(run.err, HasSubstr("[lvl] change: level 1 -> 1, entrance 0, reason 0\n")) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("reason=1\n")));
}

// The game over scene, started on its own: the letters stand on their
// targets after the slide, the menu opens, and a touch on its second row
// (the band y 104-135) fades to the title, which the program spawns.
TEST(WholeRoad, TheGameOverMenusSecondRowLeadsBackToTheTitle) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(
        dir, {{"VORNAX_SCENE", "8"}, {"VORNAX_SCENE_FRAMES", "300"}, {"VORNAX_TOUCH_PROBE", "200-203:128:120"}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[scene] 8 = SCENE_GAMEOVER")) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("this build has no letter data")));
    EXPECT_THAT(run.err, HasSubstr("[scene] CARRIER: scene 1 pending -> SpawnIfNecessary SPAWNED")) << run.err;
}

}  // namespace
