// The statistics overlay: its lines and colours for the figures, its scale for
// the picture's height, and the whole overlay drawn into a picture compared
// with the expected picture: the background, halved in the box, and each line
// in the menu font at its place, colour and scale (the picture is written as a
// bitmap when it differs). The font's calls are noted on their way to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/stats/stats_services.h"
#include "render/capture/bitmap_writer.h"
#include "render/picture/picture_geometry.h"
#include "src/player/player.h"
#include "src/player/player_state_hosting.h"
#include "test_wraps.h"

namespace {

struct FontCall {
    int x, y;
    std::string text;
    u32 colour;
    int scale;
};
std::vector<FontCall> g_font;
// A player record at (1234.5, -50, 7) with speeds 12.25 and -3, in the state
// whose record begins with 0x020C6F3C.
alignas(16) unsigned char g_player_record[sizeof(Player)];
u32 g_state_record[3] = {0x020C6F3C};
void* scripted_player() {
    auto* p = reinterpret_cast<Player*>(g_player_record);
    p->mCurrentState = reinterpret_cast<Player::State*>(g_state_record);
    p->position = Vec3{1234 * 4096 + 2048, -50 * 4096, 7 * 4096};
    p->horzSpeed = 12 * 4096 + 1024;
    p->velocity.y = -3 * 4096;
    return p;
}

// A background with every channel different, so the halving shows.
std::vector<u32> background(int rows) {
    std::vector<u32> p(static_cast<std::size_t>(PICTURE_STRIDE) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < PICTURE_STRIDE; ++x)
            p[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] =
                0xFF000000u | static_cast<u32>((x * 3) & 255) << 16 | static_cast<u32>((y * 5) & 255) << 8 |
                static_cast<u32>((x + y) & 255);
    return p;
}

FrameStatsRecord base_record() {
    FrameStatsRecord r;
    r.ticks_per_second = 29.6;
    r.pictures_per_second = 59.8;
    r.tick_rate = 30;
    r.frame_rate = 0;
    r.cpu_percent = 37.0;
    r.triangles = 1234;
    r.actors = 87;
    r.ram_kib = 181234;
    r.camera_mode = "analog";
    const double averages[6] = {4.25, 0.5, 2.0, 6.75, 1.5, 15.0};
    for (int i = 0; i < 6; ++i) r.stage_average[i] = averages[i];
    return r;
}

std::vector<OverlayLine> lines_of(const FrameStatsRecord& r) {
    OverlayLine lines[12];
    const int n = stats_overlay_lines(&r, lines, 12);
    return std::vector<OverlayLine>(lines, lines + n);
}

}  // namespace

// ---- The menu font, noted ----
// The linker sends the overlay's calls of menu_font_draw_text_clipped here
// (tests/CMakeLists.txt); each text is noted on its way to the font.
extern "C" int REAL_menu_font_draw_text_clipped(u32* picture, int width, int height, int stride,
                                                                   int x, int y, const char* text, u32 colour,
                                                                   int scale);
extern "C" int WRAP_menu_font_draw_text_clipped(u32* picture, int width, int height, int stride,
                                                                   int x, int y, const char* text, u32 colour,
                                                                   int scale) {
    g_font.push_back({x, y, text, colour, scale});
    return REAL_menu_font_draw_text_clipped(picture, width, height, stride, x, y, text, colour,
                                                               scale);
}
u16 player_facing_angle(void*) { return 0x4000; }

// ---- Lines and colours ----

TEST(StatsOverlay, TheRateLineNamesTheTargetAndColoursTheTickRate) {
    struct Case {
        double tps;
        int frame_rate;
        bool extra, paused;
        const char* text;
        u32 colour;
    } cases[] = {
        {29.6, 0, false, false, "ticks 29.6/30   shown  59.8   set native", 0xFF80FF80},
        {28.0, 120, false, false, "ticks 28.0/30   shown  59.8   set 120 idle", 0xFF80FF80},
        {27.9, 144, true, true, "ticks 27.9/30   shown  59.8   set 144   PAUSED", 0xFFFFC040},
        {20.0, 0, false, false, "ticks 20.0/30   shown  59.8   set native", 0xFFFFC040},
        {19.9, 0, false, false, "ticks 19.9/30   shown  59.8   set native", 0xFFFF6060},
    };
    for (const Case& c : cases) {
        FrameStatsRecord r = base_record();
        r.ticks_per_second = c.tps;
        r.frame_rate = c.frame_rate;
        r.extra_shown = c.extra;
        r.paused = c.paused;
        const auto lines = lines_of(r);
        ASSERT_FALSE(lines.empty());
        EXPECT_STREQ(lines[0].text, c.text);
        EXPECT_EQ(lines[0].colour, c.colour) << c.text;
    }
}

