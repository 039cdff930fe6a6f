// What a player hears on the demo course, on the real program (a child in a
// folder of its own) with SDL's disk audio driver, whose file holds every
// sample the program sent to the device (16-bit stereo at 32768 Hz): level 1
// plays the course tune from its boot, and a coin the Player walks into plays
// the coin's effect, the same notes the mixer renders when the sequencer plays
// the coin's entry of the demo's archive alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/sseq.h"
#include "platform/env.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kRate = 32768;
constexpr int kWindow = kRate / 50;  // 20 ms

struct Heard {
    VornaxRun run;
    std::vector<std::int16_t> left;  // the left channel's samples
};

std::vector<std::int16_t> left_of(const std::string& bytes) {
    std::vector<std::int16_t> left;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                 static_cast<unsigned char>(bytes[at + 1]) << 8));
    return left;
}

Heard hear_course(const TempDir& dir, int frames, const std::map<std::string, std::string>& env) {
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                                {"VORNAX_SCENE_FRAMES", std::to_string(frames)},
                                                {"SDL_AUDIODRIVER", "disk"},
                                                {"SDL_DISKAUDIOFILE", dir.file("device.raw")}});
    for (const auto& [name, value] : env) o.env[name] = value;
    Heard h;
    h.run = run_vornax(o);
    h.left = left_of(dir.read("device.raw"));
    return h;
}

Heard hear_course(int frames, const std::map<std::string, std::string>& env) {
    TempDir dir;
    place_demo_cartridge(dir);
    return hear_course(dir, frames, env);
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

// The coin's effect (entry 17 of sequence archive 3) of the demo's archive as
// the sequencer plays it alone on the effects' player and the mixer renders
// it: the left channel of half a second of it. This process's sound side plays
// nothing else.
constexpr u32 kCoinArchive = 3, kCoinEntry = 17;
std::vector<std::int16_t> render_coin_alone(const std::string& archive) {
    std::vector<std::int16_t> left;
    env_set("VORNAX_SDAT", archive.c_str());
    EXPECT_EQ(sdat_open(), 1) << "the demo's archive opens";
    const u8* seqarc = sdat_info_entry(kSdatListSeqArc, kCoinArchive);
    const u8* ssar = seqarc ? sdat_file_data(sdat_rd32(seqarc, 0)) : nullptr;
    if (!ssar || sdat_rd32(ssar, 28) <= kCoinEntry) {
        ADD_FAILURE() << "sequence archive 3 holds no coin entry";
        return left;
    }
    const u8* entry = ssar + 32 + 12 * kCoinEntry;
    const u8* bank_info = sdat_info_entry(kSdatListBank, sdat_rd16(entry, 4));
    const u8* bank = bank_info ? sdat_file_data(sdat_rd32(bank_info, 0)) : nullptr;
    EXPECT_NE(bank, nullptr) << "the entry's bank is in the archive";
    sdat_bank_link_wavearcs(bank);
    snd_chan_trace_reset();
    snd_pitch_dump_reset();
    EXPECT_EQ(sseq_start_player(1, ssar + sdat_rd32(ssar, 24), sdat_rd32(entry, 0), bank), 1);
    s16 block[1024 * 2];
    for (int i = 0; i < kRate / 2 / 1024; ++i) {
        mixer_render(block, 1024);
        for (int f = 0; f < 1024; ++f) left.push_back(block[2 * f]);
    }
    sseq_stop_player(1);
    return left;
}

TEST(SoundRoad, LevelOnePlaysTheCourseTuneFromItsBoot) {
    const Heard h = hear_course(300, {});
    ASSERT_EQ(h.run.exit_code, 0) << h.run.err.substr(h.run.err.size() > 4000 ? h.run.err.size() - 4000 : 0);
    // The game opened its own archive and the host seated its files in it.
    EXPECT_THAT(h.run.err, HasSubstr("residency seated into the ROM's own table"));
    EXPECT_THAT(h.run.err, Not(HasSubstr("sound stays silent")));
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
    TempDir dir;
    place_demo_cartridge(dir);
    const Heard walked = hear_course(
        dir, 200, {{"VORNAX_COURSE_MUSIC", "-1"}, {"VORNAX_HOST_KEY", "44@20-60"}, {"VORNAX_HUD_WATCH", "1"}});
    ASSERT_EQ(walked.run.exit_code, 0) << walked.run.err.substr(walked.run.err.size() > 4000 ? walked.run.err.size() - 4000 : 0);
    const std::vector<int> coins = hud_coin_counts(walked.run.err);
    ASSERT_FALSE(coins.empty());
    EXPECT_GT(coins.back(), 0) << "the walk collected no coin";
    const std::vector<std::int16_t> alone = render_coin_alone(dir.file("extracted/qvd/files/data/sound_data.sdat"));

    const long a = onset(alone), b = onset(walked.left);
    ASSERT_GE(a, 0) << "the coin's effect rendered alone is silent";
    ASSERT_GE(b, 0) << "the walk into the coins rendered nothing";
    // The effect's two notes, window by window over its first 160 ms.
    const std::vector<int> want = crossings(alone, a, 8), got = crossings(walked.left, b, 8);
    for (int w = 0; w < 8; ++w) {
        EXPECT_GT(want[w], 10) << "window " << w;
        EXPECT_NEAR(got[w], want[w], want[w] / 8 + 2) << "window " << w;
    }
}

}  // namespace
