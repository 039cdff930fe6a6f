// The wave output on SDL's disk and dummy drivers, and without a device.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "hal/sdat/playback/audio_out.h"
#include "hal/sdat/playback/mixer.h"
#include "platform/clock.h"
#include "tests/hal/sdat/sound_fixture.h"

namespace {

u32 g_counter;

// Stamps every rendered frame with its number (never 0), so that the device's
// output shows each frame that reached it.
void stamp_frames(s16* buffer, int frames) {
    for (int f = 0; f < frames; ++f) {
        ++g_counter;
        const s16 v = static_cast<s16>(g_counter % 32000 + 1);
        buffer[2 * f] = v;
        buffer[2 * f + 1] = static_cast<s16>(-v);
    }
}

// Pushes once per game frame for `seconds`. The ring renders up to the clock
// it reads inside a push, so the time it ran is bracketed by the clock read
// around the first and the last push: a run held up by a busy machine between
// a push and the test's own clock read widens the bracket, it never moves the
// rate out of it.
// A push held up for longer than the ring holds (four blocks, 125 ms) lets the
// ring run dry, and a dry ring starts again from the clock instead of catching
// up at once: the time past the ring's length in such gaps is counted as lost.
struct PushRun {
    double frames = 0;               // rendered beyond the ring's four blocks ahead
    double shortest = 0, longest = 0;  // seconds the ring may have run
    double lost = 0;                 // seconds of gaps between pushes past the ring's length
};

PushRun push_for(double seconds) {
    const u64 first_before = monotonic_ns();
    audio_push();  // opens the device (or finds none), then fills the ring
    const u64 first_after = monotonic_ns();
    u64 last_before = first_after, last_after = first_after;
    constexpr u64 kRingNs = 4ull * 1024 * 1000000000 / 32768;
    double lost = 0;
    for (int n = 0;; ++n) {
        const u64 previous = last_after;
        last_before = monotonic_ns();
        audio_push();
        last_after = monotonic_ns();
        if (last_before - previous > kRingNs) lost += static_cast<double>(last_before - previous - kRingNs) / 1e9;
        if (last_after - first_after >= static_cast<u64>(seconds * 1e9)) break;
        sleep_until_ns(first_after + static_cast<u64>(n + 1) * 16666667u);
    }
    PushRun run;
    run.frames = static_cast<double>(audio_counters().frames) - 4 * 1024;
    run.shortest = static_cast<double>(last_before - first_after) / 1e9;
    run.longest = static_cast<double>(last_after - first_before) / 1e9;
    run.lost = lost;
    return run;
}

}  // namespace

TEST(WaveOutput, TheDiskDeviceReceivesEveryRenderedFrameInOrder) {
    TempDir dir;
    const std::string disk = dir.file("device.raw");
    SoundRecord r;
    ChildRun run = run_sound({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", disk}}, r, [&](SoundRecord& out) {
        snd_chan_trace_reset();
        snd_set_sample_hook(stamp_frames);
        // Pushes until 10 s of frames are rendered: the
        // device's clock paces them.
        const u64 start = monotonic_ns();
        for (int n = 0; audio_counters().frames < 10u * 32768u && n < 200 * 30; ++n) {
            audio_push();
            sleep_until_ns(start + static_cast<u64>(n + 1) * 5000000u);  // pushes often: a busy machine never starves it
        }
        audio_close_for_exit();
        const AudioCounters c = audio_counters();
        out.values[0] = c.frames;
        out.values[1] = static_cast<u64>(c.rate);
        std::FILE* f = std::fopen(disk.c_str(), "rb");
        if (!f) return append(out, "no device file\n");
        std::vector<s16> frame(2);
        u32 expect = 0;
        u64 stamped = 0, silent = 0;
        while (std::fread(frame.data(), 4, 1, f) == 1) {
            if (frame[0] == 0 && frame[1] == 0) {
                if (stamped) ++silent;  // a gap after the first frame: the device starved
                continue;
            }
            if (silent) ++out.values[3];  // silence between frames: the device ran dry while this run was held up
            silent = 0;
            ++expect;
            if (frame[0] != static_cast<s16>(expect % 32000 + 1) || frame[1] != -frame[0]) {
                append(out, "frame " + std::to_string(stamped) + " out of order\n");
                break;
            }
            ++stamped;
        }
        std::fclose(f);
        out.values[2] = stamped;
    }, 60);
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[1], 32768u);
    EXPECT_GE(r.values[0], 10u * 32768u);
    EXPECT_LT(r.values[0], 10u * 32768u + 4 * 1024u);
    EXPECT_EQ(r.values[2], r.values[0]);  // every rendered frame reached the device, none twice
    EXPECT_THAT(run.err, testing::HasSubstr("[sdat] audio device open at 32768 Hz, 4 x 1024 frames (125 ms)"));
    // The device's close sums the ring up. A busy machine may hold the pushes
    // up long enough for the device to run dry: the silence it then plays is
    // no lost frame, and the ring counts it as starved.
    std::smatch sum;
    ASSERT_TRUE(std::regex_search(
        run.err, sum, std::regex(R"(\[audio\] ring: \d+ pushes, \d+ refills, (\d+) starved \(4 x 1024 frames at 32768 Hz = 125 ms\)\n)")))
        << run.err;
    EXPECT_LE(r.values[3], std::stoull(sum[1].str())) << "every run of silence between frames is a starved refill";
}