TEST(StatsOverlay, StageTrianglePlayerMemoryAndGraphicsLines) {
    FrameStatsRecord r = base_record();
    auto lines = lines_of(r);
    ASSERT_EQ(lines.size(), 6u) << "no player: six lines";
    EXPECT_STREQ(lines[1].text, "frame 15.00ms  in+tick  4.25  cam  0.50");
    EXPECT_STREQ(lines[2].text, "submit  2.00  raster  6.75  blit  1.50");
    EXPECT_STREQ(lines[3].text, "tris  1234  actors  87  cam analog");
    EXPECT_STREQ(lines[4].text, "ram 181234 KB   cpu  37%");
    EXPECT_STREQ(lines[5].text, "gpu off");

    r.player = scripted_player();
    g_player_unhosted_calls = 0;  // the game\'s count of unhosted state calls
    lines = lines_of(r);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_STREQ(lines[4].text, "pos  1234.5   -50.0     7.0");
    EXPECT_STREQ(lines[5].text, "spd h  12.25 v  -3.00  yaw 4000");
    EXPECT_STREQ(lines[6].text, "state 020c6f3c  unhosted 0");
    EXPECT_EQ(lines[6].colour, 0xFFFFFFFFu);
    g_player_unhosted_calls = 3;  // the game\'s count of unhosted state calls
    lines = lines_of(r);
    EXPECT_STREQ(lines[6].text, "state 020c6f3c  unhosted 3");
    EXPECT_EQ(lines[6].colour, 0xFFFFC040u);
    g_player_unhosted_calls = 0;  // the game\'s count of unhosted state calls

    struct Gpu {
        int mode;
        bool valid, renderer;
        double ms, percent, readback, share;
        u64 dropped;
        const char* text;
        u32 colour;
    } gpus[] = {
        {1, true, true, 3.2, 19, 0.5, 0.0, 0, "gpu  3.20ms  19%  readback  0.50ms", 0xFF80FF80},
        {2, true, false, 3.2, 85, 0.0, 0.10, 7, "gpu warp  3.20ms  85%  present only  (7 dropped)", 0xFFFFC040},
        {1, true, false, 40.0, 120, 0.0, 0.05, 9, "gpu 40.00ms 120%  present only", 0xFFFF6060},
        {1, false, false, 0, 0, 0, 0, 0, "gpu on  --", 0xFFFFFFFF},
        {2, false, false, 0, 0, 0, 0, 0, "gpu warp  --", 0xFFFFFFFF},
    };
    for (const Gpu& g : gpus) {
        FrameStatsRecord q = base_record();
        q.gpu_mode = g.mode;
        q.gpu_valid = g.valid;
        q.renderer_gpu = g.renderer;
        q.gpu_ms = g.ms;
        q.gpu_percent = g.percent;
        q.readback_ms = g.readback;
        q.dropped_share = g.share;
        q.dropped = g.dropped;
        const auto l = lines_of(q);
        ASSERT_EQ(l.size(), 6u);
        EXPECT_STREQ(l[5].text, g.text);
        EXPECT_EQ(l[5].colour, g.colour) << g.text;
    }
}

// ---- Drawing ----

