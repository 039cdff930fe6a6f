// Cost of one rollback snapshot and one restore with the default arena and 64
// video-memory pages written between snapshots (together they should stay
// within an eighth of a 60 Hz frame, about 2 ms).
#include <benchmark/benchmark.h>

#include <cstring>

#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "qvo/io/io.h"

namespace {

constexpr int kChangedPages = 64;

u8* vram() {
    void* base = nullptr;
    std::size_t size = 0;
    return io_watched_region(1, &base, &size) ? static_cast<u8*>(base) : nullptr;
}

// The frame's writes: one byte in each of 64 pages of the first 256.
void frame_writes(u32 round) {
    u8* v = vram();
    for (int i = 0; i < kChangedPages; ++i) v[(static_cast<std::size_t>(i) * 4 + round % 4) * 4096 + 17] ^= 0x5A;
}

// The ring built and every slot used twice, so that the first touch of the
// slots' memory is not measured.
bool ready() {
    static const bool built = [] {
        if (!io_init() || !vram() || !rollback_ring_build()) return false;
        for (u32 round = 0; round < 2 * kRollbackSlots; ++round) {
            frame_writes(round);
            rollback_snapshot(round, 0);
        }
        return true;
    }();
    return built;
}

void BM_Snapshot(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no ring (the console ranges or the arena are missing)");
        return;
    }
    u32 round = 1000;
    rollback_snapshot(round, 0);
    for (auto _ : state) {
        state.PauseTiming();
        frame_writes(++round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rollback_snapshot(round, 0));
    }
    state.counters["ring_MB"] = static_cast<double>(rollback_ring_bytes()) / (1024.0 * 1024.0);
}

void BM_Restore(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no ring (the console ranges or the arena are missing)");
        return;
    }
    const u32 round = 5000;
    rollback_snapshot(round, 0);
    for (auto _ : state) {
        state.PauseTiming();
        frame_writes(round + 1);
        rollback_snapshot(round + 1, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rollback_restore(round));
    }
    state.counters["pages"] = static_cast<double>(rollback_last_restore_pages());
}

}  // namespace

BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);