// VORNAX_WAV_DUMP's file: every frame the mixer rendered, after a header that
// the exit rewrites with their count; a file that cannot be made is told.
TEST(WaveOutput, TheWavDumpHoldsEveryRenderedFrameAndItsHeaderIsWrittenAtExit) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    const std::string refused = dir.file("no-such-folder/out.wav");
    SoundRecord r;
    ChildRun run = run_sound({{"SDL_AUDIODRIVER", "dummy"}}, r, [&](SoundRecord& out) {
        snd_chan_trace_reset();
        wav_dump_open(refused.c_str());
        wav_dump_open(path.c_str());
        for (int i = 0; i < 5; ++i) audio_push();
        out.values[0] = audio_counters().frames;
        std::exit(0);  // the dump is closed by the exit
    }, 60);
    EXPECT_SOUND_RAN(run, r);
    const u64 frames = r.values[0];
    ASSERT_GT(frames, 0u);
    EXPECT_THAT(run.err, testing::HasSubstr("[sdat] cannot write " + refused + "\n"));
    EXPECT_THAT(run.err, testing::HasSubstr("[sdat] wav dump -> " + path + "\n"));
    char closed[96];
    std::snprintf(closed, sizeof closed, "[sdat] wav dump closed: %u frames (%.2f s)\n", static_cast<unsigned>(frames),
                  static_cast<double>(frames) / 32768.0);
    EXPECT_THAT(run.err, testing::HasSubstr(closed));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    ASSERT_EQ(bytes.size(), 44 + 4 * frames);
    auto u32_at = [&](std::size_t at) {
        return static_cast<u64>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<u32>(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(4), 36 + 4 * frames);
    EXPECT_EQ(u32_at(24), 32768u);
    EXPECT_EQ(u32_at(40), 4 * frames);
}

TEST(WaveOutput, ASlowDeviceOpensInTheBackgroundWhileTheRingRunsOnTheRealClock) {
    TempDir dir;
    SoundRecord r;
    // The opener waits 3 s before it opens; the first push gives up waiting
    // long before that.
    ChildRun run = run_sound({{"SDL_AUDIODRIVER", "disk"},
                              {"SDL_DISKAUDIOFILE", dir.file("device.raw")},
                              {"VORNAX_AUDIO_OPEN_DELAY_MS", "3000"}},
                             r, [&](SoundRecord&) {
                                 snd_chan_trace_reset();
                                 push_for(4.5);
                             }, 60);
    EXPECT_SOUND_RAN(run, r);
    EXPECT_THAT(run.err, testing::HasSubstr("[sdat] audio device opening in the background (delay 3000 ms); the ring "
                                            "runs on the real clock until it answers\n"));
    EXPECT_THAT(run.err, testing::HasSubstr("[sdat] device ready "));
    EXPECT_LT(run.err.find("opening in the background"), run.err.find("[sdat] device ready "));
}

TEST(WaveOutput, WithoutADeviceTheRingKeepsTheRealRate) {
    for (const ChildEnv& env : {ChildEnv{{"SDL_AUDIODRIVER", "dummy"}}, ChildEnv{{"VORNAX_NO_AUDIO", "1"}}}) {
        SoundRecord r;
        ChildRun run = run_sound(env, r, [&](SoundRecord& out) {
            snd_chan_trace_reset();
            const PushRun pushed = push_for(6.0);
            out.values[0] = static_cast<u64>(pushed.frames);
            out.values[1] = static_cast<u64>(pushed.shortest * 1e9);
            out.values[2] = static_cast<u64>(pushed.longest * 1e9);
            out.values[3] = static_cast<u64>(pushed.lost * 1e9);
        }, 60);
        EXPECT_SOUND_RAN(run, r);
        // 32768 frames a second within 1 %, over the time the ring ran (less
        // what a held-up push let it lose).
        const double frames = static_cast<double>(r.values[0]);
        const double ran = static_cast<double>(r.values[1] - std::min(r.values[1], r.values[3])) / 1e9;
        EXPECT_GE(frames, 32768.0 * 0.99 * ran) << env.begin()->first;
        EXPECT_LT(r.values[3], 1000000000u) << "at most a second lost to held-up pushes";
        EXPECT_LE(frames, 32768.0 * 1.01 * static_cast<double>(r.values[2]) / 1e9) << env.begin()->first;
        EXPECT_GE(r.values[1], 5900000000u) << "the run lasted its six seconds";
        // Asked for no device: the one line that says the mixer runs silently.
        EXPECT_EQ(run.err.find("[sdat] VORNAX_NO_AUDIO=1: no output device, mixer runs silently\n") != std::string::npos,
                  env.begin()->first == "VORNAX_NO_AUDIO")
            << run.err;
    }
}

TEST(WaveOutput, MasterVolumeDefaults) {
    struct Case { ChildEnv env; u64 volume; };
    for (const Case& c : {Case{{}, 50}, Case{{{"VORNAX_SOUND", "1"}}, 100}, Case{{{"VORNAX_VOLUME", "250"}}, 100},
                          Case{{{"VORNAX_VOLUME", "7"}, {"VORNAX_SOUND", "1"}}, 7}}) {
        SoundRecord r;
        ChildRun run = run_sound(c.env, r, [&](SoundRecord& out) { out.values[0] = static_cast<u64>(audio_master_volume()); });
        EXPECT_SOUND_RAN(run, r);
        EXPECT_EQ(r.values[0], c.volume);
    }
}