TEST(StatsOverlay, TheScaleFollowsThePictureHeight) {
    const struct {
        int rows, scale;
    } cases[] = {{192, 1}, {383, 1}, {576, 2}, {768, 2}, {1152, 3}, {1536, 4}, {3000, 4}};
    for (const auto& c : cases) {
        g_font.clear();
        std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * c.rows, 0xFF808080u);
        FrameStatsRecord r = base_record();
        stats_overlay_draw_sized(picture.data(), PICTURE_STRIDE, PICTURE_STRIDE, c.rows, &r);
        ASSERT_EQ(g_font.size(), 6u);
        const int s = c.scale;
        for (std::size_t i = 0; i < g_font.size(); ++i) {
            EXPECT_EQ(g_font[i].scale, s) << c.rows << " rows";
            EXPECT_EQ(g_font[i].x, s + 4);
            EXPECT_EQ(g_font[i].y, static_cast<int>(i) * s * 10 + 4);
        }
        // The box: from (2, 2), the longest line (the rate line, 40
        // characters) wide plus
        // one character, four rows plus ten per line high.
        const int box_w = 40 * s * 6 + s * 6, box_h = s * 4 + 6 * s * 10;
        auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]; };
        EXPECT_EQ(at(1, 1), 0xFF808080u);
        EXPECT_EQ(at(2 + box_w, 3), 0xFF808080u) << "right of the box";
        EXPECT_EQ(at(3, 2 + box_h), 0xFF808080u) << "below the box";
        EXPECT_EQ(at(2 + box_w - 1, 2 + box_h - 1), 0xFF404040u) << "the box's last pixel is halved";
    }
}

TEST(StatsOverlay, TheDrawnOverlayMatchesTheExpectedPicture) {
    const int rows = 384, width = 420;
    g_font.clear();
    g_player_unhosted_calls = 2;  // the game\'s count of unhosted state calls
    std::vector<u32> picture = background(rows);
    FrameStatsRecord r = base_record();
    r.player = scripted_player();
    r.gpu_mode = 2;
    r.gpu_valid = true;
    r.gpu_ms = 3.25;
    r.gpu_percent = 19.5;
    r.dropped_share = 0.25;
    r.dropped = 12;
    stats_overlay_draw_sized(picture.data(), PICTURE_STRIDE, width, rows, &r);
    const auto lines = lines_of(r);
    g_player_unhosted_calls = 0;  // the game\'s count of unhosted state calls
    ASSERT_EQ(lines.size(), 9u);
    ASSERT_EQ(g_font.size(), 9u);

    // The expected picture: at scale 1, the box from (2, 2) as wide as the
    // longest line and one character more, four rows and ten per line high,
    // every channel halved; over it line i at (5, 4 + 10 i) in its colour.
    std::vector<u32> expected = background(rows);
    std::size_t longest = 0;
    for (const OverlayLine& l : lines) longest = std::max(longest, std::strlen(l.text));
    const int box_w = static_cast<int>(longest) * 6 + 6, box_h = 4 + 9 * 10;
    for (int y = 2; y < 2 + box_h; ++y)
        for (int x = 2; x < std::min(width, 2 + box_w); ++x) {
            u32& v = expected[static_cast<std::size_t>(y) * PICTURE_STRIDE + x];
            v = ((v >> 1) & 0x007F7F7Fu) | 0xFF000000u;
        }
    const std::vector<u32> box_only = expected;
    for (std::size_t i = 0; i < lines.size(); ++i)
        REAL_menu_font_draw_text_clipped(expected.data(), width, rows, PICTURE_STRIDE, 5,
                                                            4 + 10 * static_cast<int>(i), lines[i].text,
                                                            lines[i].colour, 1);
    int differ = 0;
    std::vector<int> inked(lines.size());  // the pixels the font drew in each line's band
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * PICTURE_STRIDE + x;
            differ += picture[at] != expected[at];
            if (expected[at] != box_only[at] && y >= 4 && (y - 4) / 10 < static_cast<int>(lines.size()))
                ++inked[static_cast<std::size_t>((y - 4) / 10)];
        }
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_GT(inked[i], 0) << "line " << i << " is drawn";
    if (differ) {
        std::vector<u32> packed(static_cast<std::size_t>(width) * rows);
        for (int y = 0; y < rows; ++y)
            std::memcpy(&packed[static_cast<std::size_t>(y) * width], &picture[static_cast<std::size_t>(y) * PICTURE_STRIDE],
                        sizeof(u32) * width);
        bmp_write_file("stats_overlay_actual.bmp", packed.data(), width, rows);
    }
    EXPECT_EQ(differ, 0) << "pixels differ; the picture drawn is stats_overlay_actual.bmp in the test's folder";
}

