// Cost of one frame's write-tracking query (with reset) over a 9 MiB range, the
// size of video memory: by how many pages were written in the frame, and for a
// range whose every page holds data or one still untouched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/fixed_memory.h"
#include "platform/write_watch.h"

namespace {

constexpr std::size_t kVramBytes = 0x900000;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPages = kVramBytes / kPage;

// Two tracked ranges for the whole program: one full of data, one left zero.
unsigned char* tracked_range(bool populated) {
    auto make = [](bool fill) {
        auto* base = static_cast<unsigned char*>(low_map(kVramBytes));
        if (fill)
            for (std::size_t i = 0; i < kVramBytes; ++i) base[i] = static_cast<unsigned char>(i * 31 + 7);
        if (!base || !write_watch_track(base, kVramBytes)) return static_cast<unsigned char*>(nullptr);
        return base;
    };
    static unsigned char* full = make(true);
    static unsigned char* empty = make(false);
    return populated ? full : empty;
}

void frame_query(benchmark::State& state, bool populated) {
    unsigned char* base = tracked_range(populated);
    if (!base) {
        state.SkipWithError("could not track the range");
        return;
    }
    const std::size_t written = static_cast<std::size_t>(state.range(0));
    const std::size_t stride = written ? kPages / written : 1;
    std::vector<void*> pages(kPages);
    for (auto _ : state) {
        for (std::size_t i = 0; i < written; ++i) ++base[(i * stride) * kPage + 64];  // the frame's writes
        std::size_t count = 0;
        write_watch_get(base, kVramBytes, pages.data(), pages.size(), &count, true);
        if (count != written) {
            state.SkipWithError("wrong page count");
            return;
        }
        benchmark::DoNotOptimize(pages.data());
    }
    state.counters["pages"] = static_cast<double>(written);
}

void BM_FrameQueryPopulatedVram(benchmark::State& state) { frame_query(state, true); }
void BM_FrameQueryUntouchedVram(benchmark::State& state) { frame_query(state, false); }

}  // namespace

BENCHMARK(BM_FrameQueryPopulatedVram)->Arg(0)->Arg(16)->Arg(256)->Arg(kPages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameQueryUntouchedVram)->Arg(0)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);
