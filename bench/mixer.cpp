// Mixing sixteen active voices: the time one second of 32768 Hz output takes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "hal/sdat/playback/mixer.h"

namespace {

// Starts every channel once, before the timed loop, so the time covers rendering alone and no
// iteration restarts a voice.
void BM_MixSixteenVoices(benchmark::State& state) {
    // The wave below points into this buffer; static storage keeps it valid after the return, as
    // nothing here stops the channels.
    static std::vector<s16> samples(32768);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<s16>(12000 * std::sin(static_cast<double>(i) * 0.05));
    const SdatWave wave{samples.data(), static_cast<u32>(samples.size()), true, 1024, 32768};
    snd_chan_trace_reset();
    mixer_set_muted(0);
    for (int c = 0; c < kMixerChannels; ++c)
        mixer_chan_start(c, &wave, nullptr, -40 - c, c * 8, 0.75 + c * 0.03, 64);
    // Two values per frame, for kMixerRate frames an iteration.
    std::vector<s16> out(kMixerRate * 2);
    for (auto _ : state) {
        mixer_render(out.data(), kMixerRate);
        benchmark::DoNotOptimize(out.data());
    }
    // Counted after the timing: a total below kMixerChannels means voices ended and later renders
    // mixed less.
    int active = 0;
    for (int c = 0; c < kMixerChannels; ++c) active += mixer_chan_active(c);
    state.counters["active_voices"] = active;
    // Share of one core: seconds spent per second of audio.
    state.counters["core_share"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixSixteenVoices)->Unit(benchmark::kMillisecond);

}  // namespace