// The overlay takes the stride of the picture it is given: drawn into pictures
// of the same size whose rows lie at different strides, every visible pixel is
// the same, and nothing is written between the end of a row and the next.
TEST(StatsOverlay, TheOverlayFollowsThePicturesOwnStride) {
    const int rows = 384, width = 420;
    FrameStatsRecord r = base_record();
    r.player = scripted_player();
    const auto fill = [&](int stride) {
        std::vector<u32> p(static_cast<std::size_t>(stride) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < stride; ++x)
                p[static_cast<std::size_t>(y) * stride + x] =
                    x < width ? 0xFF000000u | static_cast<u32>((x * 3) & 255) << 16 |
                                    static_cast<u32>((y * 5) & 255) << 8 | static_cast<u32>((x + y) & 255)
                              : 0x12345678u;
        return p;
    };
    const std::vector<u32> plain = fill(width);
    std::vector<u32> packed = plain;
    stats_overlay_draw_sized(packed.data(), width, width, rows, &r);
    ASSERT_NE(packed, plain) << "the overlay was drawn";
    for (const int stride : {width + 80, PICTURE_STRIDE, 2 * PICTURE_STRIDE}) {
        SCOPED_TRACE(stride);
        std::vector<u32> picture = fill(stride);
        stats_overlay_draw_sized(picture.data(), stride, width, rows, &r);
        int differ = 0, beyond = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < stride; ++x) {
                const u32 got = picture[static_cast<std::size_t>(y) * stride + x];
                if (x >= width) {
                    beyond += got != 0x12345678u;
                    continue;
                }
                const u32 want = packed[static_cast<std::size_t>(y) * width + x];
                differ += got != want;
            }
        EXPECT_EQ(differ, 0) << "the same overlay at every stride";
        EXPECT_EQ(beyond, 0) << "nothing past the picture's width";
    }
}

// ---- Figures ----

TEST(FrameStats, StageSlotsAverageAndTheRecordCarriesTheFigures) {
    frame_stats_reset_for_test();
    stage_time_record(3, stage_time_ms() - 10.0);
    EXPECT_NEAR(stage_time_last(3), 10.0, 0.5);
    EXPECT_NEAR(stage_time_average(3), 1.0, 0.05) << "a tenth of the way from 0";
    stage_time_record(3, stage_time_ms() - 10.0);
    EXPECT_NEAR(stage_time_average(3), 1.9, 0.1);
    stage_time_record(9, stage_time_ms());  // no such slot: ignored
    EXPECT_EQ(stage_time_average(9), 0.0);

    const FrameStatsRecord* r = frame_stats_fill("QV");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tick_rate, 30) << "60 over the default divider 2";
    EXPECT_STREQ(r->camera_mode, "QV");
    EXPECT_GT(r->ram_kib, 0u) << "the first fill reads the working set";
    EXPECT_NEAR(r->stage_average[3], stage_time_average(3), 1e-9);
    const auto lines = lines_of(*r);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string(lines[0].text).find("set native"), std::string::npos) << lines[0].text;
}

// The tick rate over a loop that counts its frames from 0 again (the level
// after the title's scene run) starts a new window there instead of counting
// backwards, and the star select's ticks between two levels count as ticks.
TEST(FrameStats, TheTickRateNeverGoesBelowZeroAndCountsTheScenesTicksBetweenLevels) {
    frame_stats_reset_for_test();
    auto rate = [] { return frame_stats_fill("QV")->ticks_per_second; };
    auto run_ticks = [](int n) {
        for (int i = 0; i < n; ++i) frame_crosscheck_tick();
    };
    auto window = [] { std::this_thread::sleep_for(std::chrono::milliseconds(520)); };
    frame_crosscheck_begin("scene loop");
    frame_stats_rates();  // the window starts
    run_ticks(300);
    window();
    frame_stats_rates();
    EXPECT_GT(rate(), 100.0) << "300 ticks in about half a second";
    // The level's loop starts from 0.
    frame_crosscheck_begin("level loop");
    run_ticks(5);
    window();
    frame_stats_rates();
    EXPECT_GE(rate(), 0.0);
    run_ticks(20);
    window();
    frame_stats_rates();
    // A window is at least half a second long.
    EXPECT_GT(rate(), 0.0) << "the new loop's own ticks";
    EXPECT_LE(rate(), 40.0);
    // Between two levels the loop's count stands still while the scene ticks.
    for (int i = 0; i < 30; ++i) frame_stats_count_scene_tick();
    window();
    frame_stats_rates();
    EXPECT_GT(rate(), 0.0) << "the scene's ticks";
    EXPECT_LE(rate(), 60.0);
    frame_crosscheck_end();
    frame_stats_reset_for_test();
}
