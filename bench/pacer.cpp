// The real pacer on the monotonic clock for 300 ticks of the host loop (the
// default divider 2): the mean tick length and its spread against the 33.30 ms
// target. Each tick does no work of its own, so what is measured is the pacing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/frame/pacer.h"
#include "platform/clock.h"

namespace {

// Plain pacing: no frame-rate target, the game's frame step at 2, nothing drawn.
class BenchServices final : public PaceServices {
public:
    int frame_rate_target() override { return 0; }
    int frame_step_word() override { return 2; }
    int host_frame_count() override { return 0; }
    void stage_mark(int) override {}
    void picture_hand_off() override {}
    bool interpolation_active() override { return false; }
};

constexpr int kTicks = 300;
constexpr double kTargetMs = 2 * kVideoFrameMs;

void BM_Pacer300Ticks(benchmark::State& state) {
    BenchServices services;
    std::vector<double> ticks;
    ticks.reserve(kTicks);
    for (auto _ : state) {
        Pacer pacer(pace_clock_monotonic(), services);
        pacer.pace();  // anchors
        std::uint64_t last = monotonic_ns();
        ticks.clear();
        for (int i = 0; i < kTicks; ++i) {
            pacer.pace();
            std::uint64_t now = monotonic_ns();
            ticks.push_back(static_cast<double>(now - last) / 1e6);
            last = now;
        }
    }
    double sum = 0.0;
    for (double t : ticks) sum += t;
    double mean = sum / kTicks;
    double squares = 0.0, worst = 0.0;
    for (double t : ticks) {
        squares += (t - mean) * (t - mean);
        worst = std::max(worst, std::fabs(t - kTargetMs));
    }
    std::vector<double> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    state.counters["target_ms"] = kTargetMs;
    state.counters["mean_ms"] = mean;
    state.counters["mean_error_ms"] = mean - kTargetMs;
    state.counters["stddev_ms"] = std::sqrt(squares / kTicks);
    state.counters["min_ms"] = sorted.front();
    state.counters["p50_ms"] = sorted[kTicks / 2];
    state.counters["p95_ms"] = sorted[kTicks * 95 / 100];
    state.counters["max_ms"] = sorted.back();
    state.counters["worst_error_ms"] = worst;
}
BENCHMARK(BM_Pacer300Ticks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
