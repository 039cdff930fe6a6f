// The mixer renders a channel's frames between the wave's end tests in runs;
// what it renders must not depend on where a call's frames begin and end. A
// table of voices (looping and not, loops that start late, waves of one,
// two and many samples, rates below, at and above one sample a frame, a
// still rate) is rendered as one call and as calls of one frame, of 7 and of
// 171 frames, and the four outputs compared sample for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hal/sdat/playback/mixer.h"
#include "tests/hal/sdat/sound_fixture.h"

namespace {

struct Voice {
    const char* name;
    u32 count;
    bool loop;
    u32 loop_start;
    double rate;
};

const Voice kVoices[] = {
    {"a long loop, slow", 4000, true, 100, 0.37},
    {"a long loop, one sample a frame", 4000, true, 0, 1.0},
    {"a long loop, fast", 4000, true, 3000, 3.71},
    {"a short loop", 3, true, 1, 0.9},
    {"a loop starting at its last sample", 50, true, 49, 1.3},
    {"a loop start past the end (no loop)", 50, true, 80, 0.8},
    {"one sample, looping", 1, true, 0, 0.5},
    {"two samples, not looping", 2, false, 0, 0.25},
    {"a wave that ends", 3000, false, 0, 1.7},
    {"a still rate", 500, true, 0, 0.0},
};

// `frames` frames of one voice, `step` frames a call.
std::vector<s16> render(const Voice& v, const std::vector<s16>& samples, int frames, int step) {
    snd_chan_trace_reset();
    mixer_set_muted(0);
    const SdatWave wave{samples.data(), v.count, v.loop, v.loop_start, 32768};
    mixer_chan_start(0, &wave, nullptr, -20, 40, v.rate, 64);
    mixer_chan_start(1, &wave, nullptr, -60, 100, v.rate * 0.5, 64);
    std::vector<s16> out(static_cast<std::size_t>(frames) * 2);
    for (int at = 0; at < frames; at += step) mixer_render(out.data() + 2 * at, std::min(step, frames - at));
    return out;
}

// In a child, as every sound case: the mixer's state is the process's.
TEST(MixerRuns, TheFramesDoNotDependOnHowTheCallsCutThem) {
    constexpr int kSteps[] = {1, 7, 171};
    const int voices = static_cast<int>(std::size(kVoices));
    SoundRecord r;
    ChildRun run = run_sound({{"VORNAX_VOLUME", "100"}}, r, [&](SoundRecord& out) {
        for (int k = 0; k < voices; ++k) {
            const Voice& v = kVoices[k];
            std::vector<s16> samples(v.count);
            for (u32 i = 0; i < v.count; ++i)
                samples[i] = static_cast<s16>(30000 * std::sin(i * 0.37 + 1.0) + (i * 7919 % 997));
            const int frames = 6000;
            const std::vector<s16> whole = render(v, samples, frames, frames);
            u64 sounding = 0;
            for (s16 s : whole) sounding += s != 0;
            out.values[4 * k] = sounding;
            for (int j = 0; j < 3; ++j) {
                const std::vector<s16> cut = render(v, samples, frames, kSteps[j]);
                std::size_t first = 0;
                while (first < whole.size() && whole[first] == cut[first]) ++first;
                out.values[4 * k + 1 + j] = first;  // the first sample that differs
            }
        }
    });
    EXPECT_SOUND_RAN(run, r);
    for (int k = 0; k < voices; ++k) {
        EXPECT_GT(r.values[4 * k], 0u) << kVoices[k].name;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r.values[4 * k + 1 + j], 12000u) << kVoices[k].name << ", calls of " << kSteps[j] << " frames";
    }
}

// Two loud voices of one level add past the 16-bit range: every frame once
// the envelope is up holds at the limit on the side they sound, the other
// side stays silent, and no sum wraps round.
TEST(MixerRuns, SumsPastTheRangeHoldAtItsLimits) {
    SoundRecord r;
    ChildRun run = run_sound({{"VORNAX_VOLUME", "100"}}, r, [&](SoundRecord& out) {
        for (int sign = 0; sign < 2; ++sign) {
            const std::vector<s16> samples(64, static_cast<s16>(sign ? -30000 : 30000));
            const SdatWave wave{samples.data(), 64, true, 0, 32768};
            snd_chan_trace_reset();
            mixer_set_muted(0);
            mixer_chan_start(0, &wave, nullptr, 0, 127, 1.0, 64);
            mixer_chan_start(1, &wave, nullptr, 0, 127, 0.5, 64);
            std::vector<s16> pcm(2 * 4000);
            mixer_render(pcm.data(), 4000);
            u64 held = 0, left_silent = 0, wrong = 0;
            for (int f = 2000; f < 4000; ++f) {
                const s16 left = pcm[2 * f], right = pcm[2 * f + 1];
                held += right == (sign ? -32768 : 32767);
                left_silent += left == 0;
                wrong += sign ? right > 0 : right < 0;
            }
            out.values[3 * sign] = held;
            out.values[3 * sign + 1] = left_silent;
            out.values[3 * sign + 2] = wrong;
        }
    });
    EXPECT_SOUND_RAN(run, r);
    for (int sign = 0; sign < 2; ++sign) {
        EXPECT_EQ(r.values[3 * sign], 2000u) << (sign ? "negative" : "positive");
        EXPECT_EQ(r.values[3 * sign + 1], 2000u) << (sign ? "negative" : "positive");
        EXPECT_EQ(r.values[3 * sign + 2], 0u) << (sign ? "negative" : "positive");
    }
}

}  // namespace
