// What a player hears on the demo course, on the real program (a child in a
// folder of its own) with SDL's disk audio driver, whose file holds every
// sample the program sent to the device (16-bit stereo at 32768 Hz): level 1
// plays the course tune from its boot, and a coin the Player walks into plays
// the coin's effect, the same notes the game's own coin call renders when the
// sound probe plays it alone at the Player on a course without music.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

constexpr int kRate = 32768;
constexpr int kWindow = kRate / 50;  // 20 ms

struct Heard {
    VornaxRun run;
    std::vector<std::int16_t> left;  // the left channel's samples
};

Heard hear_course(int frames, const std::map<std::string, std::string>& env) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                                {"VORNAX_SCENE_FRAMES", std::to_string(frames)},
                                                {"SDL_AUDIODRIVER", "disk"},
                                                {"SDL_DISKAUDIOFILE", dir.file("device.raw")}});
    for (const auto& [name, value] : env) o.env[name] = value;
    Heard h;
    h.run = run_vornax(o);
    std::ifstream in(dir.file("device.raw"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        h.left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                   static_cast<unsigned char>(bytes[at + 1]) << 8));
    return h;
}

// The first sample that is not silence, or -1.
long onset(const std::vector<std::int16_t>& s, long from = 0) {
    for (long i = from; i < static_cast<long>(s.size()); ++i)
        if (std::abs(s[i]) > 64) return i;
    return -1;
}

bool window_sounds(const std::vector<std::int16_t>& s, long at) {
    for (long i = at; i < at + kWindow && i < static_cast<long>(s.size()); ++i)
        if (std::abs(s[i]) > 64) return true;
    return false;
}

// Sign changes in each 20 ms window from `at` on: the notes' pitches, which
// neither the distance's volume nor the pan changes.
std::vector<int> crossings(const std::vector<std::int16_t>& s, long at, int windows) {
    std::vector<int> out;
    for (int w = 0; w < windows; ++w) {
        int n = 0;
        for (long i = at + long(w) * kWindow + 1; i < at + long(w + 1) * kWindow && i < long(s.size()); ++i)
            if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
        out.push_back(n);
    }
    return out;
}

TEST(SoundRoad, LevelOnePlaysTheCourseTuneFromItsBoot) {
    const Heard h = hear_course(300, {});
    ASSERT_EQ(h.run.exit_code, 0) << h.run.err.substr(h.run.err.size() > 4000 ? h.run.err.size() - 4000 : 0);
    EXPECT_THAT(h.run.err, HasSubstr("[course] sublevel 1 sound row: group=0 bank=0x29 bgm=0 (start)"));
    ASSERT_GT(h.left.size(), std::size_t{kRate * 3}) << "the device took less than three seconds of sound";
    const long start = onset(h.left);
    ASSERT_GE(start, 0) << "every sample of the run is silence";
    // The tune's first second: a note in every 20 ms of it.
    int sounding = 0;
    for (int w = 0; w < 50; ++w) sounding += window_sounds(h.left, start + long(w) * kWindow) ? 1 : 0;
    EXPECT_GE(sounding, 48) << "of the 50 windows of the music's first second";
}

TEST(SoundRoad, ACoinTheCourseCollectsPlaysTheCoinEffect) {
    // No music: the course's row is overridden, so that only effects sound.
    const Heard alone = hear_course(200, {{"VORNAX_COURSE_MUSIC", "-1"}, {"VORNAX_SND_COINPROBE", "120"}});
    ASSERT_EQ(alone.run.exit_code, 0);
    ASSERT_NE(alone.run.err.find("[coinprobe] frame 120: player camera-space"), std::string::npos);
    const Heard walked = hear_course(200, {{"VORNAX_COURSE_MUSIC", "-1"}, {"VORNAX_HOST_KEY", "44@20-60"}});
    ASSERT_EQ(walked.run.exit_code, 0);

    const long a = onset(alone.left), b = onset(walked.left);
    ASSERT_GE(a, 0) << "the coin call alone rendered nothing";
    ASSERT_GE(b, 0) << "the walk into the coins rendered nothing";
    // The effect's two notes, window by window over its first 160 ms.
    const std::vector<int> want = crossings(alone.left, a, 8), got = crossings(walked.left, b, 8);
    for (int w = 0; w < 8; ++w) {
        EXPECT_GT(want[w], 10) << "window " << w;
        EXPECT_NEAR(got[w], want[w], want[w] / 8 + 2) << "window " << w;
    }
}

}  // namespace
